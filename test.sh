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
# The suites that run a client each take its gigabytes (RESOURCE_GROUPS memory_gb, see vantor_test): the
# spec offers what the machine has free now, less a share for the rest of the run (the other suites, the
# extra suites' builds and fuzzers), and never less than one client's.
free_gb=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo)
memory_slots=$((free_gb - 6))
((memory_slots >= 3)) || memory_slots=3
printf '{"version": {"major": 1, "minor": 0}, "local": [{"memory_gb": [{"id": "0", "slots": %d}]}]}\n' "$memory_slots" \
  > "$build/extras/resources.json"
spec=$(realpath "$build/extras/resources.json")
echo "test.sh: ${free_gb} GB free; the suites that run clients share ${memory_slots} GB"
# From here on, what the suites hold: sampled until the end and printed last.
python3 scripts/peak_memory $$ "$build/extras/memory.txt" &
memory_pid=$!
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
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --resource-spec-file "$spec") \
  > "$build/extras/ctest.log" 2>&1 &
ctest_pid=$!
for i in "${!names[@]}"; do
  echo "== ${names[$i]}"
  wait "${pids[$i]}" || status=1
  cat "$build/extras/${names[$i]}.log"
done
echo "== unit tests"
wait "$ctest_pid" || status=1
kill "$memory_pid" 2> /dev/null || true
wait "$memory_pid" 2> /dev/null || true
echo "== the suites' $(cat "$build/extras/memory.txt" 2> /dev/null || echo "peak memory: not measured")"
cat "$build/extras/ctest.log"
exit $status
