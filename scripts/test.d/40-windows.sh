# 32-bit Windows module cross-built with MinGW-w64 and tested under Wine, headless: the DLL's
# export and import tables, the C host driving the DLL through its virtual table, and the whole
# suite. Wine's prefix lives in the build tree and is created once, before the tests start.
set -euo pipefail
cmake --preset windows-i686 >/dev/null
cmake --build --preset windows-i686 -j "${SPARVELUNE_JOBS:-2}"
export WINEPREFIX=$PWD/build/windows-i686/wine
# A soak test runs one minute of audio here; the native builds run its full length.
export SPARVELUNE_SOAK_SECONDS=${SPARVELUNE_SOAK_SECONDS:-60}
cmake/wine-run.sh --boot
status=0
# Wine's server can drop a client while it starts or stops ("wine client error"), which fails
# a test that did nothing wrong: failed tests get one more run, and must pass then.
if ! ctest --preset windows-i686 -j "${SPARVELUNE_JOBS:-2}"; then
  echo "running the failed tests once more"
  ctest --preset windows-i686 --rerun-failed || status=$?
fi
wineserver -w  # let this prefix's server finish before the step ends
exit $status
