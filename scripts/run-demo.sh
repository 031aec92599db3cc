#!/usr/bin/env bash
# The main job: installs missing Debian packages (as root), builds the optimised tools and runs
# the effect. Idempotent.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh main
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
./build/release/tools/sparvelune-hello "$@"
