#!/usr/bin/env bash
# CTest's emulator for the windows-x64 build: wine-run.sh with a 64-bit Wine prefix
# (build/windows-x64/wine unless WINEPREFIX is set). Usage as wine-run.sh.
SPARVELUNE_WINE64=1 exec "$(dirname "$0")/wine-run.sh" "$@"
