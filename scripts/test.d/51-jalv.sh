# The installed LV2 bundle in jalv (Debian's console jalv), live on a JACK server with the
# dummy backend at 44100 Hz, fed JACK's example sine client and recorded with jack_rec:
# - it loads with values given on jalv's command line, and renders grains (lv2_render_check:
#   stereo, finite, grains in 90 % of the 50 ms windows);
# - it takes changes typed at jalv's prompt: mute silences it (exact zeros), and unmuted with
#   the delay line's length changed (a value that reallocates, applied on jalv's worker
#   thread once it has settled) it sounds again;
# - the stereo plug-in loads a saved state (jalv -l, a state directory as jalv.gtk3 saves it;
#   the console jalv cannot save one): the controls hold its values, its mute silences the
#   output, and unmuted it sounds;
# - tempo sync follows JACK's transport (jack_transport as the timebase master, which jalv
#   passes on as time:Position): with the delay at a quarter note, the grains follow the input
#   by 250 ms at 240 BPM and 600 ms at 100 BPM (lv2_render_check onsets, with half the dry
#   signal, which is the same on both channels, against the panned grains).
# (jalv 1.6.6's prompt command "preset URI" changes no control, for other plug-ins' presets as
# well, so the presets are left to the other hosts.) A live host starts the plug-in at a block of its own choosing, so this step does not compare
# samples with `sparvelune render --seed` (the offline hosts and tests/formats do).
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-2}" --target sparvelune_lv2_bundle \
  lv2_render_check >/dev/null
check=$PWD/build/native/tests/adapters/lv2_render_check
work=$(mktemp -d)
pids=()
# The last started first: a JACK client that outlives its server hangs in its exit.
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; --i)); do kill "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cmake --install build/native --component lv2 --prefix "$work" >/dev/null
export LV2_PATH="$work/lib/lv2"
# A fixed name: jackd leaves its entry in JACK's registry of at most 8 servers when it ends,
# and only a server of the same name takes a stale entry over.
export JACK_DEFAULT_SERVER=sparvelune-jalv JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 44100 -p 256 \
  >"$work/jackd.log" 2>&1 &
