# The VST3 in Ardour 7 (Debian's ardour), headless through ardour7-lua with the Dummy backend
# playing a sine wave: Ardour finds the installed bundle, adds it to a track, it sounds and
# takes a parameter change; the session is saved, opened again in a new process, and the
# plug-in is there with its values and sounds (tests/vst3/ardour/). Headless Ardour never
# scans, so the bundle is installed into ~/.vst3 of a scratch home and indexed there with
# Ardour's own scanner. Each Ardour process is bounded in time; one that crashes (Ardour 7.3
# aborts now and then on its own, with no plug-in involved) is run once more from the start.
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-2}" --target sparvelune_vst3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install build/native --component vst3 --prefix "$work/prefix" >/dev/null
export HOME="$work/home"
mkdir -p "$HOME/.vst3"
cp -r "$work/prefix/lib/vst3/Sparvelune.vst3" "$HOME/.vst3/"
# Ardour takes the scanner's index only when it is newer than the module, in whole seconds:
# the copy is dated a minute back, so that an index written in the same second counts.
find "$HOME/.vst3" -exec touch -d "@$(($(date +%s) - 60))" {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -q -f \
  "$HOME/.vst3/Sparvelune.vst3"
export SPARVELUNE_SCRIPTS=$PWD/tests/vst3/ardour SPARVELUNE_SESSION="$work/session"

# Runs one script; a crash (no final line) is retried once, a failed check is not.
run() {
  local script=$1 attempt output
  for attempt in 1 2; do
    [ "$script" = create ] && rm -rf "$SPARVELUNE_SESSION"
    output=$(timeout 120 stdbuf -oL ardour7-lua "$SPARVELUNE_SCRIPTS/$script.lua" 2>&1 || true)
    grep '^ardour-vst3: ' <<<"$output" || true
    if grep -q '^ardour-vst3: failures 0$' <<<"$output"; then return 0; fi
    if grep -q '^ardour-vst3: failures' <<<"$output"; then
      echo "57-ardour-vst3: $script.lua failed a check" >&2
      return 1
    fi
    echo "57-ardour-vst3: ardour7-lua stopped in $script.lua (attempt $attempt):" >&2
    tail -5 <<<"$output" >&2
  done
  return 1
}
run create
run reopen
echo "57-ardour-vst3: Ardour found, ran, saved and reopened the VST3"
