#!/usr/bin/env bash
# Re-records the golden output bits (tests/pitch/golden/, tests/engine/golden/) for every
# recorded build kind: the 64-bit build on a processor with AVX2 and FMA (preset native; the
# sanitizer build gives the same bits and is checked against the same records) and the 32-bit
# SSE2 build (preset linux-i386). Each preset is built, its golden tests print their records
# (SPARVELUNE_GOLDEN_RECORD=1), the records are written, and the tests are built and run again
# against them; then the sanitizer build checks the 64-bit records.
# Usage: scripts/record-golden.sh [preset...]   (default: native linux-i386)
# Only for a change that rounds differently on purpose: say so in its commit message.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(native linux-i386)
jobs=${SPARVELUNE_JOBS:-2}
targets=(pitch_shifter_golden_test engine_tests)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}

run_golden() {  # preset
  local dir=build/$1
  "$dir/tests/pitch/pitch_shifter_golden_test"
  "$dir/tests/engine/engine_tests" --gtest_filter='ProcessGolden.*'
}

for preset in "${presets[@]}"; do
  echo "=== $preset"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs" --target "${targets[@]}"
  output=$(SPARVELUNE_GOLDEN_RECORD=1 run_golden "$preset" | tr -d '\r')
  files=$(printf '%s\n' "$output" | sed -n 's/^golden-record \(tests\/[a-z]*\/golden\/[a-z0-9_]*\.inc\)$/\1/p')
  if [ -z "$files" ]; then
    echo "$preset: no records printed (no record for this build kind?)" >&2
    exit 1
  fi
  for file in $files; do
    printf '%s\n' "$output" | awk -v f="$file" '
      !done && $0 == "golden-record " f { on = 1; next }
      on && $0 == "golden-record-end" { on = 0; done = 1 }  # reads on: no broken pipe
      on { print }' >"$file"
    echo "wrote $file ($(grep -c '^{' "$file") chunks)"
  done
  cmake --build --preset "$preset" -j "$jobs" --target "${targets[@]}"
  run_golden "$preset" >/dev/null
  echo "$preset: records written and checked"
done

if [[ " ${presets[*]} " == *" native "* ]]; then
  echo "=== sanitize (checks the 64-bit records)"
  cmake --preset sanitize >/dev/null
  cmake --build --preset sanitize -j "$jobs" --target "${targets[@]}"
  run_golden sanitize >/dev/null
  echo "sanitize: records checked"
fi
