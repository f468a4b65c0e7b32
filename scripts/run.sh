#!/usr/bin/env bash
# Sets up, builds and runs Tobrin on the bundled sample stream, or on the
# TNEF file named as the first argument. Without a display (no DISPLAY or
# WAYLAND_DISPLAY) it lists the stream with tobrin-cli instead.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
file="${1:-$top/packaging/sample/sample.tnef}"
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target tobrin tobrin-cli -j "$(nproc)" >/dev/null
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display to open a window on; listing $file with tobrin-cli" >&2
  exec "$top/build/app/tobrin-cli" list "$file"
fi
exec "$top/build/app/tobrin" "$file"
