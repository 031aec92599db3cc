#!/usr/bin/env bash
# Runs a Windows program under Wine, headless and quiet: CTest's emulator for the windows-i686
# build, and with SPARVELUNE_WINE64=1 (wine64-run.sh) under 64-bit Wine for windows-x64.
# Usage: wine-run.sh PROGRAM ARGUMENTS..., or wine-run.sh --boot to create the prefix.
# The Wine prefix lives in the build tree (build/windows-i686/wine) unless WINEPREFIX is set;
# it is created on first use, once, under a lock, because CTest starts tests in parallel. No
# display is used (unless SPARVELUNE_WINE_DISPLAY names one, for the editor's tests under Xvfb)
# and the installers of optional Wine components are turned off, so nothing asks for a window
# or the network.
set -euo pipefail

if [ -z "${WINEPREFIX:-}" ]; then
  dir=$PWD
  while [ "$dir" != / ] && [ ! -f "$dir/CMakeCache.txt" ]; do dir=$(dirname "$dir"); done
  [ -f "$dir/CMakeCache.txt" ] || dir=$PWD
  WINEPREFIX=$dir/wine
fi
export WINEPREFIX
if [ "${SPARVELUNE_WINE64:-}" = 1 ]; then
  export WINEARCH=win64
  wine=/usr/lib/wine/wine64  # Debian's wine64 package has no command on PATH
else
  export WINEARCH=win32
  wine=wine
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ -n "${SPARVELUNE_WINE_DISPLAY:-}" ]; then export DISPLAY=$SPARVELUNE_WINE_DISPLAY; fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$wine" wineboot -i >/dev/null 2>&1 || true
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi

# --boot: only make sure the prefix exists.
[ "${1:-}" = --boot ] && exit 0
exec "$wine" "$@"
