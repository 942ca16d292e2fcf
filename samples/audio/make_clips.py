#!/usr/bin/env python3
"""Writes the sample game's sound clips as 16-bit mono WAV files.

The clips are made from a few lines of arithmetic, so the repository holds
no recorded audio: a short click, a two-note chime and a loopable music bed.
Usage: make_clips.py OUT_DIR (the clips go to OUT_DIR/Assets/Audio/package_audio).
"""
import math
import os
import struct
import sys
import wave

RATE = 22050


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def tone(freq, seconds, decay):
    n = int(RATE * seconds)
    return [math.sin(2 * math.pi * freq * i / RATE) * math.exp(-decay * i / RATE) * 0.6 for i in range(n)]


def main():
    out = os.path.join(sys.argv[1], "Assets", "Audio", "package_audio")
    os.makedirs(out, exist_ok=True)
    write(os.path.join(out, "click.wav"), tone(880.0, 0.12, 30.0))
    write(os.path.join(out, "chime.wav"), tone(660.0, 0.3, 6.0) + tone(990.0, 0.5, 5.0))
    # Four seconds of a soft chord whose partials fit whole periods, so the loop has no seam.
    n = RATE * 4
    bed = [0.2 * sum(math.sin(2 * math.pi * f * i / RATE) for f in (110.0, 165.0, 220.0)) / 3 for i in range(n)]
    write(os.path.join(out, "music_title.wav"), bed)


if __name__ == "__main__":
    main()
