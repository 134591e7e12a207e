#!/usr/bin/env python3
"""Writes SendAgent's window icon, resources/101: an ICO with three 32-bit images (32, 24 and
16 pixels), each a DIB with its AND mask. A blue tile with a white arrow pointing up and right."""
import struct
import sys
from pathlib import Path


def pixel(x, y, n):
    # Coordinates in 0..1 with y upwards.
    u, v = (x + 0.5) / n, 1 - (y + 0.5) / n
    r = 0.18
    cu, cv = min(max(u, r), 1 - r), min(max(v, r), 1 - r)
    inside = (u - cu) ** 2 + (v - cv) ** 2 <= r * r
    if not inside:
        return (0, 0, 0, 0)
    # The arrow: a shaft along the diagonal and a head at the upper right.
    d = (u - v) / 1.4142
    along = (u + v) / 1.4142
    shaft = abs(d) < 0.07 and 0.25 < along < 1.0
    head = (u > 0.45 and v > 0.45 and u + v > 1.1 and u < 0.8 and v < 0.8)
    if shaft or head:
        return (255, 255, 255, 255)
    shade = int(40 * v)
    return (0xc0 + shade // 2, 0x70 + shade, 0x1c, 255)  # B, G, R, A


def image(n):
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(n - 1, -1, -1):  # bottom-up
        rows.append(b"".join(bytes(pixel(x, y, n)) for x in range(n)))
    stride = ((n + 31) // 32) * 4
    mask = []
    for y in range(n - 1, -1, -1):
        bits = 0
        for x in range(n):
            if pixel(x, y, n)[3] == 0:
                bits |= 1 << (stride * 8 - 1 - x)
        mask.append(bits.to_bytes(stride, "big"))
    return header + b"".join(rows) + b"".join(mask)


def main():
    images = [image(n) for n in (32, 24, 16)]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in zip((32, 24, 16), images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("101")
    target.write_bytes(out)
    print(f"{target}: {len(out)} bytes")


if __name__ == "__main__":
    main()
