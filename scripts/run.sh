#!/usr/bin/env bash
# Sets up, builds and runs Tobrin on the bundled sample stream, or on the
# TNEF file named as the first argument.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
file="${1:-$top/packaging/sample/sample.tnef}"
bash "$top/scripts/setup.sh"
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target tobrin-cli -j "$(nproc)" >/dev/null
exec "$top/build/app/tobrin-cli" list "$file"
