#!/usr/bin/env bash
# Ends the saver with SIGTERM at random moments, N times (default 100), on a
# private Xvfb, from its first milliseconds through loading into the frame
# loop. Every run must exit with status 0; prints the time from the signal to
# the exit (median and worst) for runs during loading and while running.
# With SOAK_KILL=server the X server is ended instead (a fresh one each run):
# every run must exit with status 1 and "kestrune: the display closed".
#   scripts/signal-soak.sh [BUILD] [RUNS] [MODE-ARGS...]   (default: -root)
set -euo pipefail
build=${1:-build}
runs=${2:-100}
shift 2 || shift $# || true
args=("$@")
[ ${#args[@]} -gt 0 ] || args=(-root)
bin="$build/bin/kestrune"
[ -x "$bin" ] || { echo "signal-soak: $bin is missing; build first" >&2; exit 1; }

kill_what=${SOAK_KILL:-saver}
tmp=$(mktemp -d)
xvfb=""
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$tmp"' EXIT
source "$(dirname "$0")/xvfb.sh"
start_x() { start_xvfb "$tmp" 640x480x24 || { echo "signal-soak: Xvfb did not start" >&2; exit 1; }; }
export XDG_CONFIG_HOME="$tmp" KESTRUNE_DEBUG_VIEWS=1
[ "$kill_what" = server ] || start_x

now() { date +%s%N; }
failures=0
: >"$tmp/loading"
: >"$tmp/running"
for i in $(seq "$runs"); do
    [ "$kill_what" = server ] && start_x
    "$bin" "${args[@]}" 2>"$tmp/err" &
    pid=$!
    # 0.03 to 1.5 s: the pack loads in about half a second.
    sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.3f", 0.03 + 1.47 * r / 32767 }')"
    phase=loading
    grep -q started "$tmp/err" && phase=running
    start=$(now)
    expected=0
    if [ "$kill_what" = server ]; then
        kill -TERM "$xvfb"
        expected=1
    else
        kill -TERM "$pid"
    fi
    status=0
    wait "$pid" || status=$?
    echo $(( ($(now) - start) / 1000 )) >>"$tmp/$phase"
    if [ "$kill_what" = server ]; then
        wait "$xvfb" 2>/dev/null || true
        grep -q "^kestrune: the display closed$" "$tmp/err" || status="$status without the message"
    fi
    if [ "$status" != "$expected" ]; then
        failures=$((failures + 1))
        echo "run $i: exit status $status ($phase)"
    fi
done

report() {
    local file=$1 name=$2
    local count
    count=$(wc -l <"$file")
    [ "$count" -gt 0 ] || { echo "$name: no runs"; return; }
    sort -n "$file" | awk -v name="$name" '{ v[NR] = $1 } END {
        printf "%s: %d runs, signal to exit median %.1f ms, worst %.1f ms\n", name, NR, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000 }'
}
report "$tmp/loading" "during start and loading"
report "$tmp/running" "while running"
echo "$((runs - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
