# The LV2 bundle in Ardour 7 (Debian's ardour), headless through ardour7-lua with the Dummy
# backend playing a sine wave, as 57-ardour-vst3 runs the VST3 (the same scripts,
# tests/ardour/): Ardour finds the installed bundle in ~/.lv2 of a scratch home, adds it to a
# track (and Sparvelune Stereo to a stereo track), it sounds, takes a parameter change and
# loads a built-in preset; the session is saved and opened again in a new process, with the
# values and sound. Every port but the seed can be automated in Ardour: it plays an automation
# of the input delay's high bound (a value that settles) on the stereo plug-in, which keeps it
# through the reopening; and the reopening says
# "Ignored automation data" once per plug-in, for the seed (pprops:notAutomatic, as it is read
# at activation only), and for no other port (Ardour will not automate a port marked
# pprops:expensive or pprops:causesArtifacts).
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-2}" --target sparvelune_lv2_bundle
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source scripts/ardour-lua.sh
export SPARVELUNE_FORMAT=LV2 SPARVELUNE_IGNORED_AUTOMATION=2
ardour_home "$work"
cmake --install build/native --component lv2 --prefix "$work/prefix" >/dev/null
mkdir -p "$HOME/.lv2"
cp -r "$work/prefix/lib/lv2/sparvelune.lv2" "$HOME/.lv2/"
ardour_run create
ardour_run reopen
echo "58-ardour-lv2: Ardour found, ran, saved and reopened the LV2 plug-in"
