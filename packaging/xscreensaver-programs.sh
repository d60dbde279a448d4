#!/bin/sh
# Puts Kestrune into, or takes it out of, the list of programs that
# XScreenSaver's daemon and settings dialog start from.
#
# Debian's XScreenSaver reads that list from the "programs" resource of
# /etc/X11/app-defaults/XScreenSaver, a symbolic link that its packages point
# at XScreenSaver-nogl or, with xscreensaver-gl, at XScreenSaver-gl. Files of
# other packages are not ours to edit, so "add" writes a copy of the file the
# link would point at, XScreenSaver-kestrune, with one more line in the list,
# and points the link there; "remove" points the link back the way the
# XScreenSaver packages do. Run again whenever those files change (the
# package's trigger does). A link that the administrator replaced by a file
# is left alone. $DPKG_ROOT, when set, is the root of the system.
#   xscreensaver-programs.sh add|remove
set -e
dir="${DPKG_ROOT:-}/etc/X11/app-defaults"
link="$dir/XScreenSaver"
ours="XScreenSaver-kestrune"
line='  GL: 				kestrune --root				    \n\'

# The file XScreenSaver itself would use.
base() {
    if [ -L "$link" ] && [ "$(readlink "$link")" != "$ours" ] && [ -f "$dir/$(readlink "$link")" ]; then
        readlink "$link"
    elif [ -f "$dir/XScreenSaver-gl" ]; then
        echo XScreenSaver-gl
    elif [ -f "$dir/XScreenSaver-nogl" ]; then
        echo XScreenSaver-nogl
    fi
}

case "$1" in
add)
    from=$(base)
    [ -n "$from" ] || exit 0            # no XScreenSaver yet: the trigger comes back
    if [ -e "$link" ] && [ ! -L "$link" ]; then
        echo "kestrune: $link is not a link; add 'kestrune --root' to its programs yourself" >&2
        exit 0
    fi
    # The programs resource is one value continued over lines; Kestrune
    # becomes its first entry.
    # (ENVIRON, not -v: awk would read the backslashes as escapes.)
    KESTRUNE_LINE="$line" awk '{ print } /^\*programs:/ && !done { print ENVIRON["KESTRUNE_LINE"]; done = 1 }' \
        "$dir/$from" >"$dir/$ours.new"
    mv -f "$dir/$ours.new" "$dir/$ours"
    ln -sfn "$ours" "$dir/XScreenSaver.kestrune-new"
    mv -fT "$dir/XScreenSaver.kestrune-new" "$link"
    ;;
remove)
    if [ -L "$link" ] && [ "$(readlink "$link")" = "$ours" ]; then
        rm -f "$link"
        if [ -f "$dir/XScreenSaver-gl" ]; then
            ln -s XScreenSaver-gl "$link"
        elif [ -f "$dir/XScreenSaver-nogl" ]; then
            ln -s XScreenSaver-nogl "$link"
        fi
    fi
    rm -f "$dir/$ours" "$dir/$ours.new"
    ;;
*)
    echo "usage: $0 add|remove" >&2
    exit 2
    ;;
esac
