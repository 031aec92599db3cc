#!/usr/bin/env bash
# Builds and runs every test of the project: installs missing Debian packages (as root), then
# runs each step of scripts/test.d in order (native, 32-bit, sanitizers, ...). Idempotent.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh test

export SPARVELUNE_JOBS=${SPARVELUNE_JOBS:-$(nproc)}
failed=()
for step in scripts/test.d/*.sh; do
  name=$(basename "$step" .sh)
  echo "=== $name"
  start=$SECONDS
  if bash "$step"; then
    echo "=== $name passed ($((SECONDS - start)) s)"
  else
    echo "=== $name FAILED ($((SECONDS - start)) s)"
    failed+=("$name")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "failed steps: ${failed[*]}"
  exit 1
fi
echo "all test steps passed"
