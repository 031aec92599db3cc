# ThreadSanitizer over the tests where the audio thread meets another thread: the plug-in
# core's hand-over of values that reallocate (tests/threads, with both threads real), CLAP's
# main thread, LV2's worker, VST3's run loop, a viewer reading the grain feed, and the CLAP
# editor under Xvfb (the feed in, a mouse drag's gesture out) while the audio thread plays.
# The preset builds only these programs (and the plug-ins they load); any report fails the
# step. Reports about libraries we did not write would be suppressed in scripts/tsan.supp,
# each with its reason.
set -euo pipefail
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan.supp${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cmake --preset tsan >/dev/null
timeout 1200 cmake --build --preset tsan -j "${SPARVELUNE_JOBS:-2}"

# A display of our own for the editor's test (-noreset: see 65-editor.sh).
work=$(mktemp -d)
xvfb=
cleanup() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "35-tsan: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
# ThreadSanitizer's runtime expects the address space laid out as older kernels lay it out:
# with more than 28 bits of mmap randomisation (newer kernels) it stops at start, so the tests
# then run with randomisation off, where the kernel lets us turn it off.
run=()
if [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 28)" -gt 28 ] &&
   setarch "$(uname -m)" -R true 2>/dev/null; then
  run=(setarch "$(uname -m)" -R)
fi
timeout 600 "${run[@]}" ctest --preset tsan -j "${SPARVELUNE_JOBS:-2}"
