# AddressSanitizer and UndefinedBehaviorSanitizer over the whole suite.
set -euo pipefail
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cmake --preset sanitize >/dev/null
cmake --build --preset sanitize -j "${SPARVELUNE_JOBS:-2}"
ctest --preset sanitize -j "${SPARVELUNE_JOBS:-2}"
