#!/usr/bin/env bash
# The Debian packages' life cycle on a real Debian system with XScreenSaver:
# a fresh install, remove and purge; an upgrade from version 0.1.0 (whose
# maintainer scripts repointed XScreenSaver's programs link), which must put
# that link back; XScreenSaver's GL hacks removed and installed again, and
# XScreenSaver reinstalled, with the packages installed. Throughout, every
# file of XScreenSaver's packages stays as they installed it, and the saver
# runs (an offscreen frame) whatever XScreenSaver's packages do.
#
#   test-deb.sh DEB-FOLDER ROOT
#
# ROOT is a folder that becomes a Debian chroot (debootstrap, with
# XScreenSaver installed in it; the first run makes a base copy beside it,
# ROOT.base, and every run starts from a fresh copy of that), or "/" for the
# machine itself: only for a disposable machine (CI), and only with
# KESTRUNE_DEB_TEST_IN_PLACE=yes, since it installs and removes XScreenSaver's
# packages there.
set -euo pipefail
debs=$(cd "${1:?usage: test-deb.sh DEB-FOLDER ROOT}" && pwd)
root=${2:?usage: test-deb.sh DEB-FOLDER ROOT}
here=$(cd "$(dirname "$0")/.." && pwd)
suite=bookworm
mirror=http://deb.debian.org/debian
[ "$(id -u)" -eq 0 ] || { echo "test-deb: needs root (dpkg, chroot)" >&2; exit 1; }

program=$(ls "$debs"/kestrune_*.deb)
data=$(ls "$debs"/kestrune-data_*_all.deb)

if [ "$root" = / ]; then
    [ "${KESTRUNE_DEB_TEST_IN_PLACE:-}" = yes ] || {
        echo "test-deb: ROOT / changes this machine's XScreenSaver packages; set KESTRUNE_DEB_TEST_IN_PLACE=yes on a disposable machine" >&2
        exit 1
    }
    run() { env DEBIAN_FRONTEND=noninteractive "$@"; }
    # XScreenSaver's packages are installed again from the archive.
    apt-get update -qq
    work=$(mktemp -d /tmp/kestrune-deb-test.XXXXXX)
    inside=$work
    trap 'rm -rf "$work"' EXIT
else
    mkdir -p "$(dirname "$root")"
    root=$(cd "$(dirname "$root")" && pwd)/$(basename "$root")
    base=$root.base
    # Only folders this script made are ever removed.
    for dir in "$root" "$base"; do
        if [ "$dir" = / ] || { [ -e "$dir" ] && [ ! -e "$dir/.kestrune-chroot" ]; }; then
            echo "test-deb: $dir exists and is not a chroot this script made" >&2
            exit 1
        fi
    done
    in_chroot() {  # folder, command...
        local dir=$1
        shift
        chroot "$dir" env DEBIAN_FRONTEND=noninteractive PATH=/usr/sbin:/usr/bin:/sbin:/bin "$@"
    }
    if [ ! -e "$base/.kestrune-base-ready" ]; then
        rm -rf "$base"
        mkdir -p "$base"
        touch "$base/.kestrune-chroot"
        echo "test-deb: making a $suite chroot with XScreenSaver in $base"
        debootstrap --variant=minbase "$suite" "$base" "$mirror" >"$base.log" 2>&1 ||
            { tail -20 "$base.log" >&2; exit 1; }
        printf 'deb %s %s main\ndeb %s %s-updates main\ndeb http://deb.debian.org/debian-security %s-security main\n' \
            "$mirror" "$suite" "$mirror" "$suite" "$suite" >"$base/etc/apt/sources.list"
        # No services start inside the chroot.
        printf '#!/bin/sh\nexit 101\n' >"$base/usr/sbin/policy-rc.d"
        chmod 755 "$base/usr/sbin/policy-rc.d"
        cp /etc/resolv.conf "$base/etc/resolv.conf"
        mount -t proc proc "$base/proc"
        { in_chroot "$base" apt-get update -qq && in_chroot "$base" apt-get install -y -qq xscreensaver xscreensaver-gl &&
            in_chroot "$base" apt-get clean; } >>"$base.log" 2>&1 || { umount "$base/proc"; tail -20 "$base.log" >&2; exit 1; }
        umount "$base/proc"
        touch "$base/.kestrune-base-ready"
    fi
    # (A run that was killed may have left its /proc mounted.)
    umount "$root/proc" 2>/dev/null || true
    rm -rf "$root"
    cp -a "$base" "$root"
    mount -t proc proc "$root/proc"
    trap 'umount "$root/proc" 2>/dev/null || true' EXIT
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    run() { in_chroot "$root" "$@"; }
    work=$root/tmp/kestrune-deb-test
    inside=/tmp/kestrune-deb-test
    mkdir -p "$work"
fi

