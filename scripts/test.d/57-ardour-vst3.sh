# The VST3 in Ardour 7 (Debian's ardour), headless through ardour7-lua with the Dummy backend
# playing a sine wave: Ardour finds the installed bundle, adds it to a track, it sounds and
# takes a parameter change; the session is saved, opened again in a new process, and the
# plug-in is there with its values and sounds (tests/ardour/, run by scripts/ardour-lua.sh).
# Headless Ardour never scans, so the bundle is installed into ~/.vst3 of a scratch home and
# indexed there with Ardour's own scanner.
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-2}" --target sparvelune_vst3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source scripts/ardour-lua.sh
export SPARVELUNE_FORMAT=VST3
ardour_home "$work"
cmake --install build/native --component vst3 --prefix "$work/prefix" >/dev/null
mkdir -p "$HOME/.vst3"
cp -r "$work/prefix/lib/vst3/Sparvelune.vst3" "$HOME/.vst3/"
# Ardour takes the scanner's index only when it is newer than the module, in whole seconds:
# the copy is dated a minute back, so that an index written in the same second counts.
find "$HOME/.vst3" -exec touch -d "@$(($(date +%s) - 60))" {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 60 /usr/lib/ardour7/ardour-vst3-scanner -q -f \
  "$HOME/.vst3/Sparvelune.vst3"
ardour_run create
ardour_run reopen
echo "57-ardour-vst3: Ardour found, ran, saved and reopened the VST3"
