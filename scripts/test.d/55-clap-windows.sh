# The CLAP plug-in for 64-bit Windows, cross-built with MinGW-w64 (x86-64) and tested under
# 64-bit Wine, headless: its export and import tables, the plug-in core's tests, and our CLAP test
# host loading sparvelune.clap with LoadLibrary (the comparison with the sparvelune command
# runs on Linux only: the command is not built for Windows). The plug-in links its own C++
# runtime statically, so the test program's counting allocator does not see the plug-in's heap
# calls here; the Linux build counts them. The preset builds only these targets. Wine's prefix
# lives in build/windows-x64/wine.
set -euo pipefail
cmake --preset windows-x64 >/dev/null
cmake --build --preset windows-x64 -j "${SPARVELUNE_JOBS:-2}"
export WINEPREFIX=$PWD/build/windows-x64/wine
cmake/wine64-run.sh --boot
status=0
# Wine's server can drop a client while it starts or stops: failed tests get one more run.
if ! ctest --preset windows-x64 -j "${SPARVELUNE_JOBS:-2}"; then
  echo "running the failed tests once more"
  ctest --preset windows-x64 --rerun-failed || status=$?
fi
wineserver -w
exit $status
