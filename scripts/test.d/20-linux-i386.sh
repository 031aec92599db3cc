# 32-bit x86 Linux build (-m32, SSE2 arithmetic): the record layouts are pinned at compile time.
set -euo pipefail
cmake --preset linux-i386 >/dev/null
cmake --build --preset linux-i386 -j "${SPARVELUNE_JOBS:-2}"
ctest --preset linux-i386 -j "${SPARVELUNE_JOBS:-2}"
