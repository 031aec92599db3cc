#!/usr/bin/env bash
# Runs every benchmark of the `bench` preset with repetitions and prints medians and ratios.
# Usage: scripts/run-bench.sh [benchmark arguments...]   (build first: see bench/README.md)
set -euo pipefail
cd "$(dirname "$0")/.."
for exe in build/bench/bench/*_bench; do
  echo "== ${exe##*/}"
  "$exe" --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true "$@"
done
