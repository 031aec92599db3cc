#!/usr/bin/env bash
# A fuzzing campaign: every fuzz target at once, for DURATION seconds on JOBS worker processes
# in all (at least one per target; the fast host-call target takes the rest), each target's
# workers sharing one corpus. Then a summary, per target, of executions, coverage and findings,
# written to build/fuzz-campaign/summary.txt and printed. Naming targets after JOBS runs only
# those (the first named takes the workers the others leave, unless host_calls is among them).
#
#   scripts/fuzz-campaign.sh DURATION JOBS [TARGET ...]   e.g. scripts/fuzz-campaign.sh 1800 8
#
# The corpus grows in build/fuzz-campaign/corpus/<target> from the committed seeds and is kept
# from one campaign to the next; findings land in build/fuzz-campaign/findings/ (turn each into
# fuzz/regressions/<target>/ once mended). Exit status 1 if any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ] || ! [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 DURATION JOBS [TARGET ...]  (seconds, worker processes, targets)" >&2
  exit 2
fi
duration=$1
jobs=$2
shift 2
source scripts/fuzz-targets.sh
if [ $# -gt 0 ]; then
  for target in "$@"; do
    if [ -z "${FUZZ_SEEDS[$target]+known}" ]; then
      echo "fuzz-campaign: no target '$target'; the targets: ${FUZZ_TARGETS[*]}" >&2
      exit 2
    fi
  done
  FUZZ_TARGETS=("$@")
fi
if [ "$jobs" -lt "${#FUZZ_TARGETS[@]}" ]; then
  echo "fuzz-campaign: JOBS must be at least ${#FUZZ_TARGETS[@]}, one per target" >&2
  exit 2
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${SPARVELUNE_JOBS:-$jobs}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
out=build/fuzz-campaign
rm -rf "$out/logs" "$out/findings"
mkdir -p "$out/logs" "$out/findings"

# Workers per target.
declare -A workers
left=$jobs
for target in "${FUZZ_TARGETS[@]}"; do
  workers[$target]=$((FUZZ_WEIGHT[$target] > 0 ? FUZZ_WEIGHT[$target] : 1))
  left=$((left - workers[$target]))
done
remainder=host_calls
[[ " ${FUZZ_TARGETS[*]} " == *" host_calls "* ]] || remainder=${FUZZ_TARGETS[0]}
workers[$remainder]=$((workers[$remainder] + left))

pids=()
index=0
for target in "${FUZZ_TARGETS[@]}"; do
  index=$((index + 1))
  binary=build/fuzz/fuzz/${target}_fuzzer
  mkdir -p "$out/corpus/$target"
  for ((w = 0; w < workers[$target]; ++w)); do
    # Each worker reads what the others add to the corpus (-reload) and runs with its own seed.
    "$binary" -max_total_time="$duration" $(fuzz_options "$target") -reload=1 \
      -print_final_stats=1 -seed=$((100 * index + w + 1)) \
      -artifact_prefix="$out/findings/$target-" "$out/corpus/$target" \
      "fuzz/corpus/${FUZZ_SEEDS[$target]}" >"$out/logs/$target.$w.log" 2>&1 &
    pids+=($!)
  done
done
echo "fuzz-campaign: ${#pids[@]} workers for $duration s"
for pid in "${pids[@]}"; do wait "$pid" || true; done

# Coverage of each corpus as a whole: one pass over it without fuzzing.
summary=$out/summary.txt
{
  echo "fuzz campaign: $duration s, $jobs workers, $(date -u '+%Y-%m-%d %H:%M UTC')"
  printf '%-12s %7s %14s %10s %8s %8s %8s %9s\n' target workers executions "exec/s" cov ft \
    corpus findings
} >"$summary"
total=0
hostCalls=0
found=0
for target in "${FUZZ_TARGETS[@]}"; do
  runs=0
  for log in "$out/logs/$target".*.log; do
    n=$(grep -Eo 'stat::number_of_executed_units: [0-9]+' "$log" | grep -Eo '[0-9]+$' || true)
    if [ -z "$n" ]; then  # a worker that stopped at a finding prints no final stats
      n=$(grep -Eo '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
    fi
    runs=$((runs + ${n:-0}))
  done
  coverage=$(build/fuzz/fuzz/${target}_fuzzer -runs=0 $(fuzz_options "$target") \
    "$out/corpus/$target" 2>&1 | grep -E 'INITED|DONE' | tail -1 || true)
  cov=$(grep -Eo 'cov: [0-9]+' <<<"$coverage" | grep -Eo '[0-9]+' || echo 0)
  ft=$(grep -Eo 'ft: [0-9]+' <<<"$coverage" | grep -Eo '[0-9]+' || echo 0)
  corpus=$(find "$out/corpus/$target" -type f | wc -l)
  findings=$(find "$out/findings" -name "$target-*" -type f | wc -l)
  printf '%-12s %7d %14d %10d %8d %8d %8d %9d\n' "$target" "${workers[$target]}" "$runs" \
    $((runs / (duration > 0 ? duration : 1))) "$cov" "$ft" "$corpus" "$findings" >>"$summary"
  total=$((total + runs))
  [[ $target == host_calls || $target == long_grains ]] && hostCalls=$((hostCalls + runs))
  found=$((found + findings))
done
{
  echo "executions in all: $total, of them host calls: $hostCalls; findings: $found"
  if [ "$found" -gt 0 ]; then
    echo "findings (first line of each report):"
    for target in "${FUZZ_TARGETS[@]}"; do
      for log in "$out/logs/$target".*.log; do
        grep -m1 -E '^(==[0-9]+==ERROR|invariant broken|SUMMARY)' "$log" | sed "s|^|  $target: |" || true
      done
    done
    ls "$out/findings" | sed 's/^/  /'
  fi
} >>"$summary"
cat "$summary"
[ "$found" -eq 0 ]
