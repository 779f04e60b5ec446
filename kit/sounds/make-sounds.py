#!/usr/bin/env python3
"""Synthesises the short status sounds of the sample sound library.

One WAV file per sound number the status table uses (16-bit mono, 11025
Hz): a few soft tones with a short fade in and out, higher and brighter for
notices, lower for errors. Pure Python; the files are committed, so
building never needs it.
"""
import math
import os
import struct
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 11025

# Sound number: notes as (frequency in Hz, length in seconds).
SOUNDS = {
    16000: [(660, 0.09), (880, 0.12)],                # job stopped
    16001: [(523, 0.10), (523, 0.10)],                # paper out
    16003: [(392, 0.12), (330, 0.18)],                # paper jam
    16004: [(440, 0.10), (440, 0.10), (440, 0.10)],   # maintenance
    16007: [(784, 0.10), (659, 0.14)],                # ink low
    16008: [(330, 0.12), (262, 0.22)],                # ink out
    16009: [(294, 0.16), (294, 0.16)],                # communication error
    16010: [(349, 0.14), (262, 0.20)],                # printer error
    16011: [(988, 0.08), (1319, 0.10)],               # reminder
}


def tone(freq, seconds, volume=0.35):
    n = int(RATE * seconds)
    fade = max(1, int(RATE * 0.012))
    out = []
    for i in range(n):
        env = min(1.0, i / fade, (n - 1 - i) / fade)
        s = math.sin(2 * math.pi * freq * i / RATE) + 0.25 * math.sin(4 * math.pi * freq * i / RATE)
        out.append(int(max(-1.0, min(1.0, s * volume * env / 1.25)) * 32767))
    return out


def main():
    for number, notes in SOUNDS.items():
        samples = []
        for freq, length in notes:
            samples += tone(freq, length)
            samples += [0] * int(RATE * 0.03)
        with wave.open(os.path.join(HERE, "status%d.wav" % number), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(struct.pack("<%dh" % len(samples), *samples))


if __name__ == "__main__":
    main()
