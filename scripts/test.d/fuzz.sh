#!/usr/bin/env bash
# Fuzzes the wire readers: builds the libFuzzer targets of tools/fuzz with clang (address and undefined
# behaviour sanitizers) in <build>/fuzz and runs each on a seed corpus of valid messages, side by side,
# for VANTOR_FUZZ_SECONDS (30) seconds. Any crash, leak, sanitizer report or broken property fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-test}
[[ "$build" == /* ]] || build="$root/$build"
out="$build/fuzz"
seconds=${VANTOR_FUZZ_SECONDS:-30}
targets=(game_message room_message lobby json matchmaker)

cmake -S "$root/tools/fuzz" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$out" -j 8 > "$out/build.log" 2>&1 || { tail -40 "$out/build.log"; exit 1; }

rm -rf "$out/seeds"
"$out/make_seeds" "$out/seeds"

pids=()
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target"
  "$out/fuzz_$target" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/crash-$target-" "$out/corpus/$target" "$out/seeds/$target" \
    > "$out/$target.log" 2>&1 &
  pids+=($!)
done

passed=0
failed=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    passed=$((passed + 1))
    echo "fuzz ${targets[$i]}: $(grep -E '^#[0-9]+.*DONE' "$out/${targets[$i]}.log" | tail -1)"
  else
    failed=$((failed + 1))
    echo "fuzz ${targets[$i]} FAILED:"
    tail -40 "$out/${targets[$i]}.log"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[[ $failed -eq 0 ]]
