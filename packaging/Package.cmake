# The Debian package, made by CPack from the install rules: `make deb`
# configures a build with the prefix /usr and runs `cpack -G DEB` in it.
# Its dependencies come from the libraries the programs link
# (dpkg-shlibdeps); its maintainer scripts add Kestrune to XScreenSaver's
# list of programs and take it out again.
include(GNUInstallDirs)

install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/xscreensaver-programs.sh
  DESTINATION ${CMAKE_INSTALL_DATADIR}/kestrune RENAME xscreensaver-programs)

set(KESTRUNE_PROGRAMS_HELPER ${CMAKE_INSTALL_FULL_DATADIR}/kestrune/xscreensaver-programs)
foreach(script postinst prerm)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${script}.in ${CMAKE_BINARY_DIR}/debian/${script} @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/triggers ${CMAKE_BINARY_DIR}/debian/triggers COPYONLY)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Kestrune developers <kestrune@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OpenGL screen saver: a flight along a canyon with pterodactyls")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "An endless flight along a gorge of layered rock under a scrolling sky,
with distance fog, a lens flare and a flock of pterodactyls heard through
positional sound on the main monitor. Runs under XScreenSaver (it appears
in the settings dialog's list once installed), in a window or full screen;
kestrune --configure sets whether sounds play and their volume.")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/debian/postinst ${CMAKE_BINARY_DIR}/debian/prerm ${CMAKE_BINARY_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
