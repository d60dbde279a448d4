# The Debian packages, made by CPack from the install rules: `make deb`
# configures a build with the prefix /usr and the distribution's hardening
# flags and runs `cpack -G DEB` in it. Two packages, as Debian splits its
# own: kestrune (the program, its module, settings description, theme, man
# page) and kestrune-data (the media pack, the same on every architecture).
# The program's dependencies come from the libraries it links
# (dpkg-shlibdeps). Each package carries the copyright file and the
# changelog in its share/doc folder.
include(GNUInstallDirs)

set(KESTRUNE_MAINTAINER "The Kestrune developers <kestrune@example.org>" CACHE STRING
  "Maintainer field of the Debian packages (Name <address>)")

# packaging/debian/changelog names the version; it must be this one.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog _changelog_top LIMIT_COUNT 1)
if(NOT _changelog_top MATCHES "^kestrune \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog starts with '${_changelog_top}', not version ${PROJECT_VERSION}")
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
  COMMAND gzip -9 -n -c ${CMAKE_CURRENT_LIST_DIR}/debian/changelog > ${CMAKE_BINARY_DIR}/doc/changelog.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/debian/changelog VERBATIM)
add_custom_target(kestrune_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
foreach(_component program data)
  set(_package kestrune)
  if(_component STREQUAL data)
    set(_package kestrune-data)
  endif()
  install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${_package} COMPONENT ${_component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KESTRUNE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KESTRUNE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program data)

set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME kestrune)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "kestrune-data (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SUGGESTS "xscreensaver | mate-screensaver | xsecurelock")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/postinst)
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "OpenGL screen saver: a flight along a canyon with pterodactyls
An endless flight along a gorge of layered rock under a scrolling sky,
with distance fog and a lens flare: the camera chases one pterodactyl
while a flock of ten flies the gorge the other way round and passes it,
all heard through positional sound on the main monitor.
.
It runs under XScreenSaver (run 'kestrune --register' once to add it to
your own list in xscreensaver-settings), MATE's screen saver, which lists
it among its themes, and xsecurelock (XSECURELOCK_SAVER), as well as in a
window or full screen, on X11 or natively on a Wayland compositor (one view
per output, and as swayidle's command). 'kestrune --configure' sets whether
sounds play, their volume and the frame rate on battery.")

set(CPACK_DEBIAN_DATA_PACKAGE_NAME kestrune-data)
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_DATA_DESCRIPTION "OpenGL screen saver: a flight along a canyon (media)
The media pack of the kestrune screen saver: the canyon's terrain and light
pages, the camera path, the textures, the pterodactyl with its animations,
and the sounds.")
include(CPack)
