#!/usr/bin/env bash
# Makes the Windows x64 zip, build/packages/sparvelune-VERSION-windows-x64.zip: the CLAP
# plug-in for 64-bit hosts and, where the build has it, the VST3 bundle (preset windows-x64),
# the effect's 32-bit module sparvelune.dll (preset windows-i686), the licence, the changelog
# and a short README (packaging/). Builds only those targets, reusing the build trees of the
# Windows test steps when they exist; the copies are stripped of their debugging sections.
# Prints the zip's path.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${SPARVELUNE_JOBS:-2}

cmake --preset windows-x64 >/dev/null
targets=(sparvelune_clap)
vst3=false
if cmake --build build/windows-x64 --target help | grep -w sparvelune_vst3 >/dev/null; then
  targets+=(sparvelune_vst3)
  vst3=true
fi
cmake --build build/windows-x64 --target "${targets[@]}" -j "$jobs" >/dev/null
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
if $vst3; then
  # The bundle as built (Sparvelune.vst3/Contents/x86_64-win/Sparvelune.vst3), its module
  # stripped like the others.
  bundle=$(sed -n 's/^SPARVELUNE_VST3_BUNDLE:INTERNAL=//p' build/windows-x64/CMakeCache.txt)
  mkdir -p "$stage/VST3"
  cp -r "$bundle" "$stage/VST3/"
  module="$stage/VST3/$(basename "$bundle")/Contents/x86_64-win/$(basename "$bundle")"
  x86_64-w64-mingw32-strip --strip-debug "$module"
fi
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; }
crlf LICENSE "$stage/LICENSE.txt"
crlf CHANGELOG.md "$stage/CHANGELOG.md"
# The README's VST3 paragraph (between the @VST3@ lines) only with the bundle.
if $vst3; then keep='/^@VST3@$/d'; else keep='/^@VST3@$/,/^@VST3@$/d'; fi
sed -e "$keep" -e "s/@VERSION@/$version/g" -e 's/\r*$/\r/' packaging/windows-README.txt \
  >"$stage/README.txt"

(cd build/packages && cmake -E tar cf "$name.zip" --format=zip "$name")
echo "build/packages/$name.zip"
