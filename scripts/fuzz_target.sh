# Runs libFuzzer targets for the fuzz suites (sourced by scripts/test.d/*fuzz*.sh).
#
# A busy machine can stall any input for seconds, so a target's per-input time-out is far above what a real
# input takes (FUZZ_TIMEOUT, 60 s). An input that still times out is run once more, alone, once the
# suite's fuzzers have ended: only one that is slow on its own too (over FUZZ_SLOW_MS, 1000 ms) fails the
# run. Either way the input's path and its time alone are printed.
#
#   fuzz_start NAME BINARY LOG [libFuzzer arguments...]   starts a target in the background
#   fuzz_finish                                           waits for every started target, reports each one
#                                                         ("fuzz NAME: ..."), then the line
#                                                         "fuzz: N passed, N failed"; fails when any failed

FUZZ_TIMEOUT=${FUZZ_TIMEOUT:-60}
FUZZ_ALONE_TIMEOUT=${FUZZ_ALONE_TIMEOUT:-$FUZZ_TIMEOUT}
FUZZ_SLOW_MS=${FUZZ_SLOW_MS:-1000}
FUZZ_RSS_MB=${FUZZ_RSS_MB:-2048}
fuzz_names=()
fuzz_binaries=()
fuzz_logs=()
fuzz_pids=()

fuzz_start() {
  local name=$1 binary=$2 log=$3
  shift 3
  "$binary" -timeout="$FUZZ_TIMEOUT" -rss_limit_mb="$FUZZ_RSS_MB" "$@" > "$log" 2>&1 &
  fuzz_pids+=($!)
  fuzz_names+=("$name")
  fuzz_binaries+=("$binary")
  fuzz_logs+=("$log")
}

# The input a timed-out run saved ("Test unit written to PATH"); empty when there is none.
fuzz_timeout_input() {
  sed -n 's/.*Test unit written to \(.*\)$/\1/p' "$1" | tail -1
}

# Runs the input alone and prints its time in milliseconds (libFuzzer's own "Executed ... in N ms"); prints
# nothing when the run did not finish it.
fuzz_time_alone() {
  local binary=$1 input=$2 rerun_log=$3
  "$binary" -timeout="$FUZZ_ALONE_TIMEOUT" -rss_limit_mb="$FUZZ_RSS_MB" -runs=1 "$input" > "$rerun_log" 2>&1 || true
  sed -n 's/^Executed .* in \([0-9]*\) ms$/\1/p' "$rerun_log" | tail -1
}

fuzz_finish() {
  local passed=0 failed=0 i
  local statuses=()
  for i in "${!fuzz_pids[@]}"; do
    if wait "${fuzz_pids[$i]}"; then statuses+=(0); else statuses+=(1); fi
  done
  # Every fuzzer has ended: a timed-out input is now run alone.
  for i in "${!fuzz_pids[@]}"; do
    local name=${fuzz_names[$i]} log=${fuzz_logs[$i]}
    if [[ ${statuses[$i]} -eq 0 ]]; then
      passed=$((passed + 1))
      echo "fuzz $name: $(grep -E '^#[0-9]+.*DONE' "$log" | tail -1)"
      continue
    fi
    if grep -q 'SUMMARY: libFuzzer: timeout' "$log"; then
      local input ms
      input=$(fuzz_timeout_input "$log")
      if [[ -n "$input" && -f "$input" ]]; then
        ms=$(fuzz_time_alone "${fuzz_binaries[$i]}" "$input" "$log.alone")
        if [[ -n "$ms" && "$ms" -le "$FUZZ_SLOW_MS" ]]; then
          passed=$((passed + 1))
          echo "fuzz $name: an input ran past the ${FUZZ_TIMEOUT} s time-out under load but takes $ms ms alone" \
            "(not slow): $input"
          continue
        fi
        failed=$((failed + 1))
        if [[ -n "$ms" ]]; then
          echo "fuzz $name FAILED: an input is slow alone too ($ms ms, limit $FUZZ_SLOW_MS ms): $input"
        elif grep -q 'SUMMARY: libFuzzer: timeout' "$log.alone"; then
          echo "fuzz $name FAILED: an input is slow alone too (over ${FUZZ_ALONE_TIMEOUT} s, did not finish): $input"
        else
          echo "fuzz $name FAILED: an input that timed out under load fails alone: $input"
        fi
        tail -20 "$log.alone"
        continue
      fi
    fi
    failed=$((failed + 1))
    echo "fuzz $name FAILED:"
    tail -40 "$log"
  done
  echo "fuzz: $passed passed, $failed failed"
  fuzz_names=()
  fuzz_binaries=()
  fuzz_logs=()
  fuzz_pids=()
  [[ $failed -eq 0 ]]
}
