# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer (clang-14): the host-call
# target and the real-FFT target, each for a bounded time from the committed seed corpus
# (fuzz/corpus/<target>). New inputs collect in build/fuzz/corpus/<target>; a crashing input
# is written to build/fuzz/crashes/ and fails the step. SPARVELUNE_FUZZ_SECONDS scales the
# budget (default: 120 s for the host calls, 45 s for the FFT).
set -euo pipefail
shopt -s extglob
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${SPARVELUNE_JOBS:-2}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
scale=${SPARVELUNE_FUZZ_SECONDS:-0}
mkdir -p build/fuzz/crashes
for entry in host_calls:120 real_fft:45; do
  target=${entry%%:*}
  seconds=${entry##*:}
  [ "$scale" -gt 0 ] && seconds=$scale
  binary=build/fuzz/fuzz/${target}_fuzzer
  if [ ! -x "$binary" ]; then
    echo "fuzz: $target is not built yet, skipped"
    continue
  fi
  mkdir -p "build/fuzz/corpus/$target"
  echo "fuzz: $target for $seconds s"
  "$binary" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=3072 -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="build/fuzz/crashes/$target-" \
    "build/fuzz/corpus/$target" "fuzz/corpus/$target" 2>&1 |
    grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|stat::peak_rss_mb|==|SUMMARY|invariant|.*ERROR)' || true
  # The pipeline hides libFuzzer's status: a crash leaves an artifact behind.
  if compgen -G "build/fuzz/crashes/$target-@(crash|leak|timeout|oom)-*" >/dev/null; then
    echo "fuzz: $target crashed; inputs in build/fuzz/crashes/ (add them to fuzz/regressions/$target/)"
    exit 1
  fi
done
