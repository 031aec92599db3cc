# The Windows x64 zip (scripts/package-windows.sh), made from the Windows steps' build trees:
# it must hold the CLAP plug-in as a 64-bit DLL exporting clap_entry, the 32-bit module
# exporting the effect's three functions, the licence, the changelog and the README, all in one
# folder named after the version.
set -euo pipefail
fail() { echo "85-windows-zip: $*" >&2; exit 1; }
zip=$(timeout 1200 bash scripts/package-windows.sh | tail -n 1)
[ -f "$zip" ] || fail "scripts/package-windows.sh made no zip ($zip)"
name=$(basename "$zip" .zip)
listed=$(cmake -E tar tf "$zip" | sed 's|/$||' | sort)
expected=$(printf '%s\n' "$name" "$name/CHANGELOG.md" "$name/CLAP" "$name/CLAP/sparvelune.clap" \
  "$name/LICENSE.txt" "$name/README.txt" "$name/module-x86" "$name/module-x86/sparvelune.dll" | sort)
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
check module-x86/sparvelune.dll i686-w64-mingw32-objdump pei-i386 VXZOLKDefProps LoadEffect UnLoadEffect
version=${name#sparvelune-}
version=${version%-windows-x64}
head -n 1 "$work/$name/README.txt" | grep -qF "Sparvelune $version for Windows" ||
  fail "README.txt does not start with 'Sparvelune $version for Windows'"
echo "85-windows-zip: $zip holds the CLAP plug-in, the 32-bit module, the licence, changelog and README"
