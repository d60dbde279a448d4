#!/usr/bin/env bash
# scripts/install-deps.sh while another process holds the package system's
# lock: it says what it waits for, waits, and goes on once the lock is free;
# held past its time limit, it gives up with a line that says so. apt runs
# for real, on a package system of its own in a temporary folder (APT_CONFIG:
# no sources, none of the machine's configuration or hooks, its own lists and
# dpkg state), asked for a package that does
# not exist, so it installs nothing. Root only (apt-get as root; otherwise the
# script would call sudo).
#   check-install-deps.sh SOURCE-FOLDER
set -euo pipefail
source_dir=${1:?usage: check-install-deps.sh SOURCE-FOLDER}
if [ "$(id -u)" -ne 0 ]; then
  echo "check-install-deps: skipped (needs root)"
  exit 77
fi
tmp=$(mktemp -d)
holder=""
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$tmp"' EXIT
mkdir -p "$tmp"/state/lists/partial "$tmp"/cache/archives/partial "$tmp"/dpkg "$tmp"/parts "$tmp"/log
touch "$tmp"/dpkg/status
cat >"$tmp/apt.conf" <<CONF
Dir::State "$tmp/state";
Dir::State::status "$tmp/dpkg/status";
Dir::Cache "$tmp/cache";
Dir::Etc::sourcelist "/dev/null";
Dir::Etc::sourceparts "$tmp/parts";
Dir::Etc::parts "$tmp/parts";
Dir::Log "$tmp/log";
CONF
export APT_CONFIG=$tmp/apt.conf
echo "kestrune-no-such-package" >"$tmp/packages.txt"

# Holds FILE with the kind of lock apt and dpkg take (fcntl, whole file) for
# SECONDS; prints "held" once it holds it.
hold() {
  perl -e 'use Fcntl; open(my $f, ">>", $ARGV[0]) or die;
           my $lock = pack("s s x4 q q i x4", F_WRLCK, 0, 0, 0, 0);
           fcntl($f, F_SETLK, $lock) or die "lock: $!";
           $| = 1; print "held\n"; sleep $ARGV[1];' "$1" "$2" >"$tmp/held" &
  holder=$!
  for _ in $(seq 50); do [ -s "$tmp/held" ] && return 0; sleep 0.1; done
  echo "check-install-deps: could not take $1" >&2
  exit 1
}
fail=0

# The lists' lock held for 3 s: the script waits, then apt runs (and fails
# on the unknown package, not on the lock).
hold "$tmp/state/lists/lock" 3
start=$SECONDS
out=$(KESTRUNE_APT_LOCK_WAIT=30 bash "$source_dir/scripts/install-deps.sh" "$tmp/packages.txt" 2>&1) || true
took=$((SECONDS - start))
wait "$holder" 2>/dev/null || true
holder=""
grep -q "waiting up to 30 s (Could not get lock $tmp/state/lists/lock" <<<"$out" ||
  { echo "check-install-deps: no line saying what it waits for:" >&2; echo "$out" >&2; fail=1; }
grep -q "Unable to locate package kestrune-no-such-package" <<<"$out" ||
  { echo "check-install-deps: apt did not run after the wait:" >&2; echo "$out" >&2; fail=1; }
[ "$took" -ge 2 ] || { echo "check-install-deps: did not wait ($took s)" >&2; fail=1; }

# dpkg's lock held past the limit: it gives up, saying so.
hold "$tmp/dpkg/lock-frontend" 30
status=0
out=$(KESTRUNE_APT_LOCK_WAIT=2 bash "$source_dir/scripts/install-deps.sh" "$tmp/packages.txt" 2>&1) || status=$?
kill "$holder" 2>/dev/null || true
holder=""
[ "$status" -ne 0 ] && grep -q "gave up after 2 s waiting for the package lock" <<<"$out" ||
  { echo "check-install-deps: did not give up after its limit (status $status):" >&2; echo "$out" >&2; fail=1; }

[ "$fail" -eq 0 ] && echo "check-install-deps: waits for a held lock, says so, and gives up after its limit"
exit "$fail"
