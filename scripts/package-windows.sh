#!/usr/bin/env bash
# Makes the Windows x64 zip, build/packages/sparvelune-VERSION-windows-x64.zip: the CLAP
# plug-in for 64-bit hosts (preset windows-x64), the effect's 32-bit module sparvelune.dll
# (preset windows-i686), the licence, the changelog and a short README (packaging/). Builds
# only those two targets, reusing the build trees of the Windows test steps when they exist;
# the copies are stripped of their debugging sections. Prints the zip's path.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${SPARVELUNE_JOBS:-2}

cmake --preset windows-x64 >/dev/null
cmake --build build/windows-x64 --target sparvelune_clap -j "$jobs" >/dev/null
cmake --preset windows-i686 >/dev/null
cmake --build build/windows-i686 --target sparvelune -j "$jobs" >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows-x64/CMakeCache.txt)
name=sparvelune-$version-windows-x64
stage=build/packages/$name
rm -rf "$stage" "$stage.zip"
mkdir -p "$stage/CLAP" "$stage/module-x86"
x86_64-w64-mingw32-strip --strip-debug -o "$stage/CLAP/sparvelune.clap" \
  build/windows-x64/clap/sparvelune.clap
i686-w64-mingw32-strip --strip-debug -o "$stage/module-x86/sparvelune.dll" \
  build/windows-i686/sparvelune.dll
# Text files with Windows line ends, for any editor there.
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
crlf LICENSE "$stage/LICENSE.txt"
crlf CHANGELOG.md "$stage/CHANGELOG.md"
sed "s/@VERSION@/$version/g" packaging/windows-README.txt | sed 's/\r*$/\r/' >"$stage/README.txt"

(cd build/packages && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "build/packages/$name.zip"
