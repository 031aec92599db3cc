#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (fuzz/corpus/<target>/), each seed a short,
readable session in the byte language the target reads. Run again after changing it. Inputs
that fuzzing found worth keeping (short_room_long_frames) sit beside these and are not
written here."""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def read(path):
    with open(os.path.join(ROOT, path), encoding='utf-8') as f:
        return f.read()


def array(source, name):
    """The elements of the C++ array `name` in source, as written."""
    body = re.search(r'\b' + name + r'\[\] = \{(.*?)\};', source, re.S).group(1)
    return [item.strip() for item in body.split(',') if item.strip()]


def positions(items, parse):
    """Each value's first position in the array, for the elements parse understands."""
    table = {}
    for position, item in enumerate(items):
        try:
            value = parse(item)
        except ValueError:
            continue
        table.setdefault(value, position)
    return table


# The fuzzer picks values by their position in its tables (host_session.h); the seeds
# name values and look the positions up there.
FUZZER = read('fuzz/host_session.h')
DOUBLES = array(FUZZER, 'kDoubles')
D = {str(value if value != int(value) else int(value)): position
     for value, position in positions(DOUBLES, float).items()}
D.update({'nan': DOUBLES.index('kNaN'), 'inf': DOUBLES.index('kInf'),
          '-inf': DOUBLES.index('-kInf'), 'huge': DOUBLES.index('1e300'),
          'subnormal': DOUBLES.index('4e-320')})
I = positions(array(FUZZER, 'kInts'), int)
FLAGS = positions(array(FUZZER, 'kFlags'), lambda item: int(item, 0))
RATES = positions(array(FUZZER, 'kRates'), int)
FRAMES = positions(array(FUZZER, 'kFrameLengths'), int)

# Parameter indices, from the effect's parameter table.
PARAM = {name: int(index) for name, index in
         re.findall(r'\b(Param\w+) = (\d+),', read('sdk/parameters.h'))}
GAIN, DELAY, PITCH, DURATION = (PARAM['ParamGainRange'], PARAM['ParamInputDelayRange'],
                                PARAM['ParamPitchRange'], PARAM['ParamGrainDuration'])
BYPASS, MUTE, FREEZE, MAX_GRAINS = (PARAM['ParamBypass'], PARAM['ParamMute'],
                                    PARAM['ParamFreeze'], PARAM['ParamMaxGrains'])
CORRELATION, FEEDBACK, MIX, RATE = (PARAM['ParamCorrelation'], PARAM['ParamFeedback'],
                                    PARAM['ParamMix'], PARAM['ParamGrainsPerSecond'])
PIN_TYPE = PARAM['ParamPinType']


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
    return bytes([0, PIN_TYPE, FLAGS[flags]]) + integer(0) + bytes(8) + integer(0)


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
    return (set_range(DELAY, '500', '10000') + set_range(DELAY, '500', '10000') +
            set_range(DURATION, '100', '500') + set_range(DURATION, '100', '500') +
            set_int(MAX_GRAINS, 100) + set_scalar(RATE, '4000') + set_range(PITCH, '-12', '12') +
            set_range(PITCH, '-12', '12') + set_scalar(CORRELATION, '0.5') +
            set_scalar(FEEDBACK, '1') + set_scalar(MIX, '0.5'))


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
    'switches_and_freeze': header() + start() + set_int(BYPASS, 5) + process(512) +
    set_int(BYPASS, 0) + set_int(MUTE, 1) + process(512) + set_int(MUTE, 0) +
    set_int(FREEZE, 1) + set_scalar(FEEDBACK, '1') + process(512) + process(512) +
    set_int(FREEZE, 0) + process(512),
    'special_values': header() + start() + set_range(GAIN, 'nan', 'inf') +
    set_scalar(FEEDBACK, 'nan') + set_range(DURATION, '-inf', 'huge') + process(256) +
    set_range(GAIN, '-24', '24') + set_scalar(FEEDBACK, '0.5') + set_range(DURATION, '5', '500') +
    start() + process(256),
    'short_delays': header() + start() + set_range(DELAY, '3', '3') + set_range(DELAY, '0', '20') +
    set_range(DURATION, '5', '20') + set_scalar(RATE, '4000') + set_scalar(CORRELATION, '1') +
    process(512) + set_range(DELAY, '0', '0') + process(512),
    'host_queries': header() + bytes([8]) + bytes([2, 0]) + bytes([2, 9]) + bytes([3, 1, 2, 0, 1,
                                                                                    11, 6]) +
    bytes([9]) + integer(7) + bytes([1, 1]) + integer(0) * 4 + frame_size_changed(1024) +
    frame_size_changed(1024),
    'decay_to_silence': header() + heavy() + set_range(GAIN, '0', '0') + start() + process(4096) +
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

