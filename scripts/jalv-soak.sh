#!/usr/bin/env bash
# The LV2 plug-in in a real host under load: jalv on a JACK server with the dummy backend,
# random control changes at RATE per second, and a buffer-size change with jack_bufsize every
# few seconds, for SECONDS (default 600 s at 64-sample blocks, 200 changes a second). A JACK
# client of scripts/jalv_soak.py feeds the plug-in noise bursts and a full-scale square wave
# and checks every output sample; jalv's memory is sampled throughout. Fails on a crash, a
# non-finite output sample or memory that grew. Memory is compared like with like: the
# plug-in's buffers follow the sizing values drawn (input delay, grain duration, maximum
# grains), not the block length, so every 30 s a checkpoint holds BLOCK and those ports at
# their defaults for a few seconds, and the last checkpoint may exceed the first after the
# first minute by at most 8 MiB (scripts/jalv_soak.py says why). Run by hand (as root for the
# packages), not in CI:
#
#   scripts/jalv-soak.sh [--plugin URI] [--trace FILE] [SECONDS [BLOCK [RATE]]]
#
# --plugin soaks another installed LV2 plug-in the same way (say the example amplifier
# http://lv2plug.in/plugins/eg-amp from lv2-examples), to tell the host's share of any growth
# from ours; --trace writes every memory sample (time, block length in force, resident KiB by
# kind) to FILE as CSV.
set -euo pipefail
cd "$(dirname "$0")/.."
plugin=urn:sparvelune:lv2
# The ports whose values size the plug-in's buffers; the checkpoints hold them at their defaults.
sizing=delay_low,delay_high,duration_low,duration_high,max_grains
trace=()
while [ $# -gt 0 ]; do
  case $1 in
    --plugin) plugin=$2; sizing=; shift 2 ;;
    --trace) trace=(--trace "$(realpath -m "$2")"); shift 2 ;;
    *) break ;;
  esac
done
seconds=${1:-600}
block=${2:-64}
rate=${3:-200}

bash scripts/install-deps.sh soak
cmake --preset native >/dev/null
cmake --build --preset native -j "${SPARVELUNE_JOBS:-$(nproc)}" --target sparvelune_lv2_bundle >/dev/null
work=$(mktemp -d)
# A fixed name: jackd leaves its entry in JACK's registry of at most 8 servers when it ends,
# and only a server of the same name takes a stale entry over.
server=sparvelune-soak
cleanup() {
  kill "${jalv_pid:-}" "${jackd_pid:-}" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cmake --install build/native --component lv2 --prefix "$work" >/dev/null
export LV2_PATH="$work/lib/lv2:/usr/lib/lv2"
export JACK_DEFAULT_SERVER=$server JACK_NO_AUDIO_RESERVATION=1

jackd --no-realtime --name "$server" -d dummy -r 48000 -p "$block" >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait --wait --timeout 20 >/dev/null 2>&1 || { echo "jalv-soak: jackd did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

# jalv takes its commands ("SYMBOL = VALUE") on stdin, here from a pipe that the driver writes.
# With malloc's mmap threshold fixed at 64 KiB (glibc otherwise raises it to the size of each
# large block freed), buffers of that size or more are mapped on their own and unmapped when
# freed, so jalv's resident size shows what it holds rather than what the heap kept of buffers
# freed long ago.
mkfifo "$work/controls"
MALLOC_MMAP_THRESHOLD_=65536 jalv -n soaked -x "$plugin" <"$work/controls" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/controls"  # keeps the pipe open for jalv until the driver is done

status=0
/usr/bin/python3 scripts/jalv_soak.py --seconds "$seconds" --rate "$rate" --block "$block" \
  --jalv-pid "$jalv_pid" --controls /dev/fd/3 --ports <(lv2info "$plugin") --client soaked \
  --sizing "$sizing" "${trace[@]}" ||
  status=$?
exec 3>&-
if [ $status -ne 0 ]; then
  echo "jalv-soak: failed; the last lines of jalv's output:" >&2
  tail -20 "$work/jalv.log" >&2
fi
exit $status
