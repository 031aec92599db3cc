# The plug-ins' editors under Xvfb with Mesa's software OpenGL: the editor's window tests and
# our CLAP host's editor tests (label display: create, attach, show, resize and destroy 100
# times, a mouse drag that reaches the host as one gesture, a host change that moves the
# control, the reference picture), then Debian's jalv.gtk3 opening the LV2 editor through suil
# on a JACK server with the dummy backend: it must pick our UI ("UI: <uri>" on stderr), show a
# picture that is not blank and take a drag; and, where the windows-x64 build exists, the
# Windows editors under wine64. The pictures go to build/native/editor-shots/.
set -euo pipefail
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-2}"
shots=$PWD/build/native/editor-shots
probe=$PWD/build/native/tests/editor/editor_probe
mkdir -p "$shots"
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A display of our own. -noreset: a server that resets when its last client leaves refuses
# the connections made meanwhile, and the tests open and close editors in quick succession.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "65-editor: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$work/display")
timeout 600 ctest --preset native -L display

# jalv.gtk3 with the installed-like bundle of the build tree (LV2_PATH must be absolute).
export JACK_NO_AUDIO_RESERVATION=1 JACK_NO_START_SERVER=1
export JACK_DEFAULT_SERVER=sparvelune-editor-$$
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do jack_lsp >/dev/null 2>&1 && break; sleep 0.1; done
LV2_PATH=$PWD/build/native/lv2 timeout 120 jalv.gtk3 --no-menu urn:sparvelune:lv2 \
  >"$work/jalv.out" 2>"$work/jalv.err" &
pids+=($!)
window=$(timeout 30 xdotool search --sync --name '^Sparvelune$' | head -1)
grep -q '^UI: *urn:sparvelune:lv2#ui$' "$work/jalv.err" || {
  echo "65-editor: jalv.gtk3 did not pick the editor:" >&2; cat "$work/jalv.err" >&2; exit 1; }
sleep 2  # the grains of a few idle calls
eval "$(xdotool getwindowgeometry --shell "$window")"
shot() {
  ffmpeg -hide_banner -loglevel error -nostdin -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" \
    -frames:v 1 -vf "crop=$WIDTH:$HEIGHT:$X:$Y" "$1"
}
shot "$shots/jalv-gtk3.png"
"$probe" check "$shots/jalv-gtk3.png" 500
# A drag of the feedback from 20 % to 70 % of its bar: the editor shows the new value.
read -r x0 y0 < <("$probe" point feedback "$WIDTH" "$HEIGHT" 0.2)
read -r x1 y1 < <("$probe" point feedback "$WIDTH" "$HEIGHT" 0.7)
xdotool mousemove --window "$window" "$x0" "$y0" mousedown 1 sleep 0.2 \
  mousemove --window "$window" $((x0 + 15)) "$y0" sleep 0.1 \
  mousemove --window "$window" "$x1" "$y1" sleep 0.2 mouseup 1
sleep 0.5
shot "$work/dragged.png"
if cmp -s "$shots/jalv-gtk3.png" "$work/dragged.png"; then
  echo "65-editor: the drag in jalv.gtk3 changed nothing" >&2
  exit 1
fi
# A double-click and a typed value (the keyboard reaches the editor inside jalv's window): 90 %
# fills the bar beyond the 70 % of the drag.
xdotool mousemove --window "$window" "$x1" "$y1" click --repeat 2 --delay 80 1 sleep 0.3 \
  type --delay 40 90
xdotool key Return
sleep 0.8
shot "$work/typed.png"
read -r xt yt < <("$probe" point feedback "$WIDTH" "$HEIGHT" 0.8)
"$probe" filled "$work/typed.png" "$xt" "$yt"
kill "${pids[-1]}" 2>/dev/null || true
wait "${pids[-1]}" 2>/dev/null || true
# The host's values reach the editor: jalv started with the feedback at 80 % shows its bar
# filled beyond the middle.
LV2_PATH=$PWD/build/native/lv2 timeout 120 jalv.gtk3 --no-menu -c feedback=0.8 \
  urn:sparvelune:lv2 >"$work/jalv2.out" 2>"$work/jalv2.err" &
pids+=($!)
window=$(timeout 30 xdotool search --sync --name '^Sparvelune$' | head -1)
sleep 2
eval "$(xdotool getwindowgeometry --shell "$window")"
shot "$work/host-value.png"
read -r xm ym < <("$probe" point feedback "$WIDTH" "$HEIGHT" 0.6)
read -r xe ye < <("$probe" point feedback "$WIDTH" "$HEIGHT" 0.95)
"$probe" filled "$work/host-value.png" "$xm" "$ym"
! "$probe" filled "$work/host-value.png" "$xe" "$ye"
echo "65-editor: jalv.gtk3 opened the LV2 editor, drew it, took a drag and a typed value and showed the host's value"

# The Windows editors (CLAP and VST3, windows-x64) under wine64 on this display, where that
# build exists (55-clap-windows makes it): created in a host window, resized and destroyed.
if [ -f build/windows-x64/CMakeCache.txt ]; then
  cmake --build --preset windows-x64 -j "${SPARVELUNE_JOBS:-2}"
  export WINEPREFIX=$PWD/build/windows-x64/wine
  cmake/wine64-run.sh --boot
  SPARVELUNE_WINE_DISPLAY=$DISPLAY timeout 300 ctest --preset windows-x64 -R '^clap_gui_windows_test$'
  SPARVELUNE_WINE_DISPLAY=$DISPLAY timeout 300 ctest --preset windows-x64-vst3 \
    -R '^vst3_view_windows_test$'
  wineserver -k 2>/dev/null || true
  echo "65-editor: the Windows editors opened and closed under wine64"
fi
