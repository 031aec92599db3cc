# valgrind memcheck over a short session through the shared module (load, create, register,
# set, start, process in every format, destroy) and over the replay of the host-call seed
# corpus: no invalid access, no use of an undefined value, no leak.
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-2}" --target session_tests host_calls_replay

memcheck=(valgrind --tool=memcheck --error-exitcode=99 --leak-check=full
          --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible
          --track-origins=yes --quiet)
"${memcheck[@]}" build/native/tests/reliability/session_tests
"${memcheck[@]}" build/native/fuzz/host_calls_replay fuzz/corpus/host_calls fuzz/regressions/host_calls
