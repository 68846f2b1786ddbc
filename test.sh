#!/usr/bin/env bash
# Sets everything up, builds everything and runs every test (no display needed).
set -euo pipefail
cd "$(dirname "$0")"
scripts/bootstrap
build=${VANTOR_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build"
# Extra suites (fuzzing and the like) live in scripts/test.d, each run with the build folder.
for extra in scripts/test.d/*.sh; do
  [[ -e "$extra" ]] || continue
  echo "== $extra"
  bash "$extra" "$build"
done
cd "$build"
ctest --output-on-failure -j "$(nproc)"
