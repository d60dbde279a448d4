#!/usr/bin/env bash
# Remakes the README's pictures of the flight from the build's pack, with
# the commands the README gives beside each (the strips are laid out with
# ImageMagick's montage, 400x225 a frame):
#   docs/images/kestrune.png       one frame, 960x540
#   docs/images/flight.png         three points of one lap
#   docs/images/sky.png            the sky two seconds apart
#   docs/images/canyon-relief.png  the canyon from above
#   docs/images/ptero-sheet.png    the pterodactyl's model sheet
# and, on a private Xvfb, taken with ImageMagick's import:
#   docs/images/settings-sheet.png       kestrune --configure
#   docs/images/xscreensaver-dialog.png  xscreensaver-settings with Kestrune
#                                        chosen and its preview running
# The gallery is scripts/gallery.sh (make gallery).
#
#   scripts/readme-pictures.sh [BUILD]
#
# XScreenSaver's programs refuse to run as root, so as root the dialog runs as
# nobody. It reads the saver's description only from the system's folder
# (/usr/share/xscreensaver/config), so it runs in a mount namespace of its own
# in which that folder is a copy with the build's kestrune.xml added; the
# system's folder is not changed. That needs root (sudo when not root).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
BUILD=${1:-build}
BIN=$BUILD/bin
IMAGES=docs/images
work=$(mktemp -d)
xvfb=""
dialog=""
cleanup() {
  [ -n "$dialog" ] && { kill "$dialog" 2>/dev/null || true; wait "$dialog" 2>/dev/null || true; }
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

render() {  # out size seconds
  LP_NUM_THREADS=4 "$BIN/kestrune" --render "$1" --size "$2" --start-time 0.5 --frame-rate 10 --seconds "$3"
}

render "$IMAGES/kestrune.png" 960x540 297.1 &
render "$work/flight-1.png" 960x540 3.1 &
render "$work/flight-2.png" 960x540 210 &
wait
render "$work/flight-3.png" 960x540 352.6 &
render "$work/sky-1.png" 640x360 354 &
render "$work/sky-2.png" 640x360 356 &
wait
montage "$work"/flight-{1,2,3}.png -tile 3x1 -geometry 400x225+0+0 "$IMAGES/flight.png"
montage "$work"/sky-{1,2}.png -tile 2x1 -geometry 400x225+0+0 "$IMAGES/sky.png"
"$BIN/kestrune-media" relief "$IMAGES/canyon-relief.png" --size 512
"$BIN/kestrune" --model-sheet "$IMAGES/ptero-sheet.png"

# The settings sheet with the default settings.
source "$here/xvfb.sh"
start_xvfb "$work" 1024x768x24 || { echo "readme-pictures: Xvfb did not start" >&2; exit 1; }
mkdir -p "$work/config"
XDG_CONFIG_HOME="$work/config" "$BIN/kestrune" --configure &
sheet=$!
window=$(xdotool search --sync --name '^Kestrune Settings$' | head -n1)
sleep 1
import -window "$window" "$IMAGES/settings-sheet.png"
kill "$sheet"
wait "$sheet" || true

# XScreenSaver's dialog, with its daemon running, on a copy of the program
# and the pack that the dialog's user can read; the preview runs the copy.
chmod 755 "$work"
mkdir -p "$work/home" "$work/bin" "$work/hacks"
cp "$BIN/kestrune" "$BIN/media.dat" "$work/bin/"
cp -a /usr/share/xscreensaver/config/. "$work/hacks/"
cp platform/x11/kestrune.xml "$work/hacks/"
printf '%s\n' "mode: random" "selected: 0" "timeout: 0:10:00" "lock: False" "splash: False" \
  "programs: GL: kestrune --root \\n" >"$work/home/.xscreensaver"
cat >"$work/as-user.sh" <<'SH'
xscreensaver -no-splash &
daemon=$!
sleep 1
xscreensaver-settings &
settings=$!
trap 'kill $settings $daemon; wait' TERM
wait
SH
user=$(id -u) group=$(id -g) as_root=()
if [ "$user" = 0 ]; then
  user=$(id -u nobody) group=$(id -g nobody)
else
  as_root=(sudo)
fi
chown -R "$user:$group" "$work/home"
"${as_root[@]}" unshare --mount --propagation private sh -c \
  'mount --bind "$1" /usr/share/xscreensaver/config &&
   exec setpriv --reuid "$2" --regid "$3" --clear-groups --pdeathsig TERM env -i PATH="$4:/usr/bin:/bin" \
     HOME="$5" DISPLAY="$6" KESTRUNE_DEBUG_VIEWS=1 sh "$7"' \
  sh "$work/hacks" "$user" "$group" "$work/bin" "$work/home" "$DISPLAY" "$work/as-user.sh" >"$work/dialog.log" 2>&1 &
dialog=$!
for _ in $(seq 300); do grep -q 'view 0 started' "$work/dialog.log" && break; sleep 0.1; done
grep -q 'view 0 started' "$work/dialog.log" || { echo "readme-pictures: the dialog's preview did not start:" >&2; cat "$work/dialog.log" >&2; exit 1; }
sleep 3
window=$(xdotool search --onlyvisible --name '^XScreenSaver' | head -n1)
import -window "$window" "$IMAGES/xscreensaver-dialog.png"
echo "readme-pictures: $IMAGES/{kestrune,flight,sky,canyon-relief,ptero-sheet,settings-sheet,xscreensaver-dialog}.png"