# The packages and the 0.1.0 stand-in where dpkg inside can reach them.
cp "$program" "$data" "$work/"
program_in=$inside/$(basename "$program")
data_in=$inside/$(basename "$data")
old_tree=$(mktemp -d /tmp/kestrune-old.XXXXXX)
cp -a "$here/tests/packaging/kestrune-0.1.0/." "$old_tree/"
dpkg-deb --root-owner-group --build "$old_tree" "$work/kestrune_0.1.0_all.deb" >/dev/null
rm -rf "$old_tree"
old_in=$inside/kestrune_0.1.0_all.deb

fail=0
step() { echo "test-deb: $*"; }
# A step's output is shown only when it fails.
check() {  # description, command...
    local what=$1 out
    shift
    if ! out=$("$@" 2>&1); then
        printf '%s\n' "$out" >&2
        echo "test-deb: FAILED: $what" >&2
        fail=1
    fi
}
apt() { run apt-get -o Dpkg::Use-Pty=0 -y -qq "$@"; }
link() { run readlink /etc/X11/app-defaults/XScreenSaver || echo "(none)"; }
link_is() { [ "$(link)" = "$1" ] || { echo "test-deb: the link points at $(link), not $1" >&2; return 1; }; }
# XScreenSaver's packages as they installed them (dpkg's own checksums).
screensaver_intact() {
    local out packages=xscreensaver
    for p in xscreensaver-data xscreensaver-gl; do
        run dpkg-query -W -f '${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii' && packages="$packages $p"
    done
    out=$(run dpkg --verify $packages 2>&1) || true
    [ -z "$out" ] || { echo "$out" >&2; return 1; }
}
no_leftovers() {
    local found
    found=$(run find /etc /usr/bin /usr/lib /usr/libexec /usr/share /var/lib/dpkg/info -name '*kestrune*' 2>/dev/null || true)
    [ -z "$found" ] || { echo "test-deb: left behind: $found" >&2; return 1; }
}
installed() { [ "$(run dpkg-query -W -f '${db:Status-Abbrev}' "$1" 2>/dev/null)" = "ii " ]; }
# The installed saver works: its version, an offscreen frame from the
# installed pack, and --register for a user.
saver_runs() {
    run rm -rf /tmp/kestrune-home && run mkdir -p /tmp/kestrune-home &&
        run env HOME=/tmp/kestrune-home kestrune --version | grep -q '^kestrune ' &&
        run env HOME=/tmp/kestrune-home kestrune --render /tmp/kestrune-home/frame.png --size 64x36 &&
        run test -s /tmp/kestrune-home/frame.png &&
        run env HOME=/tmp/kestrune-home kestrune --register >/dev/null &&
        run grep -q 'kestrune --root' /tmp/kestrune-home/.xscreensaver &&
        run dpkg --verify kestrune kestrune-data
}

start_link=$(link)
step "XScreenSaver's programs link points at $start_link"
check "XScreenSaver is intact before" screensaver_intact

step "fresh install"
check "install" apt install "$program_in" "$data_in"
check "the link is untouched" link_is "$start_link"
check "XScreenSaver is intact" screensaver_intact
check "the saver runs" saver_runs
step "remove and purge"
check "remove" apt remove kestrune kestrune-data
check "nothing of ours is left after remove" no_leftovers
check "purge" run dpkg --purge kestrune kestrune-data
check "nothing of ours is left after purge" no_leftovers
check "XScreenSaver is intact" screensaver_intact

step "upgrade from 0.1.0"
check "install 0.1.0" run dpkg -i "$old_in"
check "0.1.0 repointed the link, as it did" link_is XScreenSaver-kestrune
check "upgrade" apt install "$program_in" "$data_in"
check "the upgrade points the link back" link_is "$start_link"
check "no copy of XScreenSaver's list is left" run sh -c '! ls /etc/X11/app-defaults | grep -q kestrune'
check "XScreenSaver is intact" screensaver_intact
check "the saver runs" saver_runs

step "XScreenSaver's GL hacks removed, with the packages installed"
check "remove xscreensaver-gl" apt remove xscreensaver-gl
check "XScreenSaver points its link at its list without GL" link_is XScreenSaver-nogl
check "kestrune is still installed" installed kestrune
check "XScreenSaver is intact" screensaver_intact
check "the saver runs" saver_runs
step "XScreenSaver's GL hacks installed again, XScreenSaver reinstalled"
check "install xscreensaver-gl" apt install xscreensaver-gl
check "reinstall xscreensaver" apt install --reinstall xscreensaver xscreensaver-data
check "the link is XScreenSaver's again" link_is XScreenSaver-gl
check "XScreenSaver is intact" screensaver_intact
check "the saver runs" saver_runs

step "remove and purge after the upgrade"
check "purge" run dpkg --purge kestrune kestrune-data
check "nothing of ours is left" no_leftovers
check "the link is XScreenSaver's" link_is XScreenSaver-gl
check "XScreenSaver is intact" screensaver_intact
run rm -rf /tmp/kestrune-home

if [ "$fail" -eq 0 ]; then
    echo "test-deb: install, upgrade from 0.1.0, XScreenSaver removed and reinstalled, remove and purge: all passed"
fi
exit "$fail"
