# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer (clang-14): every fuzz target
# of fuzz/ for a bounded time from its committed seed corpus (scripts/fuzz-targets.sh lists
# them with their seeds and limits). New inputs collect in build/fuzz/corpus/<target>; a
# crashing input is written to build/fuzz/crashes/ and fails the step. SPARVELUNE_FUZZ_SECONDS
# sets every target's time (default: each target's own, about four minutes in all).
set -euo pipefail
shopt -s extglob
source scripts/fuzz-targets.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${SPARVELUNE_JOBS:-2}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
scale=${SPARVELUNE_FUZZ_SECONDS:-0}
mkdir -p build/fuzz/crashes
for target in "${FUZZ_TARGETS[@]}"; do
  seconds=${FUZZ_SECONDS[$target]}
  [ "$scale" -gt 0 ] && seconds=$scale
  binary=build/fuzz/fuzz/${target}_fuzzer
  if [ ! -x "$binary" ]; then
    echo "fuzz: $target is not built here, skipped"
    continue
  fi
  mkdir -p "build/fuzz/corpus/$target"
  echo "fuzz: $target for $seconds s"
  "$binary" -max_total_time="$seconds" $(fuzz_options "$target") -print_final_stats=1 \
    -artifact_prefix="build/fuzz/crashes/$target-" \
    "build/fuzz/corpus/$target" "fuzz/corpus/${FUZZ_SEEDS[$target]}" 2>&1 |
    grep -a -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY|invariant|.*ERROR)' || true
  # The pipeline hides libFuzzer's status: a crash leaves an artifact behind.
  if compgen -G "build/fuzz/crashes/$target-@(crash|leak|timeout|oom)-*" >/dev/null; then
    echo "fuzz: $target crashed; inputs in build/fuzz/crashes/ (add them to fuzz/regressions/$target/)"
    exit 1
  fi
done
