# The Windows x64 zip (scripts/package-windows.sh), made from the Windows steps' build trees:
# it must hold the CLAP plug-in as a 64-bit DLL exporting clap_entry, the VST3 bundle whose
# module exports the VST3 entry points (when the windows-x64 build has the VST3 plug-in), the
# 32-bit module exporting the effect's three functions, the licence, the changelog and the
# README, all in one folder named after the version.
set -euo pipefail
fail() { echo "85-windows-zip: $*" >&2; exit 1; }
zip=$(timeout 1200 bash scripts/package-windows.sh | tail -n 1)
[ -f "$zip" ] || fail "scripts/package-windows.sh made no zip ($zip)"
name=$(basename "$zip" .zip)
vst3_module=VST3/Sparvelune.vst3/Contents/x86_64-win/Sparvelune.vst3
expected=("$name" "$name/CHANGELOG.md" "$name/CLAP" "$name/CLAP/sparvelune.clap" "$name/LICENSE.txt"
  "$name/README.txt" "$name/module-x86" "$name/module-x86/sparvelune.dll")
vst3=false
if cmake --build build/windows-x64 --target help | grep -w sparvelune_vst3 >/dev/null; then
  vst3=true
  expected+=("$name/VST3" "$name/$vst3_module")
fi
# The VST3 bundle's inner folders (and any resources) are the bundle's own layout.
listed=$(cmake -E tar tf "$zip" | sed 's|/$||' |
  grep -vE "^$name/VST3/Sparvelune\.vst3(/.*)?$" | sort)
if $vst3 && cmake -E tar tf "$zip" | grep -x "$name/$vst3_module" >/dev/null; then
  listed=$(printf '%s\n' "$listed" "$name/$vst3_module" | sort)
fi
expected=$(printf '%s\n' "${expected[@]}" | sort)
[ "$listed" = "$expected" ] || fail "$zip holds:
$listed
not:
$expected"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cmake -E tar xf "$OLDPWD/$zip")
check() {  # FILE OBJDUMP FORMAT EXPORTS...
  local file=$work/$name/$1 objdump=$2 format=$3 dump
  shift 3
  dump=$("$objdump" -p "$file")
  grep -q "file format $format" <<<"$dump" || fail "$1 is not $format: $(grep 'file format' <<<"$dump")"
  for symbol in "$@"; do
    grep -qE "^\s+\[ *[0-9]+\] $symbol$" <<<"$dump" || fail "$1 does not export $symbol"
  done
}
check CLAP/sparvelune.clap x86_64-w64-mingw32-objdump pei-x86-64 clap_entry
if $vst3; then
  check "$vst3_module" x86_64-w64-mingw32-objdump pei-x86-64 GetPluginFactory
  grep -q 'VST3' "$work/$name/README.txt" || fail "README.txt does not say where the VST3 goes"
fi
check module-x86/sparvelune.dll i686-w64-mingw32-objdump pei-i386 VXZOLKDefProps LoadEffect UnLoadEffect
version=${name#sparvelune-}
version=${version%-windows-x64}
head -n 1 "$work/$name/README.txt" | grep -qF "Sparvelune $version for Windows" ||
  fail "README.txt does not start with 'Sparvelune $version for Windows'"
echo "85-windows-zip: $zip holds the CLAP plug-in$($vst3 && echo ", the VST3 bundle"), the 32-bit module, the licence, changelog and README"
