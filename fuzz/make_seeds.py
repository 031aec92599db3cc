#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/), each seed a short,
readable session in the byte language the target reads. Run again after changing it. Inputs
that fuzzing found worth keeping (short_room_long_frames) sit beside these and are not
written here."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Indices into the tables of host_calls_fuzzer.cpp.
D = {'nan': 0, 'inf': 2, '-inf': 3, '0': 4, '1': 6, '0.5': 8, '5': 9, '20': 10, '24': 11,
     '-24': 12, '100': 13, '-100': 14, '500': 15, '1000': 16, '4000': 17, '10000': 18,
     '12': 19, '-12': 20, '95': 21, 'huge': 22, 'subnormal': 24, '0.1': 27, '3': 31}
I = {0: 0, 1: 1, -1: 2, 2: 3, 3: 4, 5: 5, 10: 6, 99: 7, 100: 8, 101: 9, 500: 10}
FLAGS = {0x02: 0, 0x40: 1, 0x41: 2, 0x20: 3, 0x21: 4, 0x04: 5, 0x05: 6, 0x08: 7, 0x09: 8,
         0x140: 9, 0x120: 10, 0x104: 11, 0x108: 12, 0x01: 13, 0x100: 14, 0: 16, 0x6e: 17}
RATES = {8000: 0, 22050: 2, 44100: 3, 48000: 4, 96000: 6, 192000: 7, 384000: 8, 0: 9, 1: 10}
FRAMES = {0: 0, 1: 1, 64: 3, 256: 4, 512: 6, 1024: 8, 2048: 9, 4096: 10}


def dbl(name):
    if isinstance(name, (int, float)) and not isinstance(name, bool):
        return bytes([150]) + struct.pack('<h', int(name * 8))
    return bytes([D[name]])


def integer(value):
    return bytes([I[value]]) if value in I else bytes([200]) + struct.pack('<i', value)


def header(rate=44100, width=1, frame=512, frame_size=512):
    return integer(frame_size) + bytes([RATES[rate], width, FRAMES[frame]])


def set_range(index, low, high):
    return bytes([0, index]) + dbl(low) + dbl(high) + integer(0)


def set_scalar(index, value):
    return bytes([0, index]) + dbl(value) + dbl('0') + integer(0)


def set_int(index, value):
    return bytes([0, index]) + integer(value) + integer(0)


def set_pin_type(flags):
    return bytes([0, 0, FLAGS[flags]]) + integer(0) + bytes(8) + integer(0)


def start():
    return bytes([6])


def host_frame_length(frame, width=1):
    return bytes([7, FRAMES[frame], width])


def rate_changed(rate):
    return bytes([5, RATES[rate], 1])


def frame_size_changed(size):
    return bytes([4]) + integer(size) + bytes([1])


def process(n, in_flags=0x40, out_flags=0x40, data=True, fill='noise', level=30):
    pin = lambda flags, with_data: bytes([FLAGS[flags]]) + bytes(4) + bytes([1 if with_data else 0])
    body = bytes([10, 64]) + struct.pack('<H', n)
    body += pin(in_flags, data)
    if fill == 'noise':
        body += bytes([2]) + struct.pack('<I', 12345 + n) + bytes([level])
    elif fill == 'silence':
        body += bytes([0])
    else:  # 16-bit ramp
        body += bytes([4]) + struct.pack('<H', 300)
    body += bytes([1])  # outputs as long as the input
    body += pin(out_flags, True) + pin(out_flags, True) + integer(0)
    return body


def heavy():
    return (set_range(5, '500', '10000') + set_range(5, '500', '10000') +
            set_range(9, '100', '500') + set_range(9, '100', '500') + set_int(10, 100) +
            set_scalar(15, '4000') + set_range(6, '-12', '12') + set_range(6, '-12', '12') +
            set_scalar(11, '0.5') + set_scalar(12, '1') + set_scalar(13, '0.5'))


