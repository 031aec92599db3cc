#!/usr/bin/python3
"""The driver of scripts/jalv-soak.sh: a JACK client that feeds the plug-in in jalv and checks
what comes out, random control changes written to jalv's command input, buffer-size changes
with jack_bufsize, and jalv's memory sampled throughout. Prints the figures and exits 1 on a
crash, a non-finite output sample or memory that grew.

Memory is judged like with like. The plug-in's buffers follow the sizing values drawn at
random (the input delay's and grain duration's high bounds and the maximum number of grains
take them from well under 1 MB to about 23 MB, and to about 40 MB while new grain buffers are
built beside the old ones), so jalv's resident size wanders with them, and not with the block
length (JACK's port buffers are shared memory of a fixed size). Every
CHECKPOINT_EVERY seconds the driver therefore sets the block length to the soak's and the
sizing ports to their defaults, keeps them there for HOLD seconds while the other ports go on
changing at the full rate, and then takes a checkpoint sample. The verdict compares the first
checkpoint after the warm-up with the last, which is taken the same way at the end."""
import argparse
import math
import os
import random
import re
import subprocess
import sys
import time

import jack
import numpy as np

BUFFER_SIZES = [32, 64, 128, 256, 512, 1024, 2048]
SWITCHES = {'bypass', 'mute', 'freeze'}
CHECKPOINT_EVERY = 30.0
# Long enough for a sizing value to settle in the plug-in (80 ms), for its worker to build the
# buffers again and for the block length to have held a while.
HOLD = 3.0
# Checkpoints before this many seconds (jalv's and JACK's first allocations, caches warm) are
# not compared.
WARM_UP = 60.0
# The growth allowed from the first compared checkpoint to the last. jalv runs with a fixed
# malloc mmap threshold of 64 KiB (see jalv-soak.sh), so a freed buffer of that size or more
# leaves the resident set. What the allocator keeps of the smaller grain buffers freed before a
# checkpoint is bounded by their largest set, 100 slots of under 64 KiB (6.25 MiB); across the
# checkpoints of a ten-minute run it varied within 4.1 MiB, without a trend. (With glibc's
# default, adjusting threshold the checkpoints of a five-minute run varied by 14 MiB.)
TOLERANCE_KIB = 8192
MEMORY_FIELDS = ('VmRSS', 'RssAnon', 'RssFile', 'RssShmem')


def control_ports(text):
    """(symbol, minimum, maximum, default, toggled, integer) of each control input port in
    lv2info's listing."""
    ports = []
    for block in re.split(r'\n\tPort \d+:\n', text)[1:]:
        if 'ControlPort' not in block or 'InputPort' not in block:
            continue
        field = lambda name: re.search(r'\t\t' + name + r':\s+(\S+)', block)
        low, high = float(field('Minimum').group(1)), float(field('Maximum').group(1))
        default = field('Default')
        ports.append((field('Symbol').group(1), low, high,
                      float(default.group(1)) if default else low, 'toggled' in block,
                      'integer' in block))
    return ports


def memory_kib(pid):
    """jalv's resident memory in KiB by kind (/proc/PID/status), or None once it has exited (a
    zombie counts as gone)."""
    try:
        with open(f'/proc/{pid}/status') as status:
            fields = dict(line.split(':', 1) for line in status if ':' in line)
    except FileNotFoundError:
        return None
    if fields.get('State', '').strip().startswith('Z') or 'VmRSS' not in fields:
        return None
    return {name: int(fields[name].split()[0]) for name in MEMORY_FIELDS if name in fields}


