# ThreadSanitizer over the plug-in tests where the audio thread meets another thread: the
# plug-in core's hand-over of values that reallocate (tests/threads, with both threads real),
# CLAP's main thread, LV2's worker, VST3's run loop and a viewer reading the grain feed. The preset builds only these programs (and the plug-ins they load); any
# report fails the step. Reports about libraries we did not write are suppressed in
# scripts/tsan.supp, each with its reason.
set -euo pipefail
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cmake --preset tsan >/dev/null
timeout 1200 cmake --build --preset tsan -j "${SPARVELUNE_JOBS:-2}"
timeout 600 ctest --preset tsan -j "${SPARVELUNE_JOBS:-2}"
