# The LV2 bundle as a user installs it: cmake --install into a scratch prefix, then the LV2
# tools find both plug-ins, their ports and presets there, and hosts we did not write render
# through them: ecasound (every control given, as it ignores the defaults, once plain and
# once with the input delay's low bound automated from 0, which the grain duration is coupled
# to) and ffmpeg's lv2 filter. Each render must be stereo, finite, silent before the shortest
# delay and carry grains after it (lv2_render_check). With a seed given, ecasound's and ffmpeg's
# renders hold exactly the samples `sparvelune render --seed` writes. (The bundle's own tests,
# label lv2, run with the native and sanitizer suites.)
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
for uri in urn:sparvelune:lv2 urn:sparvelune:lv2:stereo; do
  lv2ls | grep -qx "$uri" || { echo "50-lv2: lv2ls does not list $uri" >&2; exit 1; }
done
check() {
  local uri=$1 name=$2 expected=$3 info ports text
  info=$(lv2info "$uri")
  for text in "Name:              $name" 'Symbol:      grains_per_second' 'Symbol:      seed' \
      'Murmuration' 'Glass Rain'; do
    grep -qF "$text" <<<"$info" || { echo "50-lv2: lv2info $uri shows no \"$text\"" >&2; exit 1; }
  done
  ports=$(grep -c '^	Port [0-9]*:' <<<"$info")
  [ "$ports" -eq "$expected" ] || { echo "50-lv2: lv2info lists $ports ports of $uri, not $expected" >&2; exit 1; }
}
check urn:sparvelune:lv2 Sparvelune 34
check urn:sparvelune:lv2:stereo 'Sparvelune Stereo' 35
echo "50-lv2: installed bundle found by lv2ls and lv2info (34 and 35 ports, presets listed)"

render_check=build/native/tests/adapters/lv2_render_check
work="$prefix/renders"
mkdir -p "$work"
"$render_check" input "$work/in.wav"
# With the shortest delay at 100 ms the output is silent until 0.07 s: a grain's onset spreads
# over the pitch shifter's frame (1024 samples, 23 ms) before its start.

# ecasound's parameters, in port order: bypass mute gain(2) pan(2) delay(2) pitch(2) sustain(2)
# attack/release(2) duration(2) max_grains correlation feedback mix freeze grains/s seed.
# The 23 values in port order, then enabled (1: processing; ecasound sets a port it is not
# given to 0, which would bypass the effect).
controls=0,0,-12,0,-100,100,100,300,-5,5,50,50,50,50,20,50,20,0,0,0,0,200,0,1
ecasound -q -f:f32_le,1,44100 -i "$work/in.wav" -f:f32_le,2,44100 -o "$work/ecasound.wav" \
  "-elv2:urn:sparvelune:lv2,$controls"
"$render_check" output "$work/ecasound.wav" 0.07 0.15
# Parameter 7 (delay_low) stays at 0 for 0.5 s, then rises to 100 ms within 0.5 s.
ecasound -q -f:f32_le,1,44100 -i "$work/in.wav" -f:f32_le,2,44100 -o "$work/ecasound-kl.wav" \
  "-elv2:urn:sparvelune:lv2,${controls/,100,300,/,0,300,}" -kl2:7,0,100,0.5,0.5
"$render_check" output "$work/ecasound-kl.wav" 0 1.3
# ecasound feeds a stereo chain to the stereo plug-in as one instance.
ecasound -q -f:f32_le,1,44100 -i "$work/in.wav" -f:f32_le,2,44100 -o "$work/ecasound-stereo.wav" \
  -chcopy:1,2 "-elv2:urn:sparvelune:lv2:stereo,$controls"
"$render_check" output "$work/ecasound-stereo.wav" 0.07 0.15

# ffmpeg takes the defaults for the controls not given; in its filter graph the URI's colons
# are escaped twice.
for uri in 'urn\:sparvelune\:lv2' 'urn\:sparvelune\:lv2\:stereo'; do
  ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/in.wav" \
    -af "lv2=p='$uri':c=delay_low=100|delay_high=300|pitch_low=-5|pitch_high=5|max_grains=20|grains_per_second=200" \
    -c:a pcm_f32le "$work/ffmpeg.wav"
  "$render_check" output "$work/ffmpeg.wav" 0.07 0.15
done
echo "50-lv2: ecasound and ffmpeg renders are stereo, finite, silent before the delay, grains after"

# With a seed, the hosts render exactly what the renderer writes for that seed and the same
# settings (float samples throughout): ecasound through both plug-ins (the stereo one fed the
# file's channel twice, whose mean is that channel) and ffmpeg through the mono one.
seed=4242
build/native/bin/sparvelune render "$work/in.wav" -o "$work/reference.wav" --pin-format float32 \
  --bits float --tail 0 -f -q --seed $seed --set delay=100:300 --set pitch=-5:5 \
  --set max-grains=20 --set grains-per-second=200
seeded=${controls/%,200,0,1/,200,$seed,1}
ecasound -q -f:f32_le,1,44100 -i "$work/in.wav" -f:f32_le,2,44100 -o "$work/ecasound-seed.wav" \
  "-elv2:urn:sparvelune:lv2,$seeded"
"$render_check" same "$work/ecasound-seed.wav" "$work/reference.wav"
ecasound -q -f:f32_le,1,44100 -i "$work/in.wav" -f:f32_le,2,44100 \
  -o "$work/ecasound-stereo-seed.wav" -chcopy:1,2 "-elv2:urn:sparvelune:lv2:stereo,$seeded"
"$render_check" same "$work/ecasound-stereo-seed.wav" "$work/reference.wav"
ffmpeg -hide_banner -loglevel error -nostdin -y -i "$work/in.wav" \
  -af "lv2=p='urn\:sparvelune\:lv2':c=delay_low=100|delay_high=300|pitch_low=-5|pitch_high=5|max_grains=20|grains_per_second=200|seed=$seed" \
  -c:a pcm_f32le "$work/ffmpeg-seed.wav"
"$render_check" same "$work/ffmpeg-seed.wav" "$work/reference.wav"
echo "50-lv2: with seed $seed ecasound and ffmpeg render the renderer's samples exactly"
