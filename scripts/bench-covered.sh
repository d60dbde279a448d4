#!/usr/bin/env bash
# CPU of the saver whose window cannot be seen, beside the same run seen:
# `kestrune` in a window on a private Xvfb, left uncovered, or covered whole
# by another window (xlogo), or unmapped. Saver and server pinned to the same
# cores, the cases interleaved round by round, medians of the rounds. Prints
# CPU seconds per second of the saver and of the server, and the ratios. A
# benchmark, never a test.
#
#   scripts/bench-covered.sh [BUILD]
#   COVER_CORES=9-10 COVER_THREADS=2 COVER_ROUNDS=5 COVER_SECONDS=10 COVER_WARMUP=2 COVER_SIZE=640x480
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
bin="$build/bin/kestrune"
cores=${COVER_CORES:-9-10}
rounds=${COVER_ROUNDS:-5}
seconds=${COVER_SECONDS:-10}
warmup=${COVER_WARMUP:-2}
size=${COVER_SIZE:-640x480}
export LP_NUM_THREADS=${COVER_THREADS:-2}
[ -x "$bin" ] || { echo "bench-covered: $bin is missing; build first (make build)" >&2; exit 1; }
command -v xlogo >/dev/null || { echo "bench-covered: needs xlogo (x11-apps)" >&2; exit 1; }

tmp=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
source "$here/xvfb.sh"
start_xvfb "$tmp" 1280x720x24 taskset -c "$cores" || { echo "bench-covered: Xvfb did not start" >&2; exit 1; }
export XDG_CONFIG_HOME="$tmp" KESTRUNE_DEBUG_VIEWS=1

# CPU nanoseconds of every thread of a process (finer than clock ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f\n", t }'; }

# One run: CASE; prints "CASE saver_cpu server_cpu" in CPU seconds per second.
measure() {
  local case=$1 saver cover=""
  taskset -c "$cores" "$bin" --size "$size" --no-sound 2>"$tmp/err" &
  saver=$!
  for _ in $(seq 200); do grep -q started "$tmp/err" && break; sleep 0.05; done
  local window
  window=$(sed -n 's/.*started: screen 0 window \(0x[0-9a-f]*\).*/\1/p' "$tmp/err")
  sleep "$warmup"
  case $case in
    covered) xlogo -geometry 1000x700+0+0 2>/dev/null & cover=$! ;;
    unmapped) xdotool windowunmap "$window" ;;
  esac
  sleep 1
  local s0 x0 s1 x1
  s0=$(cpu_ns "$saver"); x0=$(cpu_ns "$xvfb")
  sleep "$seconds"
  s1=$(cpu_ns "$saver"); x1=$(cpu_ns "$xvfb")
  [ -n "$cover" ] && kill "$cover"
  kill -TERM "$saver"; wait "$saver" || true
  [ -n "$cover" ] && { wait "$cover" 2>/dev/null || true; }
  if [ "$case" != uncovered ] && ! grep -q hidden "$tmp/err"; then
    echo "bench-covered: the $case view was never hidden" >&2; exit 1
  fi
  awk -v c="$case" -v s=$((s1 - s0)) -v x=$((x1 - x0)) -v t="$seconds" \
    'BEGIN { printf "%s %.6f %.6f\n", c, s / 1e9 / t, x / 1e9 / t }'
}

echo "bench-covered: $size window, cores $cores, LP_NUM_THREADS=$LP_NUM_THREADS, $rounds rounds of ${seconds} s"
for r in $(seq "$rounds"); do
  for c in uncovered covered unmapped; do
    measure "$c" >>"$tmp/results"
  done
done

awk -f "$here/medians.awk" -f /dev/fd/3 "$tmp/results" 3<<'AWK'
END {
  printf "%-10s %14s %15s\n", "case", "saver CPU s/s", "Xvfb CPU s/s"
  split("uncovered covered unmapped", order, " ")
  for (o = 1; o <= 3; o++) { p = order[o]; s[p] = median(p, 2); x[p] = median(p, 3); printf "%-10s %14.6f %15.6f\n", p, s[p], x[p] }
  printf "covered / uncovered: saver %.6f x, saver and Xvfb %.6f x\n", s["covered"] / s["uncovered"], (s["covered"] + x["covered"]) / (s["uncovered"] + x["uncovered"])
  printf "unmapped / uncovered: saver %.6f x\n", s["unmapped"] / s["uncovered"]
}
AWK
