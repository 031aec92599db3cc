#!/usr/bin/env bash
# sparvelune.clap in Debian's qtractor, from a session file, headless: a JACK server on its
# dummy backend, Xvfb for the windows and a throw-away HOME with qtractor's settings. The
# session holds one audio track with both plug-ins. Passes when qtractor has opened the
# session, holds the plug-in in its process and still runs a few seconds later.
#
# qtractor starts its audio engine only together with its MIDI engine, which needs the
# kernel's ALSA sequencer (/dev/snd/seq). Where that is missing (containers, kernels without
# sound modules) qtractor shows an error window instead; the script closes it, and qtractor
# then opens the session and creates the plug-ins but never activates or runs them. The
# script says which of the two happened. Run by hand (as root for the packages), not in CI:
#
#   scripts/qtractor-clap-smoke.sh [PLUGIN]   (default: the native build's sparvelune.clap)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh qtractor
plugin=${1:-}
if [ -z "$plugin" ]; then
  cmake --preset native >/dev/null
  cmake --build --preset native -j "${SPARVELUNE_JOBS:-$(nproc)}" --target sparvelune_clap >/dev/null
  plugin=$PWD/build/native/clap/sparvelune.clap
fi
plugin=$(realpath "$plugin")

work=$(mktemp -d)
# A fixed name: jackd leaves its entry in JACK's registry of at most 8 servers when it ends,
# and only a server of the same name takes a stale entry over.
server=sparvelune-qtractor
cleanup() {
  kill -9 "${qtractor_pid:-}" 2>/dev/null || true
  kill "${xvfb_pid:-}" "${jackd_pid:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home/.config/rncbc.org" "$work/run"
chmod 700 "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run
export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime --name "$server" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait --wait --timeout 20 >/dev/null 2>&1 || {
  echo "qtractor-smoke: jackd did not start" >&2
  cat "$work/jackd.log" >&2
  exit 1
}

# The first free display number from :90 on.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
  display=$((display + 1))
done
export DISPLAY=:$display
Xvfb "$DISPLAY" -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
  xdotool getmouselocation >/dev/null 2>&1 && break
  sleep 0.1
done

# Settings: the messages go to a log file; nothing connects or saves on its own.
cat >"$work/home/.config/rncbc.org/Qtractor.conf" <<EOF
[Default]
AutoMonitor=false
SessionBackup=false

[Options]
Audio\\MasterAutoConnect=false
Display\\StdoutCapture=false
Logging\\MessagesLog=true
Logging\\MessagesLogPath=$work/qtractor.log
Midi\\ControlBus=false

[AutoSave]
Enabled=false
EOF

plugin_element() {  # index, id
  cat <<EOF
    <plugin type="CLAP">
     <filename>$plugin</filename>
     <index>$1</index>
     <label>$2</label>
     <activated>true</activated>
     <configs/>
     <params/>
    </plugin>
EOF
}
cat >"$work/smoke.qts" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE qtractorSession>
<session version="0.9.31" name="smoke">
 <properties>
  <sample-rate>48000</sample-rate>
 </properties>
 <devices>
  <audio-engine>
   <audio-bus name="Master" mode="duplex">
    <channels>2</channels>
    <auto-connect>false</auto-connect>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track name="Grains" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <plugins>
$(plugin_element 1 sparvelune.stereo)
$(plugin_element 0 sparvelune)
   </plugins>
  </track>
 </tracks>
</session>
EOF

start=$SECONDS
qtractor "$work/smoke.qts" >"$work/qtractor.out" 2>&1 &
qtractor_pid=$!
engine=running
opened=false
while [ $((SECONDS - start)) -lt 60 ]; do
  sleep 0.5
  if ! kill -0 "$qtractor_pid" 2>/dev/null; then
    echo "qtractor-smoke: qtractor ended while opening the session" >&2
    break
  fi
  # The engine's error window: closed with Return, after which the session opens.
  for window in $(xdotool search --onlyvisible --name '^Error' 2>/dev/null); do
    engine=failed
    xdotool key --window "$window" Return 2>/dev/null || true
  done
  if grep -q "Open session" "$work/qtractor.log" 2>/dev/null &&
     grep -q "$plugin" "/proc/$qtractor_pid/maps" 2>/dev/null; then
    opened=true
    break
  fi
done

status=1
if $opened; then
  sleep 3  # the plug-ins live on in qtractor
  if kill -0 "$qtractor_pid" 2>/dev/null; then
    status=0
    echo "qtractor-smoke: qtractor opened the session with sparvelune.clap in $((SECONDS - start)) s"
  else
    echo "qtractor-smoke: qtractor ended after opening the session" >&2
  fi
fi
if [ "$engine" = failed ]; then
  echo "qtractor-smoke: qtractor's audio/MIDI engine did not start (no ALSA sequencer?), so" \
       "the plug-ins were not activated or run"
elif [ $status -eq 0 ]; then
  echo "qtractor-smoke: qtractor's engine runs on JACK ($server)"
fi
if [ $status -ne 0 ]; then
  echo "qtractor-smoke: failed; qtractor's messages:" >&2
  cat "$work/qtractor.log" "$work/qtractor.out" >&2 2>/dev/null || true
fi
exit $status
