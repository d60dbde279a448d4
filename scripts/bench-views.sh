#!/usr/bin/env bash
# Memory and start-up time of one full-screen view against two, for the
# program under test and a baseline binary side by side: `kestrune
# --fullscreen` on Xorg's dummy driver (one screen with one or two RandR
# monitors), on Xvfb (one screen, or two screens), and on a headless sway (one
# output, or two), plus a monitor or output added while the saver runs. Every
# run is pinned to the same cores; the cases and the two binaries are
# interleaved round by round; medians of the rounds. Prints, per case and
# binary: the resident memory three seconds after the last view started, the
# time from exec to the first and to the last view's start (each view draws
# its first two frames before its "started" line), and for the added monitor
# the time from the change to its view's start. A benchmark, never a test.
#
#   scripts/bench-views.sh [BUILD] [BASELINE]
#   VIEWS_CORES=6-7 VIEWS_ROUNDS=5 VIEWS_SIZE=640x360 VIEWS_CASES="x11-1 x11-2 ..."
#
# BASELINE is another kestrune binary (with a media.dat beside it, as in a
# build's bin folder); without it only the build is measured.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
base=${2:-}
bin="$(cd "$build/bin" && pwd)/kestrune"
cores=${VIEWS_CORES:-6-7}
rounds=${VIEWS_ROUNDS:-5}
size=${VIEWS_SIZE:-640x360}
cases=${VIEWS_CASES:-"x11-1 x11-2 xvfb-1 xvfb-2screens wl-1 wl-2 x11-hotplug wl-hotplug"}
width=${size%x*}
height=${size#*x}
[ -x "$bin" ] || { echo "bench-views: $bin is missing; build first (make build)" >&2; exit 1; }
bins=("new=$bin")
[ -n "$base" ] && bins+=("base=$(cd "$(dirname "$base")" && pwd)/$(basename "$base")")
for tool in perl xrandr Xvfb sway swaymsg runuser setpriv; do
  command -v "$tool" >/dev/null || { echo "bench-views: needs $tool" >&2; exit 1; }
done

tmp=$(mktemp -d)
chmod 755 "$tmp"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$tmp"; }
trap cleanup EXIT
export XDG_CONFIG_HOME="$tmp" KESTRUNE_DEBUG_VIEWS=1
run_as_nobody=()
[ "$(id -u)" = 0 ] && run_as_nobody=(runuser -u nobody --)

# Xorg with the dummy driver: 640x360-like monitors DUMMY0 and DUMMY1.
mkdir -p "$tmp/xorg/conf.d" && chmod 777 "$tmp/xorg"
cat >"$tmp/xorg/xorg.conf" <<EOF
Section "ServerFlags"
  Option "AutoAddDevices" "false"
  Option "AutoAddGPU" "false"
  Option "DontVTSwitch" "true"
EndSection
Section "Device"
  Identifier "dummy"
  Driver "dummy"
  VideoRam 65536
EndSection
Section "Monitor"
  Identifier "monitor"
  HorizSync 5.0-1000.0
  VertRefresh 5.0-200.0
EndSection
Section "Screen"
  Identifier "screen"
  Device "dummy"
  Monitor "monitor"
  DefaultDepth 24
  SubSection "Display"
    Depth 24
    Virtual 2048 1536
  EndSubSection
EndSection
EOF
"${run_as_nobody[@]}" taskset -c "$cores" /usr/lib/xorg/Xorg -config "$tmp/xorg/xorg.conf" \
  -configdir "$tmp/xorg/conf.d" -logfile "$tmp/xorg/log" -nolisten tcp -noreset -novtswitch -sharevts \
  -displayfd 3 3>"$tmp/xorg/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 200); do [ -s "$tmp/xorg/display" ] && break; sleep 0.05; done
xorg=":$(head -n1 "$tmp/xorg/display")"
mode="${width}x${height}"
# A 60 Hz mode of that size (blanking as cvt gives it for 640x360).
hs=$((width + width / 26)) he=$((width + width / 8)) ht=$((width + width / 4))
xrandr -display "$xorg" --newmode "$mode" "$(awk -v t="$ht" -v h="$height" 'BEGIN { printf "%.2f", t * (h + 16) * 60 / 1e6 }')" \
  "$width" "$hs" "$he" "$ht" "$height" "$((height + 3))" "$((height + 8))" "$((height + 16))" -hsync +vsync 2>/dev/null || true
for out in DUMMY0 DUMMY1; do xrandr -display "$xorg" --addmode "$out" "$mode"; done
monitors() {  # 1 or 2 monitors on the Xorg screen
  if [ "$1" = 1 ]; then
    xrandr -display "$xorg" --output DUMMY1 --off
    xrandr -display "$xorg" --output DUMMY0 --mode "$mode" --pos 0x0 --fb "$mode"
  else
    xrandr -display "$xorg" --fb "$((2 * width))x$height" --output DUMMY0 --mode "$mode" --pos 0x0 \
      --output DUMMY1 --mode "$mode" --pos "${width}x0"
  fi
}

# Xvfb with one screen and with two.
xvfb_start() {  # NAME SCREENS...; sets xvfb_display
  local name=$1 args=() s=0
  shift
  for screen in "$@"; do args+=(-screen "$s" "$screen"); s=$((s + 1)); done
  taskset -c "$cores" Xvfb -displayfd 3 -nolisten tcp "${args[@]}" 3>"$tmp/$name.display" 2>/dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$tmp/$name.display" ] && break; sleep 0.05; done
  xvfb_display=":$(head -n1 "$tmp/$name.display")"
}
xvfb_start xvfb1 "${size}x24"
xvfb1=$xvfb_display
xvfb_start xvfb2 "${size}x24" "${size}x24"
xvfb2=$xvfb_display

# A headless sway per run (its outputs cannot be taken away), as nobody.
sway_start() {  # OUTPUTS
  local dir="$tmp/sway.$RANDOM"
  mkdir -p "$dir/runtime" && chmod 755 "$dir" && chmod 700 "$dir/runtime"
  [ "$(id -u)" = 0 ] && chown nobody: "$dir/runtime"
  printf 'xwayland disable\noutput HEADLESS-1 mode %s position 0 0\noutput HEADLESS-2 mode %s position %s 0\n' \
    "$size" "$size" "$width" >"$dir/config"
  local prefix=()
  [ "$(id -u)" = 0 ] && prefix=(setpriv --reuid "$(id -u nobody)" --regid "$(id -g nobody)" --clear-groups)
  "${prefix[@]}" env -i PATH=/usr/bin:/bin HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 taskset -c "$cores" sway -c "$dir/config" 2>/dev/null &
  sway=$!
  for _ in $(seq 200); do ls "$dir/runtime"/sway-ipc.* >/dev/null 2>&1 && break; sleep 0.05; done
  export XDG_RUNTIME_DIR="$dir/runtime"
  WAYLAND_DISPLAY=$(cd "$dir/runtime" && ls | grep -E '^wayland-[0-9]+$' | head -n1)
  export WAYLAND_DISPLAY
  SWAYSOCK=$(ls "$dir/runtime"/sway-ipc.* | head -n1)
  export SWAYSOCK
  [ "$1" = 2 ] && swaymsg create_output >/dev/null
  sleep 0.3
}
sway_stop() { kill "$sway" 2>/dev/null || true; wait "$sway" 2>/dev/null || true; unset WAYLAND_DISPLAY SWAYSOCK; }

now() { perl -MTime::HiRes=time -e 'printf "%.4f\n", time'; }

# One run of BIN on the case; prints "CASE/NAME rss_mib first_s last_s added_s".
measure() {
  local case=$1 name=$2 program=$3 views=1 added="-" env=(WAYLAND_DISPLAY=)
  case $case in
    x11-1) monitors 1; env+=(DISPLAY="$xorg") ;;
    x11-2) monitors 2; env+=(DISPLAY="$xorg"); views=2 ;;
    x11-hotplug) monitors 1; env+=(DISPLAY="$xorg") ;;
    xvfb-1) env+=(DISPLAY="$xvfb1") ;;
    xvfb-2screens) env+=(DISPLAY="$xvfb2"); views=2 ;;
    wl-1) sway_start 1; env=(DISPLAY=) ;;
    wl-2) sway_start 2; env=(DISPLAY=); views=2 ;;
    wl-hotplug) sway_start 1; env=(DISPLAY=) ;;
  esac
  local t0 saver
  t0=$(now)
  # env and taskset exec the program: $! is the saver itself.
  env "${env[@]}" taskset -c "$cores" "$program" --fullscreen --no-sound \
    2> >(perl -MTime::HiRes=time -ne '$| = 1; printf "%.4f %s", time, $_' >"$tmp/err") &
  saver=$!
  for _ in $(seq 200); do grep -q "view $((views - 1)) started" "$tmp/err" && break; sleep 0.05; done
  if [ "$case" = x11-hotplug ] || [ "$case" = wl-hotplug ]; then
    sleep 1
    local t1
    t1=$(now)
    if [ "$case" = x11-hotplug ]; then monitors 2; else swaymsg create_output >/dev/null; fi
    for _ in $(seq 200); do grep -q "view 1 started" "$tmp/err" && break; sleep 0.02; done
    added=$(awk -v t="$t1" '/view 1 started/ { printf "%.4f", $1 - t; exit }' "$tmp/err")
  fi
  sleep 3
  local rss
  rss=$(awk '/^VmRSS:/ { print $2 }' /proc/"$saver"/status 2>/dev/null || echo 0)
  kill -TERM "$saver" 2>/dev/null || true
  wait "$saver" 2>/dev/null || true
  sleep 0.1
  case $case in wl-*) sway_stop ;; esac
  awk -v c="$case/$name" -v t0="$t0" -v added="$added" -v rss="$rss" '
    / view [0-9]+ started/ { t = $1 - t0; if (first == "") first = t; last = t }
    END { printf "%s %.1f %.3f %.3f %s\n", c, rss / 1024, first, last, added }' "$tmp/err"
}

echo "bench-views: $size, cores $cores, $rounds rounds; cases: $cases"
for r in $(seq "$rounds"); do
  for c in $cases; do
    for b in "${bins[@]}"; do
      measure "$c" "${b%%=*}" "${b#*=}" >>"$tmp/results"
    done
  done
done

awk -f "$here/medians.awk" -f /dev/fd/3 "$tmp/results" 3<<'AWK'
END {
  printf "%-22s %9s %9s %9s %9s\n", "case/binary", "RSS MiB", "first s", "last s", "added s"
  for (name in count) names[++n] = name
  for (i = 2; i <= n; i++) { t = names[i]; for (j = i - 1; j >= 1 && names[j] > t; j--) names[j + 1] = names[j]; names[j + 1] = t }
  for (i = 1; i <= n; i++) {
    p = names[i]
    a = v[p, 1, 5] == "-" ? "-" : sprintf("%.3f", median(p, 5))
    printf "%-22s %9.1f %9.3f %9.3f %9s\n", p, median(p, 2), median(p, 3), median(p, 4), a
  }
}
AWK
