#!/usr/bin/python3
"""Draws the application icons from icons/icon.svg.

Run this only when icons/icon.svg changes, then commit what it writes: the build and the tests
use the committed files and need neither rsvg-convert nor Pillow. Needs the Debian packages
librsvg2-bin (rsvg-convert) and python3-pil; run it with /usr/bin/python3.

    /usr/bin/python3 tools/make-icons.py

Writes into icons/:
  16x16.png 24x24.png 32x32.png 48x48.png 64x64.png 128x128.png 128x128@2x.png (256 px)
  icon.ico    six PNG images of 32, 16, 24, 48, 64 and 256 px, in that order
  icon.icns   PNG images of 16 to 256 px
  32x32.rgba  the 32 px image as 4,096 bytes of RGBA, rows top to bottom (the default window icon)

The output depends only on the SVG and the tools: Pillow writes no time stamp into a PNG.
"""
import io
import os
import struct
import subprocess
import sys

from PIL import Image

ICONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "icons")

# File name of each size; the 256 px image doubles as the 128 px image for high-density screens.
PNG_FILES = {
    16: "16x16.png",
    24: "24x24.png",
    32: "32x32.png",
    48: "48x48.png",
    64: "64x64.png",
    128: "128x128.png",
    256: "128x128@2x.png",
}

# The icon group of the executable takes its images in this order; Windows picks the first
# entry that fits, so the usual window size comes first.
ICO_ORDER = (32, 16, 24, 48, 64, 256)

# icns element types that hold a PNG, with the pixel size of the image each one holds.
ICNS_TYPES = (
    (b"icp4", 16),
    (b"icp5", 32),
    (b"icp6", 64),
    (b"ic07", 128),
    (b"ic08", 256),
    (b"ic11", 32),  # 16 px at double density
    (b"ic12", 64),  # 32 px at double density
    (b"ic13", 256),  # 128 px at double density
)


def render(svg, size):
    """The SVG drawn at size x size pixels, as an 8-bit RGBA image."""
    png = subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size), "--format", "png", svg],
                         check=True, capture_output=True).stdout
    image = Image.open(io.BytesIO(png))
    image.load()
    return image.convert("RGBA")


def encode_png(image):
    out = io.BytesIO()
    image.save(out, format="PNG")
    return out.getvalue()


def ico(pngs):
    """An .ico file holding the PNG images in ICO_ORDER; 256 is written as 0 in the directory."""
    header = struct.pack("<HHH", 0, 1, len(ICO_ORDER))
    offset = len(header) + 16 * len(ICO_ORDER)
    directory = b""
    data = b""
    for size in ICO_ORDER:
        png = pngs[size]
        side = size % 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), offset + len(data))
        data += png
    return header + directory + data


def icns(pngs):
    body = b"".join(kind + struct.pack(">I", 8 + len(pngs[size])) + pngs[size] for kind, size in ICNS_TYPES)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def write(name, data):
    with open(os.path.join(ICONS, name), "wb") as out:
        out.write(data)


def main():
    svg = os.path.join(ICONS, "icon.svg")
    images = {size: render(svg, size) for size in PNG_FILES}
    pngs = {size: encode_png(image) for size, image in images.items()}
    for size, name in PNG_FILES.items():
        write(name, pngs[size])
    write("icon.ico", ico(pngs))
    write("icon.icns", icns(pngs))
    write("32x32.rgba", images[32].tobytes())
    return 0


if __name__ == "__main__":
    sys.exit(main())
