#!/usr/bin/env bash
# Sets everything up, builds everything and runs every test (no display needed).
set -euo pipefail
cd "$(dirname "$0")"
scripts/bootstrap
build=${VANTOR_TEST_BUILD:-build-test}
# Optimised as a release is, without debug info: the tests run the code the game runs, and the build
# (most of this script's time) is shorter.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG" > /dev/null
cmake --build "$build"
# Extra suites (fuzzing and the like) live in scripts/test.d, each run with the build folder. They run
# side by side with the unit tests; each one's output is kept in <build>/extras and shown when it ends, and
# the unit tests' report comes last.
mkdir -p "$build/extras"
names=()
pids=()
for extra in scripts/test.d/*.sh; do
  [[ -e "$extra" ]] || continue
  name=$(basename "$extra" .sh)
  bash "$extra" "$build" > "$build/extras/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done
status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)") > "$build/extras/ctest.log" 2>&1 &
ctest_pid=$!
for i in "${!names[@]}"; do
  echo "== ${names[$i]}"
  wait "${pids[$i]}" || status=1
  cat "$build/extras/${names[$i]}.log"
done
echo "== unit tests"
wait "$ctest_pid" || status=1
cat "$build/extras/ctest.log"
exit $status
