# The LV2 bundle as a user installs it: cmake --install into a scratch prefix, then the LV2
# tools find the plug-in, its ports and its presets there. (The bundle's own tests, label lv2,
# run with the native and sanitizer suites.)
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-2}"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install build/native --component lv2 --prefix "$prefix" >/dev/null
bundle="$prefix/lib/lv2/sparvelune.lv2"
for file in manifest.ttl sparvelune.ttl presets.ttl sparvelune.so; do
  [ -f "$bundle/$file" ] || { echo "50-lv2: $bundle/$file was not installed" >&2; exit 1; }
done
export LV2_PATH="$prefix/lib/lv2"
lv2ls | grep -qx 'urn:sparvelune:lv2' || { echo "50-lv2: lv2ls does not list the plug-in" >&2; exit 1; }
info=$(lv2info urn:sparvelune:lv2)
for text in 'Name:              Sparvelune' 'Symbol:      grains_per_second' 'Murmuration' 'Glass Rain'; do
  grep -qF "$text" <<<"$info" || { echo "50-lv2: lv2info shows no \"$text\"" >&2; exit 1; }
done
ports=$(grep -c '^	Port [0-9]*:' <<<"$info")
[ "$ports" -eq 25 ] || { echo "50-lv2: lv2info lists $ports ports, not 25" >&2; exit 1; }
echo "50-lv2: installed bundle found by lv2ls and lv2info (25 ports, presets listed)"
