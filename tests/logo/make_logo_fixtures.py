"""Writes the logo test images into the directory given as the only argument.

Most images come from Pillow; the ones Pillow cannot write (16-bit colour PNGs, a PNG header
with huge dimensions, a GIF whose first frame sits inside a larger screen) are put together
here byte by byte. A self-signed certificate for the TLS test comes from the openssl tool.
"""
import io
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image

import logo_bombs

OUT = sys.argv[1]
os.makedirs(OUT, exist_ok=True)


def path(name):
    return os.path.join(OUT, name)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


# The 12 x 3 pattern of the logo that most tests fetch: row 0 has its first 8 dots black, row 1
# every even dot, row 2 all of them. Its logo raster text is known by hand.
def pattern(x, y):
    return x < 8 if y == 0 else (x % 2 == 0 if y == 1 else True)


def pattern_image(mode, black, white):
    im = Image.new(mode, (12, 3), white)
    for y in range(3):
        for x in range(12):
            if pattern(x, y):
                im.putpixel((x, y), black)
    return im


pattern_image("RGB", (0, 0, 0), (255, 255, 255)).save(path("logo.png"))
pattern_image("L", 0, 255).save(path("grey.png"))
pattern_image("1", 0, 255).save(path("bilevel.png"))
pattern_image("LA", (0, 255), (0, 0)).save(path("grey_alpha.png"))
pattern_image("RGBA", (0, 0, 0, 255), (0, 0, 0, 0)).save(path("rgba.png"))


def palette_image(second_colour):
    im = pattern_image("P", 0, 1)
    im.putpalette([0, 0, 0] + list(second_colour))
    return im


palette_image((255, 255, 255)).save(path("palette.png"))
# The second colour is red, which would print black, but it is the transparent one.
palette_image((255, 0, 0)).save(path("palette_transparent.png"), transparency=1)
pattern_image("L", 0, 255).save(path("grey_transparent.png"), transparency=255)
pattern_image("RGB", (0, 0, 0), (255, 255, 255)).save(path("logo.gif"))
pattern_image("RGB", (0, 0, 0), (255, 255, 255)).save(path("lossless.webp"), lossless=True)
pattern_image("RGBA", (0, 0, 0, 255), (0, 0, 0, 0)).save(path("lossless_alpha.webp"), lossless=True)
palette_image((255, 0, 0)).save(path("transparent.gif"), transparency=1)

# Larger than the logo box, so resampled: left half black, right half white.
halves = Image.new("RGB", (512, 256), (255, 255, 255))
halves.paste((0, 0, 0), (0, 0, 256, 256))
halves.save(path("halves.png"))
halves.save(path("halves.jpg"), quality=90)
halves.convert("RGBA").save(path("halves.webp"), lossless=True)

# Lossy formats: uniform black, so that no compression artefact can move a dot.
Image.new("RGB", (12, 3), (0, 0, 0)).save(path("black.jpg"), quality=95)
Image.new("L", (12, 3), 0).save(path("black_grey.jpg"), quality=95)
Image.new("CMYK", (12, 3), (0, 0, 0, 255)).save(path("black_cmyk.jpg"), quality=95)
Image.new("CMYK", (12, 3), (0, 0, 0, 0)).save(path("white_cmyk.jpg"), quality=95)
Image.new("RGB", (12, 3), (0, 0, 0)).save(path("black_progressive.jpg"), quality=95, progressive=True)
Image.new("RGB", (12, 3), (0, 0, 0)).save(path("black.webp"), quality=95)

# Animations: the first frame is black, the second white; only the first counts.
frames = [Image.new("RGB", (12, 3), (0, 0, 0)), Image.new("RGB", (12, 3), (255, 255, 255))]
frames[0].save(path("animated.gif"), save_all=True, append_images=frames[1:], duration=100, loop=0)
frames[0].save(path("animated.webp"), save_all=True, append_images=frames[1:], duration=100, loop=0, lossless=True)

# Formats that are recognised but not decoded, and things that are not images.
Image.new("RGB", (4, 4)).save(path("logo.bmp"))
Image.new("RGB", (4, 4)).save(path("logo.tiff"))
Image.new("RGB", (16, 16)).save(path("logo.ico"))
write("logo.svg", b'<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10"><rect width="10" height="10"/></svg>\n')
write("error.html", b"<!DOCTYPE html><html><body><h1>Not here</h1></body></html>\n")
write("empty.bin", b"")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(width, height, depth, colour, rows):
    """A PNG from raw rows (each without its filter byte)."""
    header = struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, 0)
    raw = b"".join(b"\x00" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(raw))
            + png_chunk(b"IEND", b""))


