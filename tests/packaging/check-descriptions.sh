#!/usr/bin/env bash
# Every text that describes the saver to a user (the README, the man page,
# XScreenSaver's settings description, the package description and the theme
# for MATE and Xfce) says what the camera does as the scene draws it: it
# chases one pterodactyl, and a flock of ten flies past.
#   check-descriptions.sh SOURCE-FOLDER
set -euo pipefail
cd "${1:?usage: check-descriptions.sh SOURCE-FOLDER}"
fail=0
for file in README.md app/kestrune.6x platform/x11/kestrune.xml packaging/Package.cmake app/kestrune.desktop.in; do
    text=$(tr -s ' \n\t' '   ' <"$file")
    for phrase in "chas[a-z]* one pterodactyl" "flock of ten"; do
        grep -q "$phrase" <<<"$text" || { echo "check-descriptions: $file does not say '$phrase'" >&2; fail=1; }
    done
    if grep -Eq "(follows|chases) (a|the) flock" <<<"$text"; then
        echo "check-descriptions: $file has the camera follow the flock" >&2
        fail=1
    fi
done
exit "$fail"
