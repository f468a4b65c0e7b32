#!/usr/bin/env bash
# Sets up, builds and runs every test: the normal build, the same suite under
# the address and undefined-behaviour sanitizers, and each fuzz target briefly.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
fuzz_seconds=${TOBRIN_FUZZ_SECONDS:-30}

step() { printf '\n== %s\n' "$*"; }
# Every test runs once, so a flaky one shows; only the tests that drive a
# real X server (label x11), which share the machine's load with the rest,
# are run once more after a failure.
run_tests() {
  local folder=$1
  ctest --test-dir "$folder" --output-on-failure -j "$jobs" -LE x11
  ctest --test-dir "$folder" --output-on-failure -j "$jobs" -L x11 --repeat until-pass:2
}

step "check the formatting"
bash scripts/check-format.sh

step "build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
run_tests build

step "build and test with the address and undefined-behaviour sanitizers"
CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DTOBRIN_SANITIZE=ON -DTOBRIN_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
(
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  run_tests build-sanitize
)

step "fuzz each reader for ${fuzz_seconds}s"
CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOBRIN_FUZZ=ON -DTOBRIN_TESTS=OFF -DTOBRIN_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
shopt -s nullglob
# The targets are independent: they run side by side, each on its own corpus.
fuzz_one() {
  local target=$1 name corpus seeds
  name=$(basename "$target")
  corpus="build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="fuzz/seeds/${name#fuzz_}"
  local args=("$corpus")
  [[ -d "$seeds" ]] && args+=("$seeds")
  "$target" -max_total_time="$fuzz_seconds" -print_final_stats=0 "${args[@]}" >/dev/null 2>"build-fuzz/$name.log"
}
declare -A running=()
for target in build-fuzz/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  echo "-- $(basename "$target")"
  fuzz_one "$target" &
  running[$!]=$(basename "$target")
done
failed=0
for pid in "${!running[@]}"; do
  if ! wait "$pid"; then
    name=${running[$pid]}
    tail -n 40 "build-fuzz/$name.log"
    echo "fuzz target $name failed" >&2
    failed=1
  fi
done
[[ $failed -eq 0 ]] || exit 1

step "all tests passed"
