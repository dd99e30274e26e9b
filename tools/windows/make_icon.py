#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the program icon as a Windows .ico file (PNG images of 16 to 256 pixels).

Draws what src/app/app_icon.cpp draws at run time: a rounded blue plate, the H pattern of a
shift gate in light strokes with round ends, and an orange knob in a gear position. The window
keeps its run-time icon; this file is the icon resource Explorer and the Start menu show.

    make_icon.py OUTPUT.ico
"""

import math
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
SAMPLES = 4  # per axis, for smooth edges

PLATE = (32, 60, 110)
GATE = (230, 235, 245)
KNOB = (240, 120, 40)


def in_rounded_rect(x, y, s, r):
    if x < 0 or y < 0 or x > s or y > s:
        return False
    cx = min(max(x, r), s - r)
    cy = min(max(y, r), s - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def near_segment(x, y, a, b, half):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = min(max(t, 0.0), 1.0)
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half * half


def render(size):
    s = float(size)
    radius = s * 0.18
    half = max(1, size // 10) / 2.0
    top, bottom, mid = s * 0.22, s * 0.78, s * 0.5
    strokes = [((x, top), (x, bottom)) for x in (s * 0.25, s * 0.5, s * 0.75)]
    strokes.append(((s * 0.25, mid), (s * 0.75, mid)))
    knob = (s * 0.75, top, s * 0.12)

    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES
                    y = py + (sy + 0.5) / SAMPLES
                    if not in_rounded_rect(x, y, s, radius):
                        continue
                    colour = PLATE
                    if any(near_segment(x, y, a, b, half) for a, b in strokes):
                        colour = GATE
                    if (x - knob[0]) ** 2 + (y - knob[1]) ** 2 <= knob[2] ** 2:
                        colour = KNOB
                    acc[0] += colour[0]
                    acc[1] += colour[1]
                    acc[2] += colour[2]
                    acc[3] += 1
            n = SAMPLES * SAMPLES
            if acc[3] == 0:
                row += bytes(4)
            else:
                row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                              round(acc[2] / acc[3]), round(255 * acc[3] / n)])
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    raw = b"".join(b"\0" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    images = [(size, png(size, render(size))) for size in SIZES]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(data for _, data in images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
