#!/usr/bin/env bash
# CPU of the saver on Wayland beside the same window on X11: `kestrune` in a
# WxH window on a private headless sway (pixman renderer, no borders, so the
# window is exactly the output), shown and on a hidden workspace, and in a
# WxH window on a private Xvfb; and full screen on a sway with two outputs of
# half that width and height, beside the same with one output. Saver and
# servers pinned to the same cores, the cases interleaved round by round,
# medians of the rounds. Prints CPU seconds per second of the saver, the time
# from its start to its first view's first frames (the "started" line), and
# the ratios. A benchmark, never a test.
#
#   scripts/bench-wayland.sh [BUILD]
#   WL_CORES=9-10 WL_THREADS=2 WL_ROUNDS=7 WL_SECONDS=5 WL_WARMUP=2 WL_SIZE=640x480
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
bin="$build/bin/kestrune"
cores=${WL_CORES:-9-10}
rounds=${WL_ROUNDS:-7}
seconds=${WL_SECONDS:-5}
warmup=${WL_WARMUP:-2}
size=${WL_SIZE:-640x480}
half="$((${size%x*} / 2))x$((${size#*x} / 2))"
export LP_NUM_THREADS=${WL_THREADS:-2}
[ -x "$bin" ] || { echo "bench-wayland: $bin is missing; build first (make build)" >&2; exit 1; }
command -v sway >/dev/null || { echo "bench-wayland: needs sway" >&2; exit 1; }

tmp=$(mktemp -d)
chmod 755 "$tmp"
xvfb=""
sways=()
cleanup() {
  for pid in "${sways[@]}"; do kill "$pid" 2>/dev/null || true; done
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
source "$here/xvfb.sh"
start_xvfb "$tmp" "${size}x24" taskset -c "$cores" || { echo "bench-wayland: Xvfb did not start" >&2; exit 1; }
export XDG_CONFIG_HOME="$tmp" KESTRUNE_DEBUG_VIEWS=1

# A headless sway in FOLDER with these lines of configuration; as root it
# runs as nobody (sway refuses root), its clients reach it as root. Sets
# runtime, socket and ipc for FOLDER's sway in sway_<name>.
start_sway() {
  local name=$1 dir="$tmp/$1"
  shift
  mkdir -p "$dir/runtime"
  chmod 755 "$dir"
  chmod 700 "$dir/runtime"
  { echo "xwayland disable"; echo "default_border none"; printf '%s\n' "$@"; } >"$dir/config"
  local as=()
  if [ "$(id -u)" = 0 ]; then
    chown nobody:nogroup "$dir/runtime"
    as=(setpriv --reuid nobody --regid nogroup --clear-groups --pdeathsig TERM)
  fi
  taskset -c "$cores" "${as[@]}" env -i PATH=/usr/bin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$dir/config" 2>"$dir/sway.log" &
  sways+=($!)
  local socket="" ipc=""
  for _ in $(seq 200); do
    socket=$(cd "$dir/runtime" && ls | grep -E '^wayland-[0-9]+$' | head -n1 || true)
    ipc=$(cd "$dir/runtime" && ls | grep '^sway-ipc\.' | head -n1 || true)
    [ -n "$socket" ] && [ -n "$ipc" ] && break
    sleep 0.05
  done
  [ -n "$socket" ] && [ -n "$ipc" ] || { echo "bench-wayland: sway did not start:" >&2; tail -5 "$dir/sway.log" >&2; exit 1; }
  eval "sway_$name=(\"$dir/runtime\" \"$socket\" \"$dir/runtime/$ipc\")"
}
swaymsg_to() {  # name command...
  local -n s="sway_$1"
  shift
  swaymsg -s "${s[2]}" "$@" >/dev/null
}

start_sway window "output HEADLESS-1 mode $size position 0 0"
start_sway two "output HEADLESS-1 mode $half position 0 0" "output HEADLESS-2 mode $half position ${half%x*} 0"
swaymsg_to two create_output
start_sway one "output HEADLESS-1 mode $half position 0 0"

# CPU nanoseconds of every thread of a process (finer than clock ticks).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f\n", t }'; }

# One run: CASE; prints "CASE saver_cpu start" in CPU seconds per second and
# seconds from the launch to the last view's "started" line.
measure() {
  local case=$1 compositor="" views=1 args=() env=()
  case $case in
    x11) args=(--size "$size"); env=(WAYLAND_DISPLAY= DISPLAY="$DISPLAY") ;;
    shown | hidden) compositor=window; args=(--size "$size") ;;
    fullscreen-two) compositor=two; args=(--fullscreen); views=2 ;;
    fullscreen-one) compositor=one; args=(--fullscreen) ;;
  esac
  if [ -n "$compositor" ]; then
    local -n s="sway_$compositor"
    env=(DISPLAY= XDG_RUNTIME_DIR="${s[0]}" WAYLAND_DISPLAY="${s[1]}")
  fi
  local t0 t1
  t0=$(date +%s%N)
  env "${env[@]}" taskset -c "$cores" "$bin" "${args[@]}" --no-sound 2>"$tmp/err" &
  local saver=$!
  for _ in $(seq 1500); do [ "$(grep -c started "$tmp/err")" -ge "$views" ] && break; sleep 0.01; done
  t1=$(date +%s%N)
  [ "$(grep -c started "$tmp/err")" -ge "$views" ] || { echo "bench-wayland: $case did not start:" >&2; cat "$tmp/err" >&2; exit 1; }
  [ "$case" = hidden ] && swaymsg_to window workspace 2
  sleep "$warmup"
  local s0 s1
  s0=$(cpu_ns "$saver")
  sleep "$seconds"
  s1=$(cpu_ns "$saver")
  if [ "$case" = hidden ]; then
    swaymsg_to window workspace 1
    for _ in $(seq 40); do grep -q resumed "$tmp/err" && break; sleep 0.05; done
    grep -q resumed "$tmp/err" || { echo "bench-wayland: the hidden window was never held back" >&2; exit 1; }
  fi
  kill -TERM "$saver"
  wait "$saver" || true
  awk -v c="$case" -v s=$((s1 - s0)) -v t="$seconds" -v up=$((t1 - t0)) \
    'BEGIN { printf "%s %.6f %.3f\n", c, s / 1e9 / t, up / 1e9 }'
}

cases="x11 shown hidden fullscreen-two fullscreen-one"
echo "bench-wayland: $size window, full screen on $half outputs, cores $cores, LP_NUM_THREADS=$LP_NUM_THREADS, $rounds rounds of ${seconds} s"
for r in $(seq "$rounds"); do
  for c in $cases; do
    measure "$c" >>"$tmp/results"
  done
done

awk -v cases="$cases" -f "$here/medians.awk" -f /dev/fd/3 "$tmp/results" 3<<'AWK'
END {
  printf "%-15s %14s %12s\n", "case", "saver CPU s/s", "started s"
  n = split(cases, order, " ")
  for (o = 1; o <= n; o++) { p = order[o]; s[p] = median(p, 2); u[p] = median(p, 3); printf "%-15s %14.6f %12.3f\n", p, s[p], u[p] }
  printf "Wayland shown / X11 window: CPU %.3f x, start %.3f x\n", s["shown"] / s["x11"], u["shown"] / u["x11"]
  printf "hidden / shown: %.4f x\n", s["hidden"] / s["shown"]
  printf "full screen, one output / two: %.3f x\n", s["fullscreen-one"] / s["fullscreen-two"]
}
AWK
