#!/usr/bin/env bash
# Fuzzes the wire readers: builds the libFuzzer targets of tools/fuzz with clang (address and undefined
# behaviour sanitizers) in <build>/fuzz and runs each on a seed corpus of valid messages, side by side,
# for VANTOR_FUZZ_SECONDS (30) seconds. Any crash, leak, sanitizer report, broken property or input that is
# slow on its own fails (scripts/fuzz_target.sh).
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

# The fuzz script's own check: a slow input fails a run, a load-delayed one does not.
check=0
bash "$root/scripts/fuzz_target_test.sh" "$out/fuzz_sleep" || check=1

source "$root/scripts/fuzz_target.sh"
for target in "${targets[@]}"; do
  mkdir -p "$out/corpus/$target"
  fuzz_start "$target" "$out/fuzz_$target" "$out/$target.log" -max_total_time="$seconds" -max_len=16384 \
    -artifact_prefix="$out/crash-$target-" "$out/corpus/$target" "$out/seeds/$target"
done
fuzz_finish && [[ $check -eq 0 ]]