# clap_state_fuzzer.cpp: flags, longest read, misbehaving position (u16) and how, then the
# stream: a state "SPVLCLAP", version, entry count, entries (id, double), FNV-1a checksum.
CLAP_RESEAL, CLAP_PROCESS, CLAP_STEREO, CLAP_WHILE_ACTIVE = 1, 2, 4, 8
CLAP_ERROR, CLAP_EARLY_END, CLAP_OVERLONG, CLAP_ODD_ERROR = 1, 2, 3, 4
KINDS = {PARAM[name]: kind for name, kind in
         re.findall(r'\{(Param\w+), "[^"]*", "[\w-]+", (Kind\w+)', read('sdk/parameters.h'))}
CLAP_IDS = {}
for index, kind in sorted(KINDS.items()):
    if kind == 'KindPinType':
        continue
    CLAP_IDS[index] = (index * 10, index * 10 + 1) if kind == 'KindRange' else (index * 10,)
CLAP_SEED_ID = 1000


def fnv1a(data):
    value = 2166136261
    for byte in data:
        value = ((value ^ byte) * 16777619) & 0xFFFFFFFF
    return value


def clap_state(entries, version=1, count=None, seal=True):
    body = b'SPVLCLAP' + struct.pack('<II', version, len(entries) if count is None else count)
    for key, value in entries:
        body += struct.pack('<Id', key, value)
    return body + struct.pack('<I', fnv1a(body) if seal else 0)


def clap_input(state, flags=0, chunk=0, bad_at=0xFFFF, how=0, after=b''):
    return bytes([flags, chunk]) + struct.pack('<HB', bad_at, how) + state + after


EVERY_VALUE = [(key, 0.5 * (n + 1)) for n, key in
               enumerate(k for keys in CLAP_IDS.values() for k in keys)] + [(CLAP_SEED_ID, 7.0)]
BUSY = [(CLAP_IDS[DELAY][0], 20.0), (CLAP_IDS[DELAY][1], 60.0), (CLAP_IDS[RATE][0], 4000.0),
        (CLAP_IDS[MAX_GRAINS][0], 100.0), (CLAP_IDS[FEEDBACK][0], 1.0),
        (CLAP_IDS[GAIN][0], 24.0), (CLAP_IDS[GAIN][1], 24.0), (CLAP_SEED_ID, 3.0)]
EXTREMES = [(key, value) for keys in CLAP_IDS.values() for key, value in
            zip(keys, (-1e300, 1e300))] + [(CLAP_SEED_ID, 1e12)]
CLAP_STATE = {
    'every_value': clap_input(clap_state(EVERY_VALUE)),
    'busy_then_process': clap_input(clap_state(BUSY), CLAP_RESEAL | CLAP_PROCESS),
    'extremes_stereo': clap_input(clap_state(EXTREMES), CLAP_RESEAL | CLAP_PROCESS | CLAP_STEREO),
    'while_active': clap_input(clap_state(BUSY), CLAP_RESEAL | CLAP_WHILE_ACTIVE | CLAP_PROCESS),
    'empty_state': clap_input(clap_state([])),
    'short_reads': clap_input(clap_state(EVERY_VALUE), CLAP_RESEAL, chunk=3),
    'stream_error': clap_input(clap_state(BUSY), CLAP_RESEAL, chunk=5, bad_at=20, how=CLAP_ERROR),
    'early_end': clap_input(clap_state(BUSY), CLAP_RESEAL, bad_at=40, how=CLAP_EARLY_END),
    'overlong_read': clap_input(clap_state(BUSY), CLAP_RESEAL, chunk=7, bad_at=16,
                                how=CLAP_OVERLONG),
    'odd_error': clap_input(clap_state(BUSY), CLAP_RESEAL, bad_at=0, how=CLAP_ODD_ERROR),
    'followed_by_other_data': clap_input(clap_state(BUSY), CLAP_RESEAL, after=b'\x00' * 64),
    'truncated': clap_input(clap_state(EVERY_VALUE)[:100], CLAP_RESEAL),
    'newer_version': clap_input(clap_state(BUSY, version=2)),
    'bad_checksum': clap_input(clap_state(BUSY, seal=False)),
    'count_too_large': clap_input(clap_state(BUSY, count=257), CLAP_RESEAL),
    'repeated_and_unknown_ids': clap_input(
        clap_state([(CLAP_SEED_ID, 1.0), (CLAP_SEED_ID, 2.0)]) +
        clap_state([(999, 1.0)]), CLAP_RESEAL),
    'not_finite': clap_input(clap_state([(CLAP_IDS[MIX][0], float('nan')),
                                         (CLAP_IDS[GAIN][0], float('inf'))]), CLAP_RESEAL),
}

