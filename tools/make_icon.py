#!/usr/bin/env python3
"""Draws the stub's icon, a blue archive box closed by a zipper, and writes
it as a Windows icon file with 16 and 32 pixel images.

ImageMagick draws the picture once at 256 pixels and scales it down to each
size; each scaled image is reduced to 16 colours with a hard edge (a pixel is
either opaque or transparent) and stored as a 4-bit image with its own
palette and a 1-bit transparency mask. That is the classic form every
Windows version shows, and it keeps the two images at about 1 KB, which
matters in a stub that must stay within 64 KiB.

The result is committed (src/host/win32/resources/kelvorsfx.ico); run this
again only to change the picture. ImageMagick's scaling may differ between
versions, so a rerun may change a few pixels.

Usage: make_icon.py OUTPUT.ico
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

SIZES = (16, 32)  # Explorer scales the 32 pixel image for its larger views
COLOURS = 16            # a 4-bit image's palette
BITS_PER_PIXEL = 4
OPAQUE = 255
BITMAPINFOHEADER_SIZE = 40
ICONDIR_SIZE = 6
ICONDIRENTRY_SIZE = 16
ICON_TYPE = 1           # the directory holds icons (2 would be cursors)

# The picture at 256 pixels: box with a dark rim, a lighter lid, the zipper
# with its teeth and a gold pull.
MASTER = [
    "-fill", "#2b5fad", "-stroke", "#163a73", "-strokewidth", "10",
    "-draw", "roundrectangle 28,44 228,236 22,22",
    "-stroke", "none", "-fill", "#4a86dc", "-draw", "rectangle 33,49 223,100",
    "-fill", "#163a73", "-draw", "rectangle 33,100 223,110",
    "-fill", "#d9dde3", "-draw", "rectangle 114,44 142,236",
    "-fill", "#7d8794",
    "-draw", "rectangle 114,60 128,72", "-draw", "rectangle 128,80 142,92",
    "-draw", "rectangle 114,100 128,112", "-draw", "rectangle 128,120 142,132",
    "-draw", "rectangle 114,140 128,152",
    "-fill", "#f2b705", "-stroke", "#9c6f00", "-strokewidth", "6",
    "-draw", "roundrectangle 104,160 152,222 10,10",
    "-stroke", "none", "-fill", "#9c6f00", "-draw", "rectangle 120,180 136,204",
]


def convert_program():
    """The real ImageMagick convert (a wrapper earlier in PATH may flatten alpha)."""
    for candidate in ("/usr/bin/convert", shutil.which("convert")):
        if candidate and os.path.exists(candidate):
            return candidate
    raise SystemExit("make_icon: ImageMagick's convert is missing")


def scaled_pixels(convert, master, size):
    """RGBA bytes of the picture at size x size, top row first, 16 colours, hard edge."""
    return subprocess.run(
        [convert, master, "-filter", "Lanczos", "-resize", "%dx%d" % (size, size),
         "-channel", "A", "-threshold", "50%", "+channel", "+dither", "-colors", str(COLOURS),
         "-depth", "8", "rgba:-"],
        check=True, stdout=subprocess.PIPE).stdout


def icon_image(rgba, size):
    """One icon image: BITMAPINFOHEADER, palette, 4-bit colour rows, 1-bit mask rows."""
    pixels = [rgba[i:i + 4] for i in range(0, len(rgba), 4)]
    assert len(pixels) == size * size
    palette = []
    indices = []
    for r, g, b, a in pixels:
        colour = (b, g, r) if a == OPAQUE else (0, 0, 0)  # transparent pixels draw black under the mask
        if colour not in palette:
            palette.append(colour)
        indices.append(palette.index(colour))
    if len(palette) > COLOURS:
        raise SystemExit("make_icon: %d colours at %d pixels" % (len(palette), size))
    palette += [(0, 0, 0)] * (COLOURS - len(palette))

    def rows(bits):
        """Bottom row first, each row padded to 32 bits, as a DIB stores them."""
        stride = (size * bits + 31) // 32 * 4
        out = bytearray()
        for y in reversed(range(size)):
            row = bytearray(stride)
            for x in range(size):
                r, g, b, a = pixels[y * size + x]
                value = indices[y * size + x] if bits == BITS_PER_PIXEL else int(a != OPAQUE)
                bit = x * bits
                row[bit // 8] |= value << (8 - bits - bit % 8)
            out += row
        return bytes(out)

    colour_rows = rows(BITS_PER_PIXEL)
    mask_rows = rows(1)  # 1 = transparent
    header = struct.pack("<IiiHHIIiiII", BITMAPINFOHEADER_SIZE, size, 2 * size, 1, BITS_PER_PIXEL,
                         0, len(colour_rows) + len(mask_rows), 0, 0, COLOURS, 0)
    return header + b"".join(bytes(c) + b"\0" for c in palette) + colour_rows + mask_rows


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    convert = convert_program()
    with tempfile.TemporaryDirectory() as work:
        master = os.path.join(work, "master.png")
        subprocess.run([convert, "-size", "256x256", "xc:none"] + MASTER + [master], check=True)
        images = [icon_image(scaled_pixels(convert, master, size), size) for size in SIZES]
    offset = ICONDIR_SIZE + ICONDIRENTRY_SIZE * len(images)
    data = struct.pack("<HHH", 0, ICON_TYPE, len(images))
    for size, image in zip(SIZES, images):
        data += struct.pack("<BBBBHHII", size, size, COLOURS, 0, 1, BITS_PER_PIXEL, len(image), offset)
        offset += len(image)
    with open(sys.argv[1], "wb") as f:
        f.write(data + b"".join(images))


if __name__ == "__main__":
    main()