HOST_CALLS = {
    'plain_session': header() + start() + b''.join(process(512) for _ in range(8)),
    'heavy_grains': header() + heavy() + start() + b''.join(process(512) for _ in range(6)),
    'every_format': header() + start() + b''.join(
        process(300, i, o, fill='ramp' if i == 0x08 else 'noise')
        for i in (0x08, 0x04, 0x20, 0x40, 0x02) for o in (0x08, 0x04, 0x20, 0x40)),
    'no_sample_data': header() + start() + process(512, data=False) + process(512, 0x08, 0x08,
                                                                              data=False),
    'pin_types_and_lengths': header() + start() + host_frame_length(256) + set_pin_type(0x21) +
    process(1000, 0x20, 0x20) + host_frame_length(0) + set_pin_type(0x09) +
    process(512, 0x08, 0x08, fill='ramp') + host_frame_length(4096) + set_pin_type(0x140) +
    process(4096) + set_pin_type(0x08) + process(64),
    'rates': header(rate=8000) + start() + process(512) + rate_changed(384000) + process(2048) +
    rate_changed(0) + process(512) + rate_changed(1) + process(100) + rate_changed(96000) +
    start() + process(512),
    'switches_and_freeze': header() + start() + set_int(1, 5) + process(512) + set_int(1, 0) +
    set_int(2, 1) + process(512) + set_int(2, 0) + set_int(14, 1) + set_scalar(12, '1') +
    process(512) + process(512) + set_int(14, 0) + process(512),
    'special_values': header() + start() + set_range(3, 'nan', 'inf') + set_scalar(12, 'nan') +
    set_range(9, '-inf', 'huge') + process(256) + set_range(3, '-24', '24') +
    set_scalar(12, '0.5') + set_range(9, '5', '500') + start() + process(256),
    'short_delays': header() + start() + set_range(5, '3', '3') + set_range(5, '0', '20') +
    set_range(9, '5', '20') + set_scalar(15, '4000') + set_scalar(11, '1') + process(512) +
    set_range(5, '0', '0') + process(512),
    'host_queries': header() + bytes([8]) + bytes([2, 0]) + bytes([2, 9]) + bytes([3, 1, 2, 0, 1,
                                                                                    11, 6]) +
    bytes([9]) + integer(7) + bytes([1, 1]) + integer(0) * 4 + frame_size_changed(1024) +
    frame_size_changed(1024),
    'decay_to_silence': header() + heavy() + set_range(3, '0', '0') + start() + process(4096) +
    b''.join(process(4096, fill='silence') for _ in range(6)),
}

# real_fft_fuzzer.cpp: tag (order), flag selector and flag, hint, null-out byte, transforms,
# then per transform: data kind and data, work byte(s), second-work byte.
def fft(order, flag_index, transforms=1, data=b'\x01' + struct.pack('<IH', 3, 1000)):
    body = bytes([order, 0, flag_index]) + bytes(4) + bytes([1, transforms])
    for _ in range(transforms):
        body += data + bytes([1, 7]) + bytes([0])
    return body


REAL_FFT = {
    'small_orders': b''.join(fft(order, flag) for order in range(0, 7) for flag in range(4)),
    'order_10_round_trips': b''.join(fft(10, flag, 2) for flag in range(4)),
    'order_13_work_buffer': fft(13, 1) + fft(14, 3),
    'bad_arguments': bytes([200, 0, 0]) + bytes(4) + bytes([1]) + bytes([201, 0, 4]) + bytes(4) +
    bytes([1]) + bytes([3, 255, 2]) + bytes(4) + bytes([1]) + bytes([3, 0, 0, 0, 0, 0, 0, 0]),
    'patterns': fft(8, 2, 1, bytes([2, 16]) + bytes(range(256 - 17, 256))) +
    fft(9, 3, 1, bytes([0]) + struct.pack('<8d', 1, -1, 0.5, 1e300, -1e-300, 0, 3, 4)),
}

for target, seeds in (('host_calls', HOST_CALLS), ('real_fft', REAL_FFT)):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
