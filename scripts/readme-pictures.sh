#!/usr/bin/env bash
# Remakes the README's pictures of the flight from the build's pack, with
# the commands the README gives beside each (the strips are laid out with
# ImageMagick's montage, 400x225 a frame):
#   docs/images/kestrune.png       one frame, 960x540
#   docs/images/flight.png         three points of one lap
#   docs/images/sky.png            the sky two seconds apart
#   docs/images/canyon-relief.png  the canyon from above
#   docs/images/ptero-sheet.png    the pterodactyl's model sheet
# The gallery is scripts/gallery.sh (make gallery).
#
#   scripts/readme-pictures.sh [BUILD]
set -euo pipefail

BUILD=${1:-build}
BIN=$BUILD/bin
IMAGES=docs/images
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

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
echo "readme-pictures: $IMAGES/{kestrune,flight,sky,canyon-relief,ptero-sheet}.png"
