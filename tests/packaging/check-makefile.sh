#!/usr/bin/env bash
# The front door's Makefile, as a user calls it: `make deb` builds in the
# Release tree only the pack the packages take (no tests, no program), and
# in its own tree only what the packages hold; and the sub-makes that
# `cmake --build` starts print no "Entering/Leaving directory" lines.
#   check-makefile.sh SOURCE-FOLDER
set -euo pipefail
cd "${1:?usage: check-makefile.sh SOURCE-FOLDER}"
unset MAKEFLAGS MAKELEVEL MFLAGS
fail=0

# What `make deb` would run (nothing is run: -n).
builds=$(make -n deb BUILD=release DEB_BUILD=package | grep 'cmake --build' || true)
expected="cmake --build release -j [0-9]* --target kestrune_media_pack
cmake --build package -j [0-9]* --target kestrune kestrune_sheet kestrune_man kestrune_changelog kestrune_media_pack"
if ! grep -qx "$(head -1 <<<"$expected")" <<<"$(sed -n 1p <<<"$builds")" ||
   ! grep -qx "$(tail -1 <<<"$expected")" <<<"$(sed -n 2p <<<"$builds")" || [ "$(wc -l <<<"$builds")" -ne 2 ]; then
    echo "check-makefile: make deb builds more than the packages hold:" >&2
    echo "$builds" >&2
    fail=1
fi
# `make run` builds named targets only.
if make -n run | grep 'cmake --build' | grep -qv -- '--target'; then
    echo "check-makefile: make run builds a whole tree" >&2
    fail=1
fi

# A sub-make in another folder, started from a recipe as `cmake --build`
# starts its own: it prints only what its recipe prints.
out=$(make --eval 'quiet-probe: ; @$(MAKE) -C / -f /dev/null --eval "x: ; @echo ran" x' quiet-probe 2>&1)
if [ "$out" != "ran" ]; then
    echo "check-makefile: sub-makes print more than their output:" >&2
    echo "$out" >&2
    fail=1
fi
[ "$fail" -eq 0 ] && echo "check-makefile: make deb and make run build only what they need, quietly"
exit "$fail"
