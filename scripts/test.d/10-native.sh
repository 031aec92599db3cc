# Native 64-bit build: the whole suite, and the module's exported symbols.
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-2}"
ctest --preset native -j "${SPARVELUNE_JOBS:-2}"
