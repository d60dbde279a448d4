#!/usr/bin/env bash
# The idle daemon's figures on headless sway and on headless mutter: the time
# from the idle notice to the saver's first frame, from a key to the saver
# gone, and the daemon's resident memory and wake-ups (context switches)
# per second while it watches. Medians of DAEMON_ROUNDS rounds. A benchmark,
# never a test. Run as root: sway and mutter run as the user nobody, each in
# a runtime folder of its own (mutter on a D-Bus session of its own, with
# the daemon and the keys as nobody too).
#
#   scripts/bench-daemon.sh [BUILD]
#   DAEMON_ROUNDS=5 DAEMON_WATCH=10
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${DAEMON_ROUNDS:-5}
watch=${DAEMON_WATCH:-10}
now() { date +%s.%N; }

# Stamps each line of standard input with the time it arrived.
stamp() { while IFS= read -r line; do printf '%s %s\n' "$(now)" "$line"; done; }
# The stamp of the first line with the text in the file, waiting up to 20 s.
stamp_of() {
  for _ in $(seq 400); do
    local t; t=$(grep -F -- "$2" "$1" | head -n "${3:-1}" | tail -n 1 | cut -d' ' -f1)
    [ -n "$t" ] && [ "$(grep -cF -- "$2" "$1")" -ge "${3:-1}" ] && { echo "$t"; return; }
    sleep 0.05
  done
  echo "bench-daemon: no '$2' in $1" >&2; return 1
}
switches() { awk '/ctxt_switches/ { n += $2 } END { print n }' /proc/"$1"/status; }
rss_kib() { awk '/VmRSS/ { print $2 }' /proc/"$1"/status; }

# One round in the session the environment names; KEY is the command that
# types a key. Prints "ROW idle_to_frame key_to_gone rss_mib wakeups_per_s".
round() {
  local name=$1 key=$2 dir=$3 log daemon
  log="$dir/daemon-$RANDOM.log"
  ( "$bin" --daemon --idle-after 2s --no-sound 2>&1 | stamp >"$log" ) &
  local idle frame pressed gone
  idle=$(stamp_of "$log" "daemon: idle (")
  frame=$(stamp_of "$log" "view 0 started")
  sleep 1
  pressed=$(now)
  $key
  gone=$(stamp_of "$log" "daemon: saver ended")
  daemon=$(pgrep -n -f -- "$bin --daemon --idle-after 2s" || true)
  pkill -TERM -f -- "$bin --daemon --idle-after 2s" || true
  sleep 1
  # Watching: a daemon whose delay lies beyond the spell.
  "$bin" --daemon --idle-after 60s --no-sound 2>/dev/null &
  daemon=$!
  sleep 1
  local before after rss
  before=$(switches "$daemon")
  sleep "$watch"
  after=$(switches "$daemon")
  rss=$(rss_kib "$daemon")
  kill -TERM "$daemon"; wait "$daemon" 2>/dev/null || true
  awk -v n="$name" -v i="$idle" -v f="$frame" -v p="$pressed" -v g="$gone" -v r="$rss" -v b="$before" -v a="$after" \
      -v w="$watch" 'BEGIN { printf "%s %.3f %.3f %.1f %.2f\n", n, f - i, g - p, r / 1024, (a - b) / w }'
}

report() {
  awk -f "$here/medians.awk" -f <(cat <<'AWK'
END { for (name in count) printf "%-7s idle->first frame %.3f s, key->saver gone %.3f s, RSS %.1f MiB, %.2f wake-ups/s (medians of %d)\n",
        name, median(name, 2), median(name, 3), median(name, 4), median(name, 5), count[name] }
AWK
) "$1"
}

# The mutter part runs as nobody inside its own D-Bus session.
if [ "${1:-}" = "--inside-mutter" ]; then
  bin=$2; dir=$3; rounds=$4; watch=$5
  mutter --headless --wayland --no-x11 --virtual-monitor 640x480 --wayland-display=wayland-b >"$dir/mutter.log" 2>&1 &
  mutter=$!
  for _ in $(seq 200); do [ -S "$XDG_RUNTIME_DIR/wayland-b" ] && break; sleep 0.05; done
  export WAYLAND_DISPLAY=wayland-b KESTRUNE_DEBUG_VIEWS=1
  for _ in $(seq "$rounds"); do round mutter "$(dirname "$bin")/mutter-key" "$dir"; done
  kill "$mutter"
  exit 0
fi

build=$(cd "${1:-build}" && pwd)
[ "$(id -u)" = 0 ] || { echo "bench-daemon: run as root (the compositors run as nobody)" >&2; exit 1; }
bin="$build/bin/kestrune"
[ -x "$bin" ] && [ -x "$build/bin/mutter-key" ] || { echo "bench-daemon: build first (kestrune, mutter-key)" >&2; exit 1; }
tmp=$(mktemp -d)
sway=""
cleanup() { [ -n "$sway" ] && kill "$sway" 2>/dev/null; rm -rf "$tmp"; }
trap cleanup EXIT
chmod 755 "$tmp"
results="$tmp/results"
: >"$results"
nobody=(setpriv --reuid "$(id -u nobody)" --regid "$(id -g nobody)" --clear-groups)

# Sway: its compositor as nobody, the daemon and wtype as root clients.
mkdir -m 700 "$tmp/sway" && chown nobody "$tmp/sway"
printf 'xwayland disable\noutput HEADLESS-1 mode 640x480\n' >"$tmp/sway.conf"; chmod 644 "$tmp/sway.conf"
"${nobody[@]}" env -i PATH=/usr/bin:/bin HOME="$tmp" XDG_RUNTIME_DIR="$tmp/sway" WLR_BACKENDS=headless \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$tmp/sway.conf" 2>"$tmp/sway.log" &
sway=$!
for _ in $(seq 200); do [ -S "$tmp/sway/wayland-1" ] && break; sleep 0.05; done
(
  export XDG_RUNTIME_DIR="$tmp/sway" WAYLAND_DISPLAY=wayland-1 DISPLAY= KESTRUNE_DEBUG_VIEWS=1 XDG_CONFIG_HOME="$tmp"
  export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent
  for _ in $(seq "$rounds"); do round sway "wtype -k space" "$tmp"; done
) >>"$results"
kill "$sway"; sway=""

# Mutter: everything as nobody, on a copy of the program and the pack.
cp "$bin" "$build/bin/kestrune-dbus.so" "$build/bin/media.dat" "$build/bin/mutter-key" "$here/medians.awk" "$0" "$tmp/"
mkdir -m 700 "$tmp/mutter" && chown nobody "$tmp/mutter"
"${nobody[@]}" env -i PATH=/usr/bin:/bin HOME="$tmp/mutter" XDG_RUNTIME_DIR="$tmp/mutter" XDG_CONFIG_HOME="$tmp/mutter" \
  DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent \
  dbus-run-session -- bash "$tmp/$(basename "$0")" --inside-mutter "$tmp/kestrune" "$tmp/mutter" "$rounds" "$watch" \
  >>"$results" 2>"$tmp/mutter-session.log" || { echo "bench-daemon: the mutter part failed" >&2; tail "$tmp/mutter-session.log" >&2; }
cat "$results"
report "$results"
