#!/usr/bin/env bash
# The ground's sharpness over frames chosen at random from a lap: each
# frame is one offscreen render that joins the path at a random point (its
# start time) and flies a random 2 to 40 s on, so the chase eye looks from
# every side. bench/frame_sharpness measures each frame's lower third (the
# ground nearest the camera) and gives the median over the frames whose
# lower third shows no sky. The frames stay in OUT for looking at.
#
#   scripts/floor-sharpness.sh [BUILD [OUT]]
#   FLOOR_FRAMES=40 FLOOR_SIZE=1280x720 FLOOR_SEED=28
#   FLOOR_PACK=PACK renders BUILD's program with another pack;
#   KESTRUNE_ANISOTROPY=N sets the anisotropy (1 none; llvmpipe has none by default).
# The same seed gives the same frames, so two builds compare frame by frame.
set -euo pipefail

BUILD=${1:-build}
BIN=$BUILD/bin
OUT=${2:-$BUILD/floor-sharpness}
PACK=${FLOOR_PACK:-$BIN/media.dat}
FRAMES=${FLOOR_FRAMES:-40}
SIZE=${FLOOR_SIZE:-1280x720}
SEED=${FLOOR_SEED:-28}

for tool in "$BIN/kestrune" "$BIN/frame_sharpness"; do
  [ -x "$tool" ] || { echo "floor-sharpness: $tool is missing; build first" >&2; exit 1; }
done
mkdir -p "$OUT"
rm -f "$OUT"/frame-*.png

# Start times and flown seconds from awk's generator, seeded.
mapfile -t picks < <(awk -v n="$FRAMES" -v seed="$SEED" 'BEGIN {
  srand(seed)
  for (i = 1; i <= n; i++) printf "%02d %.6f %.1f\n", i, 1 + rand(), 2 + int(rand() * 381) / 10
}')

pids=()
for pick in "${picks[@]}"; do
  read -r n start seconds <<< "$pick"
  LP_NUM_THREADS=4 "$BIN/kestrune" --render "$OUT/frame-$n.png" --size "$SIZE" --start-time "$start" \
    --frame-rate 10 --seconds "$seconds" --pack "$PACK" &
  pids+=($!)
  # Three renders at a time, four threads each.
  if [ ${#pids[@]} -ge 3 ]; then
    for pid in "${pids[@]}"; do wait "$pid"; done
    pids=()
  fi
done
for pid in "${pids[@]}"; do wait "$pid"; done

"$BIN/frame_sharpness" "$OUT"/frame-*.png
