"""The committed icon files agree with each other: icon.ico and icon.icns hold the committed PNGs,
each PNG is the size its name says, 8-bit RGBA.
   /usr/bin/python3 icon_files_test.py --icons <icons folder>"""
import argparse
import os
import struct
import sys
import unittest

OPTIONS = None

PNG_FILES = {16: "16x16.png", 24: "24x24.png", 32: "32x32.png", 48: "48x48.png", 64: "64x64.png",
             128: "128x128.png", 256: "128x128@2x.png"}
ICO_ORDER = (32, 16, 24, 48, 64, 256)
# icns element types that hold a PNG, and the pixel size of each.
ICNS_SIDES = {b"icp4": 16, b"icp5": 32, b"icp6": 64, b"ic07": 128, b"ic08": 256, b"ic11": 32, b"ic12": 64,
              b"ic13": 256}


def read(name):
    with open(os.path.join(OPTIONS.icons, name), "rb") as file:
        return file.read()


def png_header(png):
    """(width, height, bit depth, colour type) from the PNG's IHDR chunk."""
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        raise AssertionError("not a PNG that starts with IHDR")
    return struct.unpack(">IIBB", png[16:26])


class IconFiles(unittest.TestCase):
    def test_each_png_is_rgba_of_its_size(self):
        for side, name in PNG_FILES.items():
            with self.subTest(name=name):
                self.assertEqual(png_header(read(name)), (side, side, 8, 6))

    def test_ico_holds_six_pngs_in_order(self):
        ico = read("icon.ico")
        self.assertEqual(struct.unpack_from("<HHH", ico, 0), (0, 1, len(ICO_ORDER)))
        end = 6 + 16 * len(ICO_ORDER)
        for i, side in enumerate(ICO_ORDER):
            with self.subTest(side=side):
                width, height, colours, reserved, planes, bits, size, offset = struct.unpack_from(
                    "<BBBBHHII", ico, 6 + 16 * i)
                self.assertEqual((width, height, colours, reserved, planes, bits), (side % 256, side % 256, 0, 0, 1, 32))
                self.assertEqual(offset, end, "images are stored in directory order, back to back")
                end = offset + size
                self.assertEqual(ico[offset:end], read(PNG_FILES[side]))
        self.assertEqual(end, len(ico))

    def test_icns_holds_the_pngs_of_its_sizes(self):
        icns = read("icon.icns")
        self.assertEqual(icns[:4], b"icns")
        self.assertEqual(struct.unpack_from(">I", icns, 4)[0], len(icns))
        seen = []
        at = 8
        while at < len(icns):
            kind = icns[at:at + 4]
            (length,) = struct.unpack_from(">I", icns, at + 4)
            self.assertGreater(length, 8)
            self.assertIn(kind, ICNS_SIDES)
            self.assertEqual(icns[at + 8:at + length], read(PNG_FILES[ICNS_SIDES[kind]]), kind)
            seen.append(kind)
            at += length
        self.assertEqual(at, len(icns))
        self.assertEqual(sorted(seen), sorted(ICNS_SIDES))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--icons", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