# lv2_state_fuzzer.cpp: the Turtle of a state file after the target's prefixes (atom, lv2,
# pset, rdfs, state, xsd), the state being the file's subject <>. Port symbols: the short name with _ for -, and _low or _high
# for a range bound; then "seed".
SHORT = {PARAM[name]: short for name, short in
         re.findall(r'\{(Param\w+), "[^"]*", "([\w-]+)", Kind', read('sdk/parameters.h'))}


def symbols(index):
    base = SHORT[index].replace('-', '_')
    return (base + '_low', base + '_high') if KINDS[index] == 'KindRange' else (base,)


def lv2_preset(ports, plugin='urn:sparvelune:lv2', subject='<>'):
    """ports: (symbol, Turtle value) pairs."""
    body = ' ,\n'.join('  [ lv2:symbol "%s" ; pset:value %s ]' % port for port in ports)
    return ('%s a pset:Preset ;\n  lv2:appliesTo <%s> ;\n  rdfs:label "seed" ;\n  lv2:port\n%s .\n'
            % (subject, plugin, body)).encode()


EVERY_PORT = [symbol for index in sorted(CLAP_IDS) for symbol in symbols(index)]
LV2_STATE = {
    'every_port': lv2_preset([(symbol, '%.1f' % (0.5 * (n + 1)))
                              for n, symbol in enumerate(EVERY_PORT)] + [('seed', '7')]),
    'runaway_stereo': lv2_preset(
        [('delay_low', '20.0'), ('delay_high', '60.0'), ('grains_per_second', '4000.0'),
         ('max_grains', '100'), ('feedback', '1.0'), ('gain_low', '24.0'), ('gain_high', '24.0'),
         ('duration_low', '5.0'), ('duration_high', '10.0'), ('mix', '0.5'), ('seed', '3')],
        plugin='urn:sparvelune:lv2:stereo'),
    'reallocating_and_coupled': lv2_preset(
        [('delay_low', '300.0'), ('delay_high', '9000.0'), ('duration_low', '100.0'),
         ('duration_high', '500.0'), ('max_grains', '77'), ('grains_per_second', '900.0')]),
    'typed_values': lv2_preset(
        [('gain_low', '"-30"^^xsd:double'), ('gain_high', '"7"^^xsd:int'),
         ('max_grains', '"99999999999"^^xsd:long'), ('freeze', 'true'), ('bypass', 'false'),
         ('mix', '"NaN"^^xsd:double'), ('feedback', '"INF"^^xsd:float'),
         ('pan_low', '"-INF"^^xsd:double'), ('pan_high', '-0.0'), ('seed', '"12"'),
         ('correlation', '<urn:not:a:number>'), ('delay_high', '"1e39"^^xsd:float'),
         ('duration_high', '1.0e-45')]),
    'extremes': lv2_preset([(symbol, '-1.0e30' if n % 2 else '1.0e30')
                            for n, symbol in enumerate(EVERY_PORT)] + [('seed', '1.0e30')]),
    'unknown_and_repeated': lv2_preset(
        [('gain_low', '-3.0'), ('gain_low', '-20.0'), ('no_such_port', '5.0'), ('seed', '-4')],
        plugin='urn:another:plugin'),
    'host_session_state': b'<> a pset:Preset ;\n  lv2:appliesTo <urn:sparvelune:lv2> ;\n'
    b'  state:state [ <urn:x> 1 ] ;\n  lv2:port [ lv2:symbol "mix" ; pset:value 0.3 ] .\n',
}

# libFuzzer's dictionary for lv2_state (scripts/fuzz-targets.sh passes it): the words of a
# state file, so that mutations insert whole ones.
LV2_WORDS = (['"%s"' % symbol for symbol in EVERY_PORT + ['seed']] +
             ['lv2:symbol', 'pset:value', 'lv2:port', 'lv2:appliesTo', 'a pset:Preset',
              '<urn:sparvelune:lv2>', '<urn:sparvelune:lv2:stereo>', '<>', '^^xsd:double',
              '^^xsd:float', '^^xsd:int', '^^xsd:long', '^^xsd:boolean', 'true', 'false', '"NaN"',
              '"INF"', '"-INF"', '1.0e30', '-0.0', 'state:state', 'rdfs:label', ' ; ', ' , ', ' .',
              '[ ', ' ]'])
with open(os.path.join(HERE, 'lv2_state.dict'), 'w', encoding='utf-8') as f:
    f.write('# Written by make_seeds.py: the words of an LV2 state file.\n')
    for word in LV2_WORDS:
        f.write('"%s"\n' % word.replace('\\', '\\\\').replace('"', '\\"'))

for target, seeds in (('host_calls', HOST_CALLS), ('real_fft', REAL_FFT),
                      ('clap_state', CLAP_STATE), ('lv2_state', LV2_STATE)):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)
