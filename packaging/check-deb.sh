#!/usr/bin/env bash
# Checks a built kestrune .deb: the files where XScreenSaver and man look,
# dependencies taken from the linked libraries, and the maintainer scripts.
set -euo pipefail
deb=${1:?usage: check-deb.sh PACKAGE.deb}
contents=$(dpkg-deb --contents "$deb")
fail=0
for path in ./usr/libexec/xscreensaver/kestrune ./usr/bin/kestrune \
            ./usr/share/xscreensaver/config/kestrune.xml ./usr/share/kestrune/media.dat \
            ./usr/share/man/man6/kestrune.6x.gz ./usr/share/kestrune/xscreensaver-programs; do
    grep -q " $path\( \|$\)" <<<"$contents" || { echo "check-deb: $path is missing" >&2; fail=1; }
done
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libopengl0 libglx0 libopenal1 libx11-6 libgtk-3-0 libpng16-16; do
    grep -q "\b$lib\b" <<<"$depends" || { echo "check-deb: Depends lacks $lib: $depends" >&2; fail=1; }
done
scripts=$(dpkg-deb --info "$deb")
for script in postinst prerm triggers; do
    grep -q " $script\b" <<<"$scripts" || { echo "check-deb: no $script" >&2; fail=1; }
done
[ "$fail" -eq 0 ] && echo "check-deb: $deb is complete (Depends: $depends)"
exit "$fail"
