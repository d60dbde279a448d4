#!/usr/bin/env bash
# The gallery: twelve frames of one lap at 1920x1080, rendered offscreen
# from the build's pack and from a light-only copy of it (every base and
# detail texture flat grey, so that only the light pages show), laid out
# with ImageMagick's montage in docs/images/gallery.png and
# docs/images/light-only.png; and eight frames in a row (a tenth of a
# second apart) where the chase camera looks down at the floor, cut out at
# full size from the ground nearest the camera, in
# docs/images/floor-closeups.png, to judge the grain and whether it
# shimmers. The full-size frames stay in BUILD/gallery/.
#
#   scripts/gallery.sh [BUILD [PACK]]     (make gallery: the build's own pack)
#
# The frames lie every 30 s of path time from 15 s on. What a frame shows
# depends on the path time and on the time flown since the start (the chase
# eye circles the flyer as time goes on). The saver joins its path at a
# random point, seeded by the microseconds of its clock when it starts, and
# a render's clock starts at --start-time: each start time below was chosen
# for the point it joins at (11, 30, 49, ... 199 s of path time), and
# --seconds flies on from there (4, 15, 26, ... 146 s) to the frame.
set -euo pipefail

BUILD=${1:-build}
BIN=$BUILD/bin
PACK=${2:-$BIN/media.dat}
OUT=$BUILD/gallery
IMAGES=docs/images
TILE=480x270

# start time, seconds flown: path times 15, 45, ... 345 s.
FRAMES=(
  "1.7979431 4.0" "1.8547811 15.0" "1.0192151 26.0" "1.5661841 37.0"
  "1.5293561 48.0" "1.5557111 59.0" "1.1109401 70.0" "1.9922291 81.0"
  "1.4049821 92.0" "1.0028321 103.0" "1.1377631 125.0" "1.5490421 146.0"
)

for tool in "$BIN/kestrune" "$BIN/kestrune-media"; do
  [ -x "$tool" ] || { echo "gallery: $tool is missing; run make build first" >&2; exit 1; }
done
command -v montage >/dev/null || { echo "gallery: ImageMagick's montage is missing (scripts/install-deps.sh)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The light-only pack: every entry of the pack, with the terrain's base
# textures (its "shaders" section) and the detail texture replaced by one
# flat grey image. Decoders go by content, so a PNG may stand under a .jpg name.
mkdir -p "$work/entries"
"$BIN/kestrune-media" list "$PACK" | while read -r _ name; do
  mkdir -p "$work/entries/$(dirname "$name")"
  "$BIN/kestrune-media" cat "$PACK" "$name" > "$work/entries/$name"
done
convert -size 64x64 xc:'rgb(224,224,224)' -type TrueColor "PNG24:$work/grey.png"
flat=$(awk '/^shaders *\{/ { on = 1; next } on && /^\}/ { exit } on { print $2 }' "$work/entries/models/canyon.smd")
for name in $flat textures/details.jpg; do
  cp "$work/grey.png" "$work/entries/$name"
done
"$BIN/kestrune-media" pack "$work/entries" "$work/light-only.dat"

mkdir -p "$OUT/textured" "$OUT/light-only"
render() {  # index start seconds pack folder
  LP_NUM_THREADS=4 "$BIN/kestrune" --render "$OUT/$5/frame-$1.png" --size 1920x1080 \
    --start-time "$2" --frame-rate 10 --seconds "$3" --pack "$4"
}
pids=()
for i in "${!FRAMES[@]}"; do
  read -r start seconds <<< "${FRAMES[$i]}"
  n=$(printf '%02d' $((i + 1)))
  render "$n" "$start" "$seconds" "$PACK" textured &
  pids+=($!)
  render "$n" "$start" "$seconds" "$work/light-only.dat" light-only &
  pids+=($!)
  # Two frames at a time: four threads each.
  for pid in "${pids[@]}"; do wait "$pid"; done
  pids=()
done

# The floor close-ups: the sixth frame's flight, every frame written, of
# which the last eight are kept.
seq=$work/sequence
LP_NUM_THREADS=8 "$BIN/kestrune" --render "$seq/" --size 1920x1080 --start-time 1.5557111 --frame-rate 10 \
  --seconds 59.8 --pack "$PACK"
rm -rf "$OUT/floor"
mkdir -p "$OUT/floor"
mapfile -t last < <(ls "$seq"/*.png | sort | tail -8)
for i in "${!last[@]}"; do
  mv "${last[$i]}" "$OUT/floor/frame-$((i + 1)).png"
done

mkdir -p "$IMAGES"
# 640x360 of each at full size from the lower left, where the floor is nearest.
for f in "$OUT/floor"/frame-*.png; do
  convert "$f" -crop 640x360+160+700 +repage "$work/$(basename "$f" .png)-crop.png"
done
montage "$work"/frame-?-crop.png -depth 8 -tile 4x2 -geometry 640x360+2+2 -background '#202020' \
  "$IMAGES/floor-closeups.png"
echo "gallery: $IMAGES/floor-closeups.png (frames in $OUT/floor/)"

for set in textured light-only; do
  target=$IMAGES/gallery.png
  [ "$set" = light-only ] && target=$IMAGES/light-only.png
  montage "$OUT/$set"/frame-*.png -depth 8 -tile 4x3 -geometry "$TILE+2+2" -background '#202020' "$target"
  echo "gallery: $target (frames in $OUT/$set/)"
done
