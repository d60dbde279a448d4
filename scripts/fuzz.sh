#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build (see `make fuzz`).
#   scripts/fuzz.sh BUILD SECONDS [TARGET...]   fuzz each target for SECONDS
#   scripts/fuzz.sh --replay BUILD [TARGET...]  run every seed once
# Without TARGETs, every target the build lists (fuzz_pack, fuzz_png, ...).
# Targets run side by side, FUZZ_JOBS at a time (default: the cores we may
# use). For target fuzz_NAME, seeds come from BUILD/corpus/NAME (made at
# build time) and tests/fuzz/seeds/NAME (hand-made and earlier findings), the
# dictionary from tests/fuzz/dict/NAME.dict; new inputs go to BUILD/work/NAME,
# findings to BUILD/findings/NAME/ and the output to BUILD/logs/NAME.log.
# tests/fuzz/seeds/replay/NAME holds findings too large to seed the fuzzing
# (libFuzzer would make inputs as large as its largest seed): they are only
# replayed.
# FUZZ_FLAGS adds libFuzzer flags to every fuzzing run (e.g. -seed=1).
# FUZZ_RUNS=N runs N inputs per target instead of SECONDS: with a fixed
# seed the run is the same on every machine, however fast (what CI does).
# Prints one line per target and exits non-zero when any target found
# something new in this run.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
replay=0
if [ "${1:-}" = "--replay" ]; then replay=1; shift; fi
build=$(cd "${1:?usage: fuzz.sh [--replay] BUILD [SECONDS] [TARGET...]}" && pwd); shift
seconds=0
if [ $replay = 0 ]; then seconds=${1:?seconds}; shift; fi
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(grep . "$build/fuzz-targets.txt")
jobs=${FUZZ_JOBS:-$(nproc)}
limits=(-rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=2)

run_one() {
  local t=$1 name=${1#fuzz_}
  local bin="$build/bin/$t" log="$build/logs/$name.log" findings="$build/findings/$name" work="$build/work/$name"
  local seeds=() d
  for d in "$build/corpus/$name" "$here/tests/fuzz/seeds/$name"; do [ -d "$d" ] && seeds+=("$d"); done
  mkdir -p "$build/logs" "$findings" "$work"
  if [ $replay = 1 ]; then
    local files=()
    [ -d "$here/tests/fuzz/seeds/replay/$name" ] && seeds+=("$here/tests/fuzz/seeds/replay/$name")
    [ ${#seeds[@]} -gt 0 ] && mapfile -t files < <(find "${seeds[@]}" -type f | sort)
    if [ ${#files[@]} -eq 0 ]; then echo "$t: no seeds"; return 0; fi
    if "$bin" "${limits[@]}" "${files[@]}" >"$log" 2>&1; then
      echo "$t: replayed ${#files[@]} seeds"
    else
      echo "$t: FAILED on a seed, see $log"; return 1
    fi
    return 0
  fi
  local dict=()
  [ -f "$here/tests/fuzz/dict/$name.dict" ] && dict=(-dict="$here/tests/fuzz/dict/$name.dict")
  local budget=(-max_total_time="$seconds")
  [ -n "${FUZZ_RUNS:-}" ] && budget=(-runs="$FUZZ_RUNS")
  local before
  before=$(find "$findings" -type f | wc -l)
  # shellcheck disable=SC2086
  "$bin" "${limits[@]}" "${dict[@]}" ${FUZZ_FLAGS:-} "${budget[@]}" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$work" "${seeds[@]}" >"$log" 2>&1
  local rc=$?
  local execs cov
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -aE '^#[0-9]+.*(cov|ft):' "$log" | tail -1 | grep -oE '(cov|ft|corp): [0-9/a-zA-Z]+' | tr '\n' ' ')
  local found
  found=$(( $(find "$findings" -type f | wc -l) - before ))
  printf '%s: %s execs, %sfindings %s\n' "$t" "${execs:-?}" "$cov" "$found"
  [ $rc = 0 ] && [ "$found" = 0 ]
}
export -f run_one
export build here replay seconds
export limits_str="${limits[*]}"

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'limits=($limits_str); run_one "$@"' _ {} || status=1
exit $status
