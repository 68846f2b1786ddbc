#!/usr/bin/env bash
# Checks scripts/fuzz_target.sh with the sleeping target of tools/fuzz (its path the first argument): an
# input that is slow on its own fails the run and is named with its time alone, one that hangs alone too
# fails, one that a busy machine held up only once passes, and a target that does not sleep passes. A
# one-second time-out stands in for the real one, so each case takes seconds.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sleeper=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case name | sleep (ms) | sleeps only once | time-out alone (s) | expected status | text the output must hold
cases=(
  "slow|3000|no|30|1|FAILED: an input is slow alone too (3"
  "hang|3000|no|1|1|FAILED: an input is slow alone too (over 1 s, did not finish): $work/hang/timeout-"
  "delayed|3000|yes|30|0|ms alone (not slow): $work/delayed/timeout-"
  "quiet|0|no|30|0|fuzz quiet: #"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name sleep once alone expected holds <<< "$row"
  mkdir -p "$work/$name/seeds" "$work/$name/corpus"
  printf 'SLOW input' > "$work/$name/seeds/seed"
  marker="$work/$name/marker"
  if [[ $once == yes ]]; then touch "$marker"; else marker=""; fi
  output=$(
    FUZZ_TIMEOUT=1 FUZZ_ALONE_TIMEOUT=$alone
    export FUZZ_SLEEP_MS=$sleep
    if [[ -n "$marker" ]]; then export FUZZ_SLEEP_ONCE=$marker; else unset FUZZ_SLEEP_ONCE; fi
    # shellcheck source=scripts/fuzz_target.sh
    source "$here/fuzz_target.sh"
    fuzz_start "$name" "$sleeper" "$work/$name/log" -max_total_time=3 -artifact_prefix="$work/$name/" \
      "$work/$name/corpus" "$work/$name/seeds"
    fuzz_finish
  )
  status=$?
  if [[ $status -ne $expected || "$output" != *"$holds"* ]]; then
    failures=$((failures + 1))
    echo "fuzz script check $name FAILED: status $status (expected $expected), output lacks \"$holds\":"
    echo "$output"
    tail -20 "$work/$name/log"
  fi
done
if [[ $failures -eq 0 ]]; then
  echo "fuzz script check: ${#cases[@]} cases passed (a slow input fails the run, a load-delayed one does not)"
fi
[[ $failures -eq 0 ]]
