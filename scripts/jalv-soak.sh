#!/usr/bin/env bash
# The LV2 plug-in in a real host under load: jalv on a JACK server with the dummy backend,
# random control changes at RATE per second, and a buffer-size change with jack_bufsize every
# few seconds, for SECONDS (default 600 s at 64-sample blocks, 200 changes a second). A JACK
# client of scripts/jalv_soak.py feeds the plug-in noise bursts and a full-scale square wave
# and checks every output sample; jalv's memory is sampled throughout. Fails on a crash, a
# non-finite output sample or memory that keeps growing. Run by hand (as root for the
# packages), not in CI:
#
#   scripts/jalv-soak.sh [SECONDS [BLOCK [RATE]]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
block=${2:-64}
rate=${3:-200}

bash scripts/install-deps.sh soak
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-$(nproc)}" --target sparvelune_lv2 >/dev/null
work=$(mktemp -d)
server=sparvelune-soak-$$
cleanup() {
  kill "${jalv_pid:-}" "${jackd_pid:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cmake --install build/native --component lv2 --prefix "$work" >/dev/null
export LV2_PATH="$work/lib/lv2"
export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime --name "$server" -d dummy -r 48000 -p "$block" >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait --wait --timeout 20 >/dev/null 2>&1 || { echo "jalv-soak: jackd did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

# jalv takes its commands ("SYMBOL = VALUE") on stdin, here from a pipe that the driver writes.
mkfifo "$work/controls"
jalv -n sparvelune -x urn:sparvelune:lv2 <"$work/controls" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/controls"  # keeps the pipe open for jalv until the driver is done

status=0
/usr/bin/python3 scripts/jalv_soak.py --seconds "$seconds" --rate "$rate" --block "$block" \
  --jalv-pid "$jalv_pid" --controls /dev/fd/3 --ports <(lv2info urn:sparvelune:lv2) ||
  status=$?
exec 3>&-
if [ $status -ne 0 ]; then
  echo "jalv-soak: failed; the last lines of jalv's output:" >&2
  tail -20 "$work/jalv.log" >&2
fi
exit $status
