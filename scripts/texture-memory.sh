#!/usr/bin/env bash
# What a pack's textures take in video memory once a scene is loaded: each
# image's texels at the size the driver keeps them (Mesa keeps grey as one
# byte a texel, RGB and RGBA as four), a third more for the mipmaps of all
# but the terrain's light pages, which have none. The error picture is left
# out: it is read only when the scene does not load.
#
#   scripts/texture-memory.sh [PACK]      (default build/bin/media.dat)
set -euo pipefail

PACK=${1:-build/bin/media.dat}
TOOL=$(dirname "$PACK")/kestrune-media
[ -x "$TOOL" ] || TOOL=build/bin/kestrune-media
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$TOOL" list "$PACK" | awk '$2 ~ /^textures\// && $2 != "textures/err.png" { print $2 }' | while read -r name; do
  image=$work/image.${name##*.}
  "$TOOL" cat "$PACK" "$name" > "$image"
  # width height bytes a texel
  read -r w h c < <(identify -format '%w %h %[channels]\n' "$image" | head -1 |
    awk '{ n = ($3 ~ /^(gray|grey)/) ? 1 : 4; print $1, $2, n }')
  mip=4
  case $name in textures/shadow*) mip=3 ;; esac
  echo "$name $w $h $c $mip"
done | awk '{
  bytes = $2 * $3 * $4 * $5 / 3
  total += bytes
  printf "%-24s %5d x %-5d %d B/texel %s %8.2f MB\n", $1, $2, $3, $4, ($5 == 4 ? "mipmaps" : "       "), bytes / 1048576
} END { printf "%-24s %42.2f MB\n", "total", total / 1048576 }'
