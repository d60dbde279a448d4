#!/usr/bin/env bash
# Hours, not minutes: `kestrune -root` on a private Xvfb for MINUTES (default
# 60), with the program's own resource report every 10 s
# (KESTRUNE_DEBUG_RESOURCES): resident memory (whole, anonymous, file-backed,
# shared), the C library's heap, and the view's live GL textures and
# buffers. Writes the samples to a table and prints the resident memory's
# slope after the first lap (least squares over the samples from SOAK_SKIP
# seconds on, default 420; one lap of the camera path is about 6 minutes),
# in MiB an hour. A benchmark, never a test.
#
#   scripts/soak-hours.sh [BUILD] [MINUTES]
#   SOAK_SIZE=640x480  SOAK_SKIP=420  SOAK_OUT=out/soak-hours.txt
#   SOAK_CORES=0-1 (taskset; default: not pinned)  LP_NUM_THREADS as for Mesa
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xvfb.sh"
build=${1:-build}
minutes=${2:-60}
size=${SOAK_SIZE:-640x480}
skip=${SOAK_SKIP:-420}
out=${SOAK_OUT:-out/soak-hours.txt}
bin="$build/bin/kestrune"
[ -x "$bin" ] || { echo "soak-hours: $bin is missing; build first (make build)" >&2; exit 1; }
pin=()
[ -n "${SOAK_CORES:-}" ] && pin=(taskset -c "$SOAK_CORES")

tmp=$(mktemp -d)
xvfb=""
saver=""
cleanup() {
  [ -n "$saver" ] && kill "$saver" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
start_xvfb "$tmp" "${size}x24" "${pin[@]}" || { echo "soak-hours: Xvfb did not start" >&2; exit 1; }

# Default preferences, nothing from the user's own.
echo "soak-hours: kestrune -root at $size for $minutes min, a sample every 10 s"
XDG_CONFIG_HOME="$tmp" KESTRUNE_DEBUG_RESOURCES=10 \
  "${pin[@]}" "$bin" -root 2>"$tmp/stderr" &
saver=$!
# Wakes every 10 s, so that a saver that ends early (or a server that goes)
# is told at once, with what was sampled until then.
early=0
end=$((SECONDS + minutes * 60))
while [ "$SECONDS" -lt "$end" ]; do
  sleep 10
  kill -0 "$saver" 2>/dev/null || { early=1; break; }
done
if [ "$early" = 1 ]; then
  status=0
  wait "$saver" || status=$?
  echo "soak-hours: the saver ended by itself after $SECONDS s with status $status:" >&2
  tail -3 "$tmp/stderr" >&2
else
  kill -TERM "$saver"
  wait "$saver" || { echo "soak-hours: the saver failed:" >&2; tail -5 "$tmp/stderr" >&2; exit 1; }
fi
saver=""

mkdir -p "$(dirname "$out")"
# "kestrune: resources at T s: rss R anon A file F shmem S KiB; heap used U
# free V mmapped M KiB; view 0 textures X buffers B"; the first view's objects.
awk '/^kestrune: resources at / {
  delete v
  for (i = 1; i < NF; i++) if (!($i in v)) v[$i] = $(i + 1)
  print v["at"], v["rss"], v["anon"], v["file"], v["shmem"], v["used"], v["free"], v["mmapped"], v["textures"], v["buffers"]
}' "$tmp/stderr" | { echo "# seconds rss_kib anon_kib file_kib shmem_kib heap_used_kib heap_free_kib heap_mmapped_kib textures buffers"; cat; } >"$out"
echo "soak-hours: $(grep -vc '^#' "$out") samples in $out"

awk -v skip="$skip" '
/^#/ { next }
{
  n++; t[n] = $1; rss[n] = $2; anon[n] = $3; used[n] = $6; tex[n] = $9; buf[n] = $10
  if ($1 >= skip) { m++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2; sa += $3; sxa += $1 * $3; su += $6; sxu += $1 * $6 }
  if (n == 1 || $9 < tmin) tmin = $9; if (n == 1 || $9 > tmax) tmax = $9
  if (n == 1 || $10 < bmin) bmin = $10; if (n == 1 || $10 > bmax) bmax = $10
  if ($1 <= skip) at = n
}
function slope(sy_, sxy_) { return (m * sxy_ - sx * sy_) / (m * sxx - sx * sx) * 3600 / 1024 }
END {
  if (n < 2) { print "soak-hours: too few samples"; exit 1 }
  printf "resident:  %.1f MiB at %d s, %.1f MiB at %d s, %.1f MiB at %d s (end)\n", rss[1] / 1024, t[1], rss[at] / 1024, t[at], rss[n] / 1024, t[n]
  printf "anonymous: %.1f MiB, %.1f MiB, %.1f MiB; heap in use %.1f MiB, %.1f MiB, %.1f MiB\n", anon[1] / 1024, anon[at] / 1024, anon[n] / 1024, used[1] / 1024, used[at] / 1024, used[n] / 1024
  printf "GL objects: textures %d to %d, buffers %d to %d\n", tmin, tmax, bmin, bmax
  if (m < 3) { print "soak-hours: too few samples after the first lap for a slope"; exit 0 }
  printf "slope from %d s on (%d samples): resident %+.2f MiB/h, anonymous %+.2f MiB/h, heap in use %+.2f MiB/h\n", skip, m, slope(sy, sxy), slope(sa, sxa), slope(su, sxu)
}' "$out"
[ "$early" = 0 ]
