#!/usr/bin/env bash
# Side by side with other GL savers: `kestrune -root`, XScreenSaver's
# `flyingtoasters -root` and a clear-and-swap floor at 30 Hz, each under a
# fresh run on one Xvfb, all pinned (saver and X server) to the same cores,
# interleaved, medians of several runs. Then one kestrune run at 1920x1080
# for the frame rate. A benchmark, never a test.
#
#   scripts/bench-peers.sh [BUILD]
#   PEER_CORES=9-14 PEER_THREADS=6 PEER_RUNS=3 PEER_SECONDS=10 PEER_WARMUP=1
#   PEER_BASELINE=OTHER_BUILD adds that build's kestrune (with its own pack) to
#   the interleaved runs as "baseline", to compare two versions side by side.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
bin=$(cd "$build/bin" && pwd)
cores=${PEER_CORES:-9-14}
threads=${PEER_THREADS:-6}
runs=${PEER_RUNS:-3}
seconds=${PEER_SECONDS:-10}
warmup=${PEER_WARMUP:-1}
hack=/usr/libexec/xscreensaver/flyingtoasters

for f in kestrune media.dat peer_run peer_floor libpeer_swaps.so; do
  [ -e "$bin/$f" ] || { echo "bench-peers: $bin/$f is missing; build first" >&2; exit 1; }
done
if [ ! -x "$hack" ]; then
  echo "bench-peers: installing XScreenSaver's GL hacks (xscreensaver-gl)"
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y xscreensaver-gl >/dev/null
fi

tmp=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
# Default preferences for the saver, nothing from the user's own.
export XDG_CONFIG_HOME="$tmp/config"
export LP_NUM_THREADS=$threads

source "$here/xvfb.sh"
start_x() { start_xvfb "$tmp" "$1x$2x24" taskset -c "$cores" || { echo "bench-peers: Xvfb did not start" >&2; exit 1; }; }
stop_x() { kill "$xvfb"; wait "$xvfb" 2>/dev/null || true; xvfb=""; }

# One measured run: NAME PROGRAM ARGS...
measure() {
  local name=$1; shift
  taskset -c "$cores" "$bin/peer_run" "$name" "$warmup" "$seconds" "$xvfb" "$bin/libpeer_swaps.so" -- "$@" \
    2>>"$tmp/stderr.log"
}

baseline=${PEER_BASELINE:+$(cd "$PEER_BASELINE/bin" && pwd)}
peers="kestrune flyingtoasters floor${baseline:+ baseline}"

run_peer() {
  case $1 in
    kestrune) measure kestrune "$bin/kestrune" -root ;;
    baseline) measure baseline "$baseline/kestrune" -root ;;
    flyingtoasters) measure flyingtoasters "$hack" -root ;;
    floor) measure floor "$bin/peer_floor" ;;
  esac
}

echo "bench-peers: cores $cores, LP_NUM_THREADS=$threads, $runs x ${seconds} s (after ${warmup} s) at 1280x720"
start_x 1280 720
for r in $(seq "$runs"); do
  for p in $peers; do
    run_peer "$p" >>"$tmp/results" || { echo "bench-peers: $p failed:" >&2; tail -5 "$tmp/stderr.log" >&2; exit 1; }
  done
done
stop_x

# Medians per program and column, then the table and the ratios.
awk -f "$here/medians.awk" -f /dev/fd/3 peers="$peers" "$tmp/results" 3<<'AWK'
END {
  printf "\n%-15s %10s %12s %7s %8s %9s %12s %10s\n", "program", "CPU s/s", "CPU ms/frame", "fps", "RSS MB", "peak MB", "first frame", "Xvfb s/s"
  n = split(peers, order, " ")
  for (o = 1; o <= n; o++) {
    p = order[o]
    for (k = 2; k <= 8; k++) m[p, k] = median(p, k)
    printf "%-15s %10.3f %12.2f %7.2f %8.1f %9.1f %11.3fs %10.3f\n", p, m[p,2], m[p,3], m[p,4], m[p,5], m[p,6], m[p,7], m[p,8]
  }
  printf "\nkestrune / flyingtoasters: CPU s/s %.2f x, CPU ms/frame %.2f x, RSS %.2f x, first frame %.2f x\n", \
    m["kestrune",2] / m["flyingtoasters",2], m["kestrune",3] / m["flyingtoasters",3], m["kestrune",5] / m["flyingtoasters",5], m["kestrune",7] / m["flyingtoasters",7]
  printf "kestrune / floor:          CPU s/s %.2f x, CPU ms/frame %.2f x\n", m["kestrune",2] / m["floor",2], m["kestrune",3] / m["floor",3]
  printf "flyingtoasters / floor:    CPU s/s %.2f x, CPU ms/frame %.2f x\n", m["flyingtoasters",2] / m["floor",2], m["flyingtoasters",3] / m["floor",3]
  if (n > 3)
    printf "kestrune / baseline:       CPU s/s %.2f x, CPU ms/frame %.2f x, RSS %.2f x, first frame %.2f x\n", \
      m["kestrune",2] / m["baseline",2], m["kestrune",3] / m["baseline",3], m["kestrune",5] / m["baseline",5], m["kestrune",7] / m["baseline",7]
}
AWK

echo
echo "bench-peers: kestrune -root at 1920x1080, ${seconds} s"
start_x 1920 1080
for p in kestrune${baseline:+ baseline}; do
  line=$(run_peer "$p") || { tail -5 "$tmp/stderr.log" >&2; exit 1; }
  echo "$line" | awk '{ printf "%s 1920x1080: %.2f fps, CPU %.3f s/s, %.2f ms/frame, RSS %.1f MB\n", $1, $4, $2, $3, $5 }'
done
stop_x
