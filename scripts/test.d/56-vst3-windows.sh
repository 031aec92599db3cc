# The VST3 plug-in for 64-bit Windows, cross-built with MinGW-w64 (x86-64) in the windows-x64
# build and tested under 64-bit Wine, headless: its export and import tables, and our VST3 test
# host loading Contents/x86_64-win/Sparvelune.vst3 with LoadLibrary, with the plug-in's timer
# run from the test's message loop (the comparison with the sparvelune command runs on Linux
# only). As in 55-clap-windows, the plug-in links its C++ runtime statically, so the counting
# allocator sees only the Linux build's heap calls. Wine's prefix is build/windows-x64/wine.
set -euo pipefail
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 -j "${SPARVELUNE_JOBS:-2}"
bundle=build/windows-x64/vst3/Sparvelune.vst3/Contents/x86_64-win/Sparvelune.vst3
[ -f "$bundle" ] || { echo "56-vst3-windows: $bundle was not built" >&2; exit 1; }
export WINEPREFIX=$PWD/build/windows-x64/wine
cmake/wine64-run.sh --boot
status=0
# Wine's server can drop a client while it starts or stops: failed tests get one more run.
if ! ctest --preset windows-x64-vst3 -j "${SPARVELUNE_JOBS:-2}"; then
  echo "running the failed tests once more"
  ctest --preset windows-x64-vst3 --rerun-failed || status=$?
fi
wineserver -w
exit $status
