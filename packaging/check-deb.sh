#!/usr/bin/env bash
# Checks the Debian packages that `make deb` built in a folder: the files
# where XScreenSaver, MATE and man look, nothing under /etc, dependencies
# taken from the linked libraries, the maintainer scripts, and lintian with
# no error and no warning (its informational tags are shown too).
#   check-deb.sh BUILD-FOLDER
set -euo pipefail
dir=${1:?usage: check-deb.sh BUILD-FOLDER}
program=$(ls "$dir"/kestrune_*.deb)
data=$(ls "$dir"/kestrune-data_*_all.deb)
fail=0
has() {  # package, path pattern
    grep -q " $2\( \|$\)" <<<"$(dpkg-deb --contents "$1")" || { echo "check-deb: ${1##*/} lacks $2" >&2; fail=1; }
}
for path in ./usr/libexec/xscreensaver/kestrune ./usr/bin/kestrune './usr/lib/[^ ]*/kestrune/kestrune-sheet.so' \
            './usr/lib/[^ ]*/kestrune/kestrune-dbus.so' \
            ./usr/share/xscreensaver/config/kestrune.xml ./usr/share/applications/screensavers/kestrune.desktop \
            ./usr/share/man/man6/kestrune.6x.gz ./usr/share/doc/kestrune/copyright ./usr/share/doc/kestrune/changelog.gz \
            ./usr/lib/systemd/user/kestrune-daemon.service; do
    has "$program" "$path"
done
for path in ./usr/share/kestrune/media.dat ./usr/share/doc/kestrune-data/copyright ./usr/share/doc/kestrune-data/changelog.gz; do
    has "$data" "$path"
done
for deb in "$program" "$data"; do
    if dpkg-deb --contents "$deb" | grep -q ' \./etc/'; then
        echo "check-deb: ${deb##*/} installs files under /etc" >&2
        fail=1
    fi
done
version=$(dpkg-deb --field "$program" Version)
depends=$(dpkg-deb --field "$program" Depends)
for dependency in "kestrune-data (= $version)" libc6 libopengl0 libglx0 libopenal1 libx11-6 libgtk-3-0 libpng16-16; do
    grep -qF "$dependency" <<<"$depends" || { echo "check-deb: Depends lacks $dependency: $depends" >&2; fail=1; }
done
# The pack needs nothing (CPack's note that it has no dependencies is this).
[ -z "$(dpkg-deb --field "$data" Depends)" ] || { echo "check-deb: ${data##*/} has dependencies" >&2; fail=1; }
# The only maintainer script undoes what version 0.1.0 did to XScreenSaver's link.
scripts=$(dpkg-deb --info "$program")
grep -q ' postinst\b' <<<"$scripts" || { echo "check-deb: no postinst" >&2; fail=1; }
for script in preinst prerm postrm triggers; do
    ! grep -q " $script\b" <<<"$scripts" || { echo "check-deb: an unexpected $script" >&2; fail=1; }
done

# Files taken from other projects (protocol descriptions) need a stanza of
# their own in the copyright file.
here=$(cd "$(dirname "$0")/.." && pwd)
for vendored in "$here"/platform/wayland/protocols/*.xml "$here"/tests/wayland/protocols/*.xml; do
    [ -e "$vendored" ] || continue
    grep -q "^Files:.* ${vendored#"$here"/}\( \|$\)" "$here/packaging/debian/copyright" ||
        { echo "check-deb: packaging/debian/copyright has no stanza for ${vendored#"$here"/}" >&2; fail=1; }
done

command -v lintian >/dev/null || { echo "check-deb: lintian is not installed" >&2; exit 1; }
# (lintian's note that it runs as root goes to stderr.)
if ! lintian --display-info --fail-on error,warning "$program" "$data" 2> >(grep -v 'running with root privileges' >&2); then
    echo "check-deb: lintian reports errors or warnings" >&2
    fail=1
fi
[ "$fail" -eq 0 ] && echo "check-deb: ${program##*/} and ${data##*/} are complete and lintian-clean (Depends: $depends; ${data##*/}: none)"
exit "$fail"