# 16-bit samples stay 16-bit: grey 0x1234 and 0xA0B1, and RGBA with distinct samples.
write("grey16.png", png(2, 1, 16, 0, [struct.pack(">HH", 0x1234, 0xA0B1)]))
write("rgba16.png", png(1, 1, 16, 6, [struct.pack(">HHHH", 0x0102, 0x0304, 0x0506, 0xFFFE)]))
write("rgb16.png", png(1, 1, 16, 2, [struct.pack(">HHH", 0, 0, 0)]))



def interlaced_png(width, height, grey_at):
    """An 8-bit grey PNG in Adam7 interlaced order; empty passes carry no rows at all."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    raw = b""
    for x0, y0, dx, dy in passes:
        xs, ys = range(x0, width, dx), range(y0, height, dy)
        if len(xs) and len(ys):
            raw += b"".join(b"\x00" + bytes(grey_at(x, y) for x in xs) for y in ys)
    header = struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 1)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", zlib.compress(raw))
            + png_chunk(b"IEND", b""))


write("interlaced.png", interlaced_png(12, 3, lambda x, y: 0 if pattern(x, y) else 255))

# Headers whose pixels would need far more than the decoder may allocate.
# As wide as PNG allows: even one row of it is more than a small buffer.
write("wide.png", png(2 ** 31 - 1, 1, 16, 6, [b""])[:33] + png_chunk(b"IDAT", zlib.compress(b"\x00" * 16))
      + png_chunk(b"IEND", b""))
write("huge.png", png(100000, 100000, 8, 6, [b""])[:33] + png_chunk(b"IDAT", zlib.compress(b"\x00" * 16))
      + png_chunk(b"IEND", b""))


def patched_jpeg_size(data, width, height):
    at = data.index(b"\xff\xc0")
    return data[:at + 5] + struct.pack(">HH", height, width) + data[at + 9:]


black_jpeg = open(path("black.jpg"), "rb").read()
write("huge.jpg", patched_jpeg_size(black_jpeg, 60000, 60000))

gif = bytearray(open(path("logo.gif"), "rb").read())
gif[6:10] = struct.pack("<HH", 65535, 65535)
write("huge.gif", bytes(gif))

def lossless_webp_of_size(width, height):
    webp = bytearray(open(path("lossless.webp"), "rb").read())
    assert webp[12:16] == b"VP8L" and webp[20] == 0x2F
    bits = struct.unpack("<I", bytes(webp[21:25]))[0]
    bits = (bits & ~0xFFFFFFF) | (width - 1) | ((height - 1) << 14)
    webp[21:25] = struct.pack("<I", bits)
    return bytes(webp)


write("huge.webp", lossless_webp_of_size(16384, 16384))
# Its 300 MB of RGB samples fit the limit, but not with the 400 MB of 32-bit pixels that the
# lossless decoder works in. Its pixels are really there (they take no bits at all), so it is
# the decoder's allocation that the limit refuses, not a bitstream that ends early.
write("bomb_lossless.webp", logo_bombs.meta_huffman_webp(10000, 9))


# Small files that would take far more than the decoding limit, or far more time than their
# pixels need: a row of 2^29 pixels, 2^29 interlaced rows (the whole image is needed before its
# last pass), the same sizes declared by headers alone, ancillary chunks that declare a gigabyte,
# a first frame of 65535 x 65535 on a 1 x 1 screen, a JPEG that repeats a scan 10,000 times.
write("bomb_wide.png", logo_bombs.zero_png(1 << 29, 1))
write("bomb_tall_interlaced.png", logo_bombs.zero_png(1, 1 << 29, interlace=1))
write("bomb_header.png", logo_bombs.header_only_png(1, 1 << 29))
write("bomb_header_interlaced.png", logo_bombs.header_only_png(1, 1 << 29, interlace=1))
for kind in (b"tEXt", b"zTXt", b"iTXt", b"iCCP", b"sPLT", b"pCAL", b"eXIf", b"abCd"):
    write("bomb_chunk_%s.png" % kind.decode(), logo_bombs.huge_chunk_png(kind))
write("bomb_frame.gif", logo_bombs.gif_frame_on_screen((1, 1), (65535, 65535), 1))
write("bomb_scans.jpg", logo_bombs.jpeg_scan_bomb((1024, 1024), 10000))
# Small files that are far more work than a logo: arithmetic-coded progressive JPEGs whose last
# refinement scan repeats up to the 100-scan limit, PNGs of hundreds of millions of one-pixel rows,
# and a lossless WebP with a Huffman group of its own for each of 65,536 blocks.
write("bomb_arithmetic_12800.jpg", logo_bombs.arithmetic_scan_bomb(12800))
write("bomb_arithmetic_6400.jpg", logo_bombs.arithmetic_scan_bomb(6400))
write("bomb_tall_1bit.png", logo_bombs.zero_png(1, 500_000_000, depth=1))
write("bomb_tall.png", logo_bombs.zero_png(1, 1 << 28))
write("bomb_tall_16bit.png", logo_bombs.zero_png(1, 1 << 27, depth=16))
write("bomb_tall_2p28_interlaced.png", logo_bombs.zero_png(1, 1 << 28, interlace=1))
write("bomb_groups_8192.webp", logo_bombs.meta_huffman_webp(8192, 5))
write("bomb_groups_1024.webp", logo_bombs.meta_huffman_webp(1024, 2))
# The same kind of file with few enough groups to decode: 64 x 64, one group for each 4 x 4 block.
write("groups.webp", logo_bombs.meta_huffman_webp(64, 2))
# An honest 50-megapixel photo: as much work as a logo may honestly be.
logo_bombs.photo(8688, 5792).save(path("photo_50mp.jpg"), quality=90)
# A frame of 16000 x 16000 on a 2 x 2 screen, with data for its first two lines only: the lines
# below the screen are never needed.
write("offscreen_frame.gif", logo_bombs.gif_frame_on_screen((2, 2), (16000, 16000), 2))

# The same transparent picture as a GIF and as a PNG with tRNS, larger than the logo box so that
# it is resampled: black bars on transparent white. The transparent pixels' colour, white, is
# what the resampler mixes into the bars' edges.
bars = Image.new("P", (400, 200), 1)
bars.putpalette([0, 0, 0, 255, 255, 255])
for left in range(0, 400, 23):
    bars.paste(0, (left, 0, left + 9, 200))
bars.save(path("bars_transparent.gif"), transparency=1)
bars.save(path("bars_transparent.png"), transparency=1)

# A GIF with a 4 x 4 screen whose first frame is the 2 x 2 black image at (1, 1).
def gif_blocks(data):
    """Yields (offset, kind) for each block after the header and global colour table."""
    packed = data[10]
    at = 13 + (3 * 2 ** ((packed & 7) + 1) if packed & 0x80 else 0)
    while at < len(data):
        kind = data[at]
        yield at, kind
        if kind == 0x3B:
            return
        if kind == 0x21:
            at += 2
        else:
            local = data[at + 9]
            at += 10 + (3 * 2 ** ((local & 7) + 1) if local & 0x80 else 0) + 1
        while data[at] != 0:
            at += data[at] + 1
        at += 1


small = io.BytesIO()
Image.new("RGB", (2, 2), (0, 0, 0)).save(small, "GIF")
framed = bytearray(small.getvalue())
framed[6:10] = struct.pack("<HH", 4, 4)
for offset, kind in gif_blocks(bytes(framed)):
    if kind == 0x2C:
        framed[offset + 1:offset + 5] = struct.pack("<HH", 1, 1)
        break
write("framed.gif", bytes(framed))

# Damaged data: cut short, or with a broken compressed stream.
wide = io.BytesIO()
Image.effect_noise((64, 64), 64).convert("RGB").save(wide, "PNG")
write("truncated.png", wide.getvalue()[: len(wide.getvalue()) // 2])
broken = bytearray(wide.getvalue())
idat = broken.index(b"IDAT")
for i in range(idat + 8, idat + 40):
    broken[i] ^= 0x5A
write("corrupt.png", bytes(broken))
noise_jpeg = io.BytesIO()
Image.effect_noise((64, 64), 64).convert("RGB").save(noise_jpeg, "JPEG")
write("truncated.jpg", noise_jpeg.getvalue()[: len(noise_jpeg.getvalue()) // 2])
write("truncated.gif", open(path("logo.gif"), "rb").read()[:-6])
write("truncated.webp", open(path("black.webp"), "rb").read()[:30])
# A GIF whose LZW minimum code size is 9 bits: colour indexes are at most 8.
code_size = bytearray(open(path("logo.gif"), "rb").read())
for offset, kind in gif_blocks(bytes(code_size)):
    if kind == 0x2C:
        local = code_size[offset + 9]
        code_size[offset + 10 + (3 * 2 ** ((local & 7) + 1) if local & 0x80 else 0)] = 9
        break
write("code_size_9.gif", bytes(code_size))

# The TLS test server's certificate: self-signed, so no built-in root vouches for it.
subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650", "-subj", "/CN=127.0.0.1",
                "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", path("server.key"), "-out", path("server.crt")],
               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
