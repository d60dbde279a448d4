#!/usr/bin/env bash
# Runs the saver from the build tree: in a window when a display (X11 or
# Wayland) is there, otherwise renders one frame offscreen and prints the
# PNG's path.
set -euo pipefail
build=${1:-build}
shift || true
bin="$build/bin/kestrune"
if [ ! -x "$bin" ]; then
  echo "kestrune: $bin is missing; build first (make build)." >&2
  exit 1
fi
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" "$@"
fi
mkdir -p out
"$bin" --render out/kestrune.png "$@"
echo "No display: rendered $(pwd)/out/kestrune.png"
