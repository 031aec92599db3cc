#!/usr/bin/env bash
# The performance table (bench/table_bench.cpp) and the render figure, pinned to one
# processor and repeated, medians reported: build the bench preset first (bench/README.md).
# Usage: scripts/bench-table.sh [CPU] [REPETITIONS]   (default: processor 2, 7 repetitions)
set -euo pipefail
cd "$(dirname "$0")/.."
cpu=${1:-2}
repetitions=${2:-7}
bench=build/bench/bench/table_bench
command=build/bench/bin/sparvelune
[ -x "$bench" ] || { echo "build the bench preset first: cmake --preset bench && cmake --build --preset bench" >&2; exit 1; }

echo "=== table_bench on processor $cpu, $repetitions repetitions"
taskset -c "$cpu" "$bench" --benchmark_repetitions="$repetitions" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  | tee build/bench/table.txt

# `sparvelune render`: 60 s of mono 44.1 kHz 16-bit noise at the default parameters, no tail.
[ -x "$command" ] || exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
le32() {  # a 32-bit little-endian number
  printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"
  printf "\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 24 & 255)))"
}
input=$work/minute.wav
bytes=$((60 * 44100 * 2))
{
  printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16
  printf '\x01\x00\x01\x00'; le32 44100; le32 88200; printf '\x02\x00\x10\x00'
  printf 'data'; le32 "$bytes"
  head -c "$bytes" /dev/urandom
} >"$input"
TIMEFORMAT='%U %S %R'
: >"$work/times"
for _ in $(seq "$repetitions"); do
  { time taskset -c "$cpu" "$command" render -q -f --seed 1 --tail 0 -o "$work/out.wav" "$input"; } \
    2>>"$work/times"
done
fftw_us=$(sed -n 's/^One FFTW 1024-point r2c + c2r pair: \([0-9.]*\) us.*/\1/p' build/bench/table.txt)
echo
echo "sparvelune render, 60 s at the defaults (median of $repetitions runs):"
awk -v f="${fftw_us:-0}" '
  { cpu[NR] = $1 + $2; wall[NR] = $3 }
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return a[int((n + 1) / 2)]
  }
  END {
    c = median(cpu, NR); w = median(wall, NR)
    printf "  x real time: %.1f of CPU time (user + system), %.1f of wall time\n", 60 / c, 60 / w
    if (f > 0) printf "  CPU time per second of audio: %.0f F (F = one FFTW pair, %.3f us)\n", c / 60 / (f * 1e-6), f
  }' "$work/times"