pids+=($!)
timeout 20 jack_wait --wait --timeout 20 >/dev/null 2>&1 ||
  { echo "51-jalv: jackd did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }
jack_simple_client >/dev/null 2>&1 &
pids+=($!)

fail() {
  echo "51-jalv: $1; jalv printed:" >&2
  tail -30 "$work/jalv.log" >&2
  exit 1
}

# Starts jalv on a command pipe (fd 3), with its ports connected: the sine into the input(s),
# unless the first argument is --unconnected.
start_jalv() {
  local connect=true
  if [ "$1" = --unconnected ]; then
    connect=false
    shift
  fi
  rm -f "$work/commands" "$work/jalv.log"
  mkfifo "$work/commands"
  stdbuf -oL jalv -n grains -x "$@" <"$work/commands" >"$work/jalv.log" 2>&1 &
  pids+=($!)
  exec 3>"$work/commands"
  for _ in $(seq 100); do
    jack_lsp | grep -qx 'grains:out_right' && break
    sleep 0.1
  done
  [ -n "$(jack_lsp | grep '^grains:input')" ] || fail "jalv shows no input port"
  $connect || return 0
  local input
  for input in $(jack_lsp | grep '^grains:input'); do
    jack_connect jack_simple_client:output1 "$input" || fail "cannot connect $input"
  done
}

stop_jalv() {
  exec 3>&-  # jalv quits at the end of its input
  wait "${pids[-1]}" 2>/dev/null || true
}

# Records SECONDS of both outputs into FILE.
record() {
  timeout 30 jack_rec -f "$1" -d "$2" -b 32 grains:out_left grains:out_right >/dev/null ||
    fail "jack_rec did not record $1"
}

# The value jalv's controls command lists for SYMBOL.
value() {
  echo controls >&3
  sleep 0.5
  grep -o "\\b$1 = [-0-9.]*" "$work/jalv.log" | tail -1 | sed "s/.* = //" || true
}

expect_value() {
  local got
  got=$(value "$1")
  awk -v a="$got" -v b="$2" 'BEGIN { exit !(a != "" && a - b < 1e-4 && b - a < 1e-4) }' ||
    fail "$1 is \"$got\", not $2"
}

start_jalv -c seed=7 -c delay_low=100 -c delay_high=300 -c grains_per_second=200 \
  urn:sparvelune:lv2
sleep 1
record "$work/sound.wav" 2
"$check" output "$work/sound.wav" 0 0 || fail "no grains"
echo "mute = 1" >&3
sleep 0.5
record "$work/muted.wav" 1
"$check" silent "$work/muted.wav" || fail "mute did not silence it"
echo "mute = 0" >&3
echo "delay_high = 800" >&3
sleep 1
expect_value delay_high 800
record "$work/unmuted.wav" 1.5
"$check" output "$work/unmuted.wav" 0 0 || fail "no grains after unmuting"
stop_jalv
echo "51-jalv: jalv loads the plug-in, which sounds and takes mute and a new delay"

# A saved state of the stereo plug-in, in the layout lilv writes (the directory's manifest
# and state.ttl).
mkdir -p "$work/state"
cat >"$work/state/manifest.ttl" <<'EOF'
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .
<state.ttl> a pset:Preset ; lv2:appliesTo <urn:sparvelune:lv2:stereo> ; rdfs:seeAlso <state.ttl> .
EOF
cat >"$work/state/state.ttl" <<'EOF'
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
<> a pset:Preset ;
  lv2:appliesTo <urn:sparvelune:lv2:stereo> ;
  lv2:port [ lv2:symbol "mute" ; pset:value 1.0 ] ,
    [ lv2:symbol "delay_low" ; pset:value 60.0 ] ,
    [ lv2:symbol "delay_high" ; pset:value 250.0 ] ,
    [ lv2:symbol "pitch_low" ; pset:value -7.0 ] ,
    [ lv2:symbol "grains_per_second" ; pset:value 300.0 ] ,
    [ lv2:symbol "seed" ; pset:value 99.0 ] .
EOF
start_jalv -l "$work/state" urn:sparvelune:lv2:stereo
sleep 1
for pair in mute=1 delay_low=60 delay_high=250 pitch_low=-7 grains_per_second=300 seed=99; do
  expect_value "${pair%=*}" "${pair#*=}"
done
record "$work/state-muted.wav" 1
"$check" silent "$work/state-muted.wav" || fail "the state's mute did not reach the plug-in"
echo "mute = 0" >&3
sleep 0.5
record "$work/state-sound.wav" 1.5
"$check" output "$work/state-sound.wav" 0 0 || fail "no grains from the loaded state"
stop_jalv
echo "51-jalv: the stereo plug-in takes a saved state in jalv (values, mute, then grains)"

# Tempo sync at the transport's tempo. A grain's onset spreads over the pitch shifter's frame
# (1024 samples, 23 ms) before its start, and the input reaches the plug-in at a block of its
# own: the delay is measured within 40 ms.
for bpm in 240 100; do
  rm -f "$work/transport"
  mkfifo "$work/transport"
  jack_transport <"$work/transport" >/dev/null 2>&1 &
  pids+=($!)
  exec 4>"$work/transport"
  printf 'master\ntempo %s\nplay\n' "$bpm" >&4
  start_jalv --unconnected -c tempo_sync=1 -c delay_note_low=13 -c delay_note_high=13 \
    -c mix=0.5 -c grains_per_second=2000 -c seed=5 urn:sparvelune:lv2
  sleep 0.5
  timeout 30 jack_rec -f "$work/tempo.wav" -d 2.5 -b 32 grains:out_left grains:out_right \
    >/dev/null &
  recorder=$!
  sleep 0.3
  jack_connect jack_simple_client:output1 grains:input
  wait "$recorder" || fail "jack_rec did not record at $bpm BPM"
  delay=$("$check" onsets "$work/tempo.wav") || fail "no grains at $bpm BPM"
  awk -v d="$delay" -v bpm="$bpm" 'BEGIN { exit !(d - 60 / bpm < 0.04 && 60 / bpm - d < 0.04) }' ||
    fail "the grains follow the input by $delay s at $bpm BPM, not $(awk -v b="$bpm" 'BEGIN { print 60 / b }') s"
  echo "51-jalv: at $bpm BPM the grains follow the input by $delay s (a quarter note)"
  stop_jalv
  exec 4>&-
done
