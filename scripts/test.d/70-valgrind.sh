# valgrind memcheck over a short session through the shared module (load, create, register,
# set, start, process in every format, destroy), over the replay of the host-call seed corpus,
# and over a render of the demo with its picture (cairo loaded by a render thread): no invalid
# access, no use of an undefined value, no leak.
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-2}" --target session_tests host_calls_replay \
  sparvelune-cli

memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible
          --track-origins=yes --quiet)
"${memcheck[@]}" build/native/tests/reliability/session_tests
"${memcheck[@]}" build/native/fuzz/host_calls_replay fuzz/corpus/host_calls fuzz/regressions/host_calls
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
timeout 600 "${memcheck[@]}" build/native/bin/sparvelune render -o "$scratch/demo.wav" --seed 1 --tail 0.5 \
  --quiet
test -s "$scratch/demo.png"
