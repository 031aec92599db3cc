#!/usr/bin/env bash
# The main job: installs missing Debian packages (as root), builds the optimised tools and
# renders the built-in demo with the sparvelune command, writing sparvelune-demo.wav and its
# spectrogram sparvelune-demo.png into the current folder (replacing earlier ones).
# Arguments go to `sparvelune render`, e.g. scripts/run-demo.sh my-sound.wav --preset halo
# Idempotent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

(
  cd "$root"
  bash scripts/install-deps.sh main
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)"
)
"$root/build/release/bin/sparvelune" render --force "$@"
