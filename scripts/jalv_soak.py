#!/usr/bin/python3
"""The driver of scripts/jalv-soak.sh: a JACK client that feeds the plug-in in jalv and checks
what comes out, random control changes written to jalv's command input, buffer-size changes
with jack_bufsize, and jalv's memory sampled throughout. Prints the figures and exits 1 on a
crash, a non-finite output sample or memory that grew."""
import argparse
import math
import random
import re
import subprocess
import sys
import threading
import time

import jack
import numpy as np

BUFFER_SIZES = [32, 64, 128, 256, 512, 1024, 2048]
SWITCHES = {'bypass', 'mute', 'freeze'}


def control_ports(text):
    """(symbol, minimum, maximum, toggled, integer) of each control input port in lv2info's
    listing."""
    ports = []
    for block in re.split(r'\n\tPort \d+:\n', text)[1:]:
        if 'ControlPort' not in block or 'InputPort' not in block:
            continue
        field = lambda name: re.search(r'\t\t' + name + r':\s+(\S+)', block)
        ports.append((field('Symbol').group(1), float(field('Minimum').group(1)),
                      float(field('Maximum').group(1)), 'toggled' in block,
                      'integer' in block))
    return ports


def rss_kib(pid):
    """jalv's resident memory, or None once it has exited (a zombie counts as gone)."""
    try:
        with open(f'/proc/{pid}/status') as status:
            fields = dict(line.split(':', 1) for line in status if ':' in line)
    except FileNotFoundError:
        return None
    if fields.get('State', '').strip().startswith('Z') or 'VmRSS' not in fields:
        return None
    return int(fields['VmRSS'].split()[0])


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
        self.client.set_process_callback(self.process)
        self.client.set_xrun_callback(self.xrun)

    def xrun(self, delay):
        self.xruns += 1

    def process(self, frames):
        # While the buffer size changes, the ports' buffers may still have the old length.
        out = self.out.get_array()
        frames = len(out)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--seconds', type=float, default=600.0)
    parser.add_argument('--rate', type=float, default=200.0, help='control changes a second')
    parser.add_argument('--block', type=int, default=64)
    parser.add_argument('--jalv-pid', type=int, required=True)
    parser.add_argument('--controls', required=True, help="jalv's command input")
    parser.add_argument('--ports', required=True, help="lv2info's listing of the plug-in")
    args = parser.parse_args()

    with open(args.ports) as listing:
        ports = control_ports(listing.read())
    if not ports:
        sys.exit('jalv-soak: no control ports in the listing')
    monitor = Monitor('soak-monitor')
    monitor.client.activate()
    deadline = time.monotonic() + 20.0
    while not monitor.client.get_ports('sparvelune:', is_audio=True):
        if time.monotonic() > deadline:
            sys.exit('jalv-soak: jalv did not come up')
        time.sleep(0.1)
    audio = monitor.client.get_ports('sparvelune:', is_audio=True)
    inputs = [p for p in audio if p.is_input]
    outputs = [p for p in audio if p.is_output]
    monitor.client.connect(monitor.out, inputs[0])
    for source, sink in zip(outputs, monitor.ins):
        monitor.client.connect(source, sink)

    rng = random.Random(20261231)
    commands = open(args.controls, 'w', buffering=1)
    changes = 0
    sizes = []
    memory = []  # (seconds, KiB)
    start = time.monotonic()
    next_size = start + rng.uniform(2.0, 5.0)
    next_memory = start
    next_change = start
    alive = True
    while time.monotonic() - start < args.seconds:
        now = time.monotonic()
        if now >= next_memory:
            kib = rss_kib(args.jalv_pid)
            if kib is None:
                alive = False
                break
            memory.append((now - start, kib))
            next_memory += 1.0
        if now >= next_size:
            # Mostly back to the soak's block length, else any size JACK offers.
            size = args.block if sizes and sizes[-1] != args.block else rng.choice(BUFFER_SIZES)
            subprocess.run(['jack_bufsize', str(size)], check=False, stdout=subprocess.DEVNULL)
            sizes.append(size)
            next_size = now + rng.uniform(2.0, 5.0)
        while next_change <= now:
            symbol, low, high, toggled, integer = rng.choice(ports)
            if toggled:
                value = 1.0 if rng.random() < (0.05 if symbol in SWITCHES else 0.5) else 0.0
            else:
                value = rng.uniform(low, high)
                if integer:
                    value = float(round(value))
            commands.write(f'{symbol} = {value:.6g}\n')
            changes += 1
            next_change += 1.0 / args.rate
        time.sleep(0.002)
    elapsed = time.monotonic() - start
    if alive:
        subprocess.run(['jack_bufsize', str(args.block)], check=False, stdout=subprocess.DEVNULL)
        kib = rss_kib(args.jalv_pid)
        alive = kib is not None
        if alive:
            memory.append((elapsed, kib))
    monitor.client.deactivate()
    monitor.client.close()

    # Memory after the first minute (buffers sized, caches warm) against the end.
    settled = [kib for seconds, kib in memory if seconds >= min(60.0, elapsed / 4)]
    first, last = (settled[0], settled[-1]) if settled else (0, 0)
    top = max(settled) if settled else 0
    print(f'jalv soak: {elapsed:.0f} s, {changes} control changes ({changes / elapsed:.0f}/s), '
          f'{len(sizes)} buffer-size changes (sizes {sorted(set(sizes))}), '
          f'{monitor.checked} output samples checked, {monitor.non_finite} non-finite, '
          f'peak {monitor.peak:.3g}, {monitor.xruns} xruns; jalv '
          f'{"alive" if alive else "GONE"}, memory {first} KiB after the first minute, '
          f'{last} KiB at the end, at most {top} KiB')
    grew = last > first * 1.05 + 1024
    if not alive or monitor.non_finite or grew or monitor.checked == 0:
        sys.exit(1)


if __name__ == '__main__':
    main()
