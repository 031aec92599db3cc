#!/usr/bin/env bash
# A fuzzing campaign: every fuzz target for DURATION seconds on JOBS worker processes in all,
# each target's workers sharing one corpus. With at least one worker per target, all targets
# run at once (the fast host-call target takes the workers the others leave); with fewer,
# the targets take turns: JOBS of them at a time, one worker each, every turn an equal share
# of DURATION. Then a summary, per target, of executions, coverage and findings, written to
# build/fuzz-campaign/summary.txt and printed. Naming targets after JOBS runs only those (the
# first named takes the workers the others leave, unless host_calls is among them). Every
# input has libFuzzer's time limit (scripts/fuzz-targets.sh), and every worker a limit of its
# own a little past its share, in case a hang keeps libFuzzer from noticing.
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
if [ "$jobs" -lt 1 ]; then
  echo "fuzz-campaign: JOBS must be at least 1" >&2
  exit 2
fi
cmake --preset fuzz >/dev/null
fuzzers=()
for target in "${FUZZ_TARGETS[@]}"; do fuzzers+=("${target}_fuzzer"); done
cmake --build --preset fuzz -j "${SPARVELUNE_JOBS:-$jobs}" --target "${fuzzers[@]}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
out=build/fuzz-campaign
rm -rf "$out/logs" "$out/findings"
mkdir -p "$out/logs" "$out/findings"

# Workers per target and the turns: each turn a list of targets run together.
declare -A workers seconds
turns=()
if [ "$jobs" -ge "${#FUZZ_TARGETS[@]}" ]; then
  left=$jobs
  for target in "${FUZZ_TARGETS[@]}"; do
    workers[$target]=$((FUZZ_WEIGHT[$target] > 0 ? FUZZ_WEIGHT[$target] : 1))
    left=$((left - workers[$target]))
  done
  remainder=host_calls
  [[ " ${FUZZ_TARGETS[*]} " == *" host_calls "* ]] || remainder=${FUZZ_TARGETS[0]}
  workers[$remainder]=$((workers[$remainder] + left))
  turns=("${FUZZ_TARGETS[*]}")
else
  for ((first = 0; first < ${#FUZZ_TARGETS[@]}; first += jobs)); do
    turns+=("${FUZZ_TARGETS[*]:first:jobs}")
  done
  for target in "${FUZZ_TARGETS[@]}"; do workers[$target]=1; done
fi
share=$((duration / ${#turns[@]}))
for target in "${FUZZ_TARGETS[@]}"; do seconds[$target]=$share; done

declare -A number
index=0
for target in "${FUZZ_TARGETS[@]}"; do
  index=$((index + 1))
  number[$target]=$index
done
echo "fuzz-campaign: ${#turns[@]} turn(s) of $share s on $jobs worker(s)"
for turn in "${turns[@]}"; do
  pids=()
  names=()
  for target in $turn; do
    binary=build/fuzz/fuzz/${target}_fuzzer
    mkdir -p "$out/corpus/$target"
    for ((w = 0; w < workers[$target]; ++w)); do
      # Each worker reads what the others add to the corpus (-reload) and runs with its own
      # seed.
      timeout -k 30 $((share + 300)) "$binary" -max_total_time="$share" $(fuzz_options "$target") \
        -reload=1 -print_final_stats=1 -seed=$((100 * number[$target] + w + 1)) \
        -artifact_prefix="$out/findings/$target-" "$out/corpus/$target" \
        "fuzz/corpus/${FUZZ_SEEDS[$target]}" >"$out/logs/$target.$w.log" 2>&1 &
      pids+=($!)
      names+=("$target.$w")
    done
  done
  echo "fuzz-campaign: $turn: ${#pids[@]} worker(s) for $share s"
  for i in "${!pids[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    # Stopped by its own limit: libFuzzer missed a hang, which counts as a finding.
    if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
      echo "worker ${names[$i]} stopped by its time limit" >"$out/findings/${names[$i]%.*}-stopped-${names[$i]##*.}"
    fi
  done
done

# Coverage of each corpus as a whole: one pass over it without fuzzing.
summary=$out/summary.txt
{
  echo "fuzz campaign: $duration s, $jobs workers, ${#turns[@]} turn(s) of $share s," \
    "$(date -u '+%Y-%m-%d %H:%M UTC')"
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
    $((runs / (seconds[$target] > 0 ? seconds[$target] : 1))) "$cov" "$ft" "$corpus" \
    "$findings" >>"$summary"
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