class Monitor:
    """The JACK client: noise bursts and a full-scale square wave out to the plug-in's input,
    its two outputs in and checked sample by sample."""

    def __init__(self, name):
        self.client = jack.Client(name, no_start_server=True)
        self.out = self.client.outports.register('signal')
        self.ins = [self.client.inports.register('left'), self.client.inports.register('right')]
        self.t = 0
        self.rng = np.random.default_rng(7)
        self.checked = 0
        self.non_finite = 0
        self.peak = 0.0
        self.xruns = 0
        self.size = 0  # the block length of the last cycle, and since when it has held
        self.size_since = time.monotonic()
        self.client.set_process_callback(self.process)
        self.client.set_xrun_callback(self.xrun)

    def xrun(self, delay):
        self.xruns += 1

    def process(self, frames):
        # While the buffer size changes, the ports' buffers may still have the old length.
        out = self.out.get_array()
        frames = len(out)
        if frames != self.size:
            self.size = frames
            self.size_since = time.monotonic()
        t = np.arange(self.t, self.t + frames)
        phase = (t // 48000) % 6  # a second each: noise, square, silence, noise, square, tone
        noise = self.rng.uniform(-0.5, 0.5, frames)
        square = np.where((t // 120) % 2 == 0, 1.0, -1.0)
        tone = 0.8 * np.sin(2 * math.pi * 220.0 * t / 48000.0)
        signal = np.select([phase % 3 == 0, phase % 3 == 1, phase == 2, phase == 5],
                           [noise, square, np.zeros(frames), tone], noise)
        out[:] = signal
        self.t += frames
        for port in self.ins:
            samples = port.get_array()
            finite = np.isfinite(samples)
            self.non_finite += int(samples.size - np.count_nonzero(finite))
            if finite.any():
                self.peak = max(self.peak, float(np.max(np.abs(samples[finite]))))
            self.checked += samples.size


def memory_verdict(memory, elapsed):
    """Whether jalv's memory grew, and the figures, from the checkpoints after the warm-up."""
    compared = [(seconds, kib) for seconds, checkpoint, kib in memory
                if checkpoint and seconds >= min(WARM_UP, elapsed / 4)]
    if len(compared) < 2:
        return True, f'memory: only {len(compared)} checkpoints after the warm-up'
    first, last = compared[0][1], compared[-1][1]
    top = max(kib['VmRSS'] for seconds, kib in compared)
    anywhere = max(kib['VmRSS'] for seconds, checkpoint, kib in memory)
    growth = last['VmRSS'] - first['VmRSS']
    kinds = ', '.join(f'{name} {first.get(name, 0)} -> {last.get(name, 0)}'
                      for name in MEMORY_FIELDS[1:])
    report = (f'memory at the checkpoints ({len(compared)} from {compared[0][0]:.0f} s to '
              f'{compared[-1][0]:.0f} s): first {first["VmRSS"]} KiB, last {last["VmRSS"]} KiB '
              f'({growth:+d} KiB, {TOLERANCE_KIB} allowed), peak {top} KiB ({kinds}); '
              f'peak between checkpoints {anywhere} KiB')
    return growth > TOLERANCE_KIB, report


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--seconds', type=float, default=600.0)
    parser.add_argument('--rate', type=float, default=200.0, help='control changes a second')
    parser.add_argument('--block', type=int, default=64)
    parser.add_argument('--jalv-pid', type=int, required=True)
    parser.add_argument('--controls', required=True, help="jalv's command input")
    parser.add_argument('--ports', required=True, help="lv2info's listing of the plug-in")
    parser.add_argument('--client', default='soaked', help="jalv's JACK client name")
    parser.add_argument('--sizing', default='',
                        help='comma-separated symbols of the ports that size buffers')
    parser.add_argument('--checkpoint-every', type=float, default=CHECKPOINT_EVERY)
    parser.add_argument('--trace', help='writes every memory sample here (CSV)')
    args = parser.parse_args()

    with open(args.ports) as listing:
        ports = control_ports(listing.read())
    if not ports:
        sys.exit('jalv-soak: no control ports in the listing')
    sizing = [port for port in ports if port[0] in set(filter(None, args.sizing.split(',')))]
    steady = [port for port in ports if port not in sizing]
    monitor = Monitor('soak-monitor')
    monitor.client.activate()
    deadline = time.monotonic() + 20.0
    while not monitor.client.get_ports(args.client + ':', is_audio=True):
        if time.monotonic() > deadline:
            sys.exit('jalv-soak: jalv did not come up')
        time.sleep(0.1)
    audio = monitor.client.get_ports(args.client + ':', is_audio=True)
    inputs = [p for p in audio if p.is_input]
    outputs = [p for p in audio if p.is_output]
    monitor.client.connect(monitor.out, inputs[0])
    for source, sink in zip(outputs, monitor.ins):
        monitor.client.connect(source, sink)

    rng = random.Random(20261231)
    commands = open(args.controls, 'w', buffering=1)
    changes = 0
    sizes = []
    memory = []  # (seconds, checkpoint, KiB by kind)
    trace = []  # (seconds, block length, how long it has held, checkpoint, KiB by kind)

    def set_size(size):
        subprocess.run(['jack_bufsize', str(size)], check=False, stdout=subprocess.DEVNULL)
        sizes.append(size)

    def sample(now, checkpoint):
        kib = memory_kib(args.jalv_pid)
        if kib is not None:
            memory.append((now - start, checkpoint, kib))
            trace.append((now - start, monitor.size, now - monitor.size_since, checkpoint, kib))
        return kib is not None

    def hold(now):
        """Starts a checkpoint's hold: the soak's block length, the sizing ports at their
        defaults."""
        if not sizes or sizes[-1] != args.block:
            set_size(args.block)
        for symbol, low, high, default, toggled, integer in sizing:
            commands.write(f'{symbol} = {default:.6g}\n')
        return now + HOLD

    start = time.monotonic()
    next_size = start + rng.uniform(2.0, 5.0)
    next_memory = start
    next_change = start
    next_checkpoint = start + args.checkpoint_every
    held_until = None  # the end of the current checkpoint's hold
    alive = True
    while alive:
        now = time.monotonic()
        ending = now - start >= args.seconds
        if held_until is None and (now >= next_checkpoint or ending):
            held_until = hold(now)
        if (held_until is not None and now >= held_until and monitor.size == args.block and
                now - monitor.size_since >= 1.0):
            alive = sample(now, True)
            held_until = None
            next_checkpoint = now + args.checkpoint_every
            next_size = max(next_size, now)
            if ending:
                break
        if now >= next_memory:
            alive = alive and sample(now, False)
            next_memory += 1.0
        if held_until is None and now >= next_size:
            # Mostly back to the soak's block length, else any size JACK offers.
            set_size(args.block if sizes and sizes[-1] != args.block else rng.choice(BUFFER_SIZES))
            next_size = now + rng.uniform(2.0, 5.0)
        while next_change <= now:
            pool = steady if held_until is not None else ports
            symbol, low, high, default, toggled, integer = rng.choice(pool or ports)
            if toggled:
                value = 1.0 if rng.random() < (0.05 if symbol in SWITCHES else 0.5) else 0.0
            else:
                value = rng.uniform(low, high)
                if integer:
                    value = float(round(value))
            commands.write(f'{symbol} = {value:.6g}\n')
            changes += 1
            next_change += 1.0 / args.rate
        if ending and now - start > args.seconds + 4 * HOLD:
            break  # the block length never came back: no last checkpoint
        time.sleep(0.002)
    elapsed = time.monotonic() - start
    alive = alive and memory_kib(args.jalv_pid) is not None
    if args.trace:
        with open(args.trace, 'w') as out:
            out.write('seconds,block,held,checkpoint,' + ','.join(MEMORY_FIELDS) + '\n')
            for seconds, size, held, checkpoint, kib in trace:
                out.write(f'{seconds:.1f},{size},{held:.1f},{int(checkpoint)},' +
                          ','.join(str(kib.get(name, '')) for name in MEMORY_FIELDS) + '\n')

    grew, report = memory_verdict(memory, elapsed)
    print(f'jalv soak: {elapsed:.0f} s, {changes} control changes ({changes / elapsed:.0f}/s), '
          f'{len(sizes)} buffer-size changes (sizes {sorted(set(sizes))}), '
          f'{monitor.checked} output samples checked, {monitor.non_finite} non-finite, '
          f'peak {monitor.peak:.3g}, {monitor.xruns} xruns; jalv '
          f'{"alive" if alive else "GONE"}')
    print(report)
    failed = not alive or monitor.non_finite or grew or monitor.checked == 0
    # No deactivate or close: under load JACK may cancel the client's process thread while it
    # holds the interpreter's lock, and then the driver would hang. Leaving ends the client.
    sys.stdout.flush()
    os._exit(1 if failed else 0)


if __name__ == '__main__':
    main()
