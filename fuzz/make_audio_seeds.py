#!/usr/bin/env python3
"""Writes the seed corpus of the audio_file fuzz target (fuzz/corpus/audio_file/): small WAV
files of each sample type the reader meets (8, 16, 24 and 32-bit PCM, 32 and 64-bit float,
mono and multichannel), float files holding NaN and infinities, and files whose comment holds a
render record, as `sparvelune info` reads it. Run again after changing it."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, 'corpus', 'audio_file')

PCM, FLOAT, EXTENSIBLE = 1, 3, 0xFFFE


RECORD = ('sparvelune render\nversion = 0.1.0\nseed = 2867511293\npreset = halo\n'
          'input = guitar.flac\nframe = 512\npin-format = float32\nchannel = mix\ntail = 2\n'
          'output-gain = 0\nnormalize = off\nlimit = off\nrate = input\nbits = usual\n'
          'mix = 0.6\ngain = -12:-3\nautomate = 2.5 mix=0.4\n')


def info_chunk(comment):
    """A LIST INFO chunk with a title and a comment, as libsndfile writes text fields."""
    def field(tag, text):
        data = text.encode() + b'\x00'
        if len(data) % 2:
            data += b'\x00'
        return tag + struct.pack('<I', len(data)) + data
    body = b'INFO' + field(b'INAM', 'seed') + field(b'ICMT', comment)
    return b'LIST' + struct.pack('<I', len(body)) + body


def wav(fmt, bits, channels, rate, frames, extensible=False, comment=None):
    """A RIFF WAVE file; frames is a list of tuples of per-channel sample values."""
    width = bits // 8
    data = bytearray()
    for frame in frames:
        for value in frame:
            if fmt == FLOAT:
                data += struct.pack('<f' if bits == 32 else '<d', value)
            elif bits == 8:
                data += struct.pack('<B', int(value) + 128)
            elif bits == 24:
                data += struct.pack('<i', int(value))[:3]
            else:
                data += struct.pack('<h' if bits == 16 else '<i', int(value))
    block = width * channels
    if extensible:
        guid = struct.pack('<H', fmt) + b'\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71'
        chunk = struct.pack('<HHIIHHHHI', EXTENSIBLE, channels, rate, rate * block, block, bits,
                            22, bits, (1 << channels) - 1) + guid
    else:
        chunk = struct.pack('<HHIIHH', fmt, channels, rate, rate * block, block, bits)
    body = b'WAVE' + b'fmt ' + struct.pack('<I', len(chunk)) + chunk
    if fmt == FLOAT:
        body += b'fact' + struct.pack('<II', 4, len(frames))
    body += b'data' + struct.pack('<I', len(data)) + bytes(data)
    if comment is not None:
        body += info_chunk(comment)
    return b'RIFF' + struct.pack('<I', len(body)) + body


def tone(count, channels, level):
    return [tuple(level * math.sin(0.05 * (i + 7 * c)) for c in range(channels))
            for i in range(count)]


def write(name, content):
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(content)


def main():
    os.makedirs(OUT, exist_ok=True)
    write('pcm8_mono.wav', wav(PCM, 8, 1, 8000, tone(64, 1, 100)))
    write('pcm16_stereo.wav', wav(PCM, 16, 2, 44100, tone(128, 2, 30000)))
    write('pcm24_mono.wav', wav(PCM, 24, 1, 48000, tone(96, 1, 8000000)))
    write('pcm32_three.wav', wav(PCM, 32, 3, 22050, tone(48, 3, 2e9)))
    write('float32_stereo.wav', wav(FLOAT, 32, 2, 96000, tone(128, 2, 0.9)))
    write('float64_mono.wav', wav(FLOAT, 64, 1, 44100, tone(64, 1, 0.5)))
    write('extensible_float.wav', wav(FLOAT, 32, 2, 44100, tone(32, 2, 0.7), extensible=True))
    bad = [(math.nan,), (math.inf,), (-math.inf,), (1e38,), (-0.0,)] * 20
    write('float32_non_finite.wav', wav(FLOAT, 32, 1, 44100, bad))
    huge = [(1e300,), (math.nan,), (-1e308,), (5e-324,)] * 16
    write('float64_huge.wav', wav(FLOAT, 64, 1, 44100, huge))
    write('no_frames.wav', wav(PCM, 16, 1, 44100, []))
    write('render_record.wav', wav(FLOAT, 32, 2, 44100, tone(32, 2, 0.5), comment=RECORD))
    write('bad_record.wav', wav(PCM, 16, 1, 44100, tone(16, 1, 100),
                                comment=RECORD.replace('frame = 512', 'frame = many')))
    write('truncated.wav', wav(PCM, 16, 2, 44100, tone(64, 2, 1000))[:90])


if __name__ == '__main__':
    main()
