#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt (or the list
# given) that are not yet installed. Does nothing (and asks for no
# privileges) when all are present. When another apt or dpkg holds the
# package system's lock (a second build, unattended upgrades), it says so and
# waits for it, up to KESTRUNE_APT_LOCK_WAIT seconds (default 600).
#   install-deps.sh [PACKAGES-FILE]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=${1:-$here/packages.txt}
wait_limit=${KESTRUNE_APT_LOCK_WAIT:-600}
mapfile -t wanted < <(grep -v '^\s*#' "$list" | awk 'NF {print $1}')
missing=()
for p in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive

# apt-get with its arguments, again every 2 s while a lock it needs is held by
# another process, until the time limit. apt takes its locks at once or fails
# with "Could not get lock FILE. It is held by process N (NAME)"; its output
# is shown once it ran.
apt_get() {
  local start=$SECONDS said="" out status held
  while :; do
    status=0
    out=$(LC_ALL=C $sudo apt-get "$@" 2>&1) || status=$?
    held=$(grep -o 'Could not get lock .*\|Unable to acquire the dpkg frontend lock.*\|Unable to lock directory .*' <<<"$out" | head -1 || true)
    if [ "$status" -eq 0 ] || [ -z "$held" ]; then
      [ -z "$out" ] || printf '%s\n' "$out"
      return "$status"
    fi
    if [ $((SECONDS - start)) -ge "$wait_limit" ]; then
      echo "install-deps: gave up after $wait_limit s waiting for the package lock: $held" >&2
      return "$status"
    fi
    if [ -z "$said" ]; then
      echo "install-deps: another apt or dpkg holds the package lock; waiting up to $wait_limit s (${held%.})"
      said=yes
    fi
    sleep 2
  done
}
apt_get update -qq
apt_get install -y -qq --no-install-recommends "${missing[@]}"
