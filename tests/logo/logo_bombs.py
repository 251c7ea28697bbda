"""Small files that declare or unpack into far more than a logo decoding may take.

Shared by the test images (make_logo_fixtures.py) and the benchmark (bench/logo_bomb_bench.py).
Each builder returns the file's bytes; none of them holds the unpacked image in memory.
"""
import io
import random
import struct
import subprocess
import zlib

from PIL import Image, ImageChops

MIB = 1024 * 1024


def png_chunk(kind, data, length=None):
    """A PNG chunk; `length` overrides the declared length (the data is then not all there)."""
    declared = len(data) if length is None else length
    return struct.pack(">I", declared) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png_header(width, height, depth=8, colour=0, interlace=0):
    return b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))


def zeros_zlib(count):
    """A zlib stream of `count` zero bytes, made from one compressed MiB repeated: deflate blocks
    after a full flush do not depend on what came before."""
    block = zlib.compressobj(9, zlib.DEFLATED, -15)
    repeated = block.compress(bytes(MIB)) + block.flush(zlib.Z_FULL_FLUSH)
    tail = zlib.compressobj(9, zlib.DEFLATED, -15)
    last = tail.compress(bytes(count % MIB)) + tail.flush(zlib.Z_FINISH)
    # Adler-32 of zeros: the first sum stays 1, the second adds 1 for every byte.
    adler = ((count % 65521) << 16) | 1
    return b"\x78\xda" + repeated * (count // MIB) + last + struct.pack(">I", adler)


def adam7_rows(width, height):
    """Rows and columns of each of the seven interlace passes that holds pixels."""
    passes = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    for x0, y0, dx, dy in passes:
        columns = max(0, (width - x0 + dx - 1) // dx)
        rows = max(0, (height - y0 + dy - 1) // dy)
        if columns and rows:
            yield rows, columns


def zero_png(width, height, interlace=0, depth=8):
    """A grey PNG of zeros, `depth` bits a sample, every byte of it present."""
    def row_bytes(columns):
        return 1 + (columns * depth + 7) // 8

    if interlace:
        raw = sum(rows * row_bytes(columns) for rows, columns in adam7_rows(width, height))
    else:
        raw = height * row_bytes(width)
    return (png_header(width, height, depth=depth, interlace=interlace) + png_chunk(b"IDAT", zeros_zlib(raw))
            + png_chunk(b"IEND", b""))


def header_only_png(width, height, interlace=0):
    """A PNG header of any size, followed by one byte of pixel data and the end."""
    return (png_header(width, height, interlace=interlace) + png_chunk(b"IDAT", zlib.compress(b"\x00"))
            + png_chunk(b"IEND", b""))


def huge_chunk_png(kind=b"tEXt", length=1 << 30):
    """A 1 x 1 PNG whose next chunk declares `length` bytes and then the file ends."""
    return png_header(1, 1) + struct.pack(">I", length) + kind + b"Comment\x00" + bytes(8)


def lzw_zeros(pixels, min_code_size=2):
    """GIF LZW data for `pixels` pixels of colour index 0, coded as an encoder would: each code
    one zero longer than the last, until the table is full and cleared."""
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    out = bytearray()
    accumulator = bits_held = 0

    def emit(code, width):
        nonlocal accumulator, bits_held
        accumulator |= code << bits_held
        bits_held += width
        while bits_held >= 8:
            out.append(accumulator & 0xFF)
            accumulator >>= 8
            bits_held -= 8

    width = min_code_size + 1
    next_code = end + 1
    emit(clear, width)
    longest = 1  # the longest run of zeros that one code stands for now
    left = pixels
    while left > 0:
        run = min(longest, left)
        emit(0 if run == 1 else end + run - 1, width)
        left -= run
        if next_code >= (1 << width) and width < 12:
            width += 1
        if next_code >= 4095:
            emit(clear, width)
            width, next_code, longest = min_code_size + 1, end + 1, 1
        else:
            # The new entry is this run plus the next zero; only a full-length run makes a longer one.
            if run == longest:
                longest += 1
            next_code += 1
    emit(end, width)
    if bits_held:
        out.append(accumulator & 0xFF)
    blocks = bytearray([min_code_size])
    for at in range(0, len(out), 255):
        piece = out[at:at + 255]
        blocks += bytes([len(piece)]) + piece
    return bytes(blocks + b"\x00")


def gif_frame_on_screen(screen, frame, rows_of_data, transparent=None):
    """A GIF whose logical screen is `screen` (w, h) and whose first frame is `frame` (w, h) at
    (0, 0), black, with data for its first `rows_of_data` rows only."""
    palette = bytes([0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 255])
    head = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0x81, 0, 0) + palette
    if transparent is not None:
        head += b"\x21\xf9\x04\x01\x00\x00" + bytes([transparent]) + b"\x00"
    descriptor = b"\x2c" + struct.pack("<HHHHB", 0, 0, frame[0], frame[1], 0)
    return head + descriptor + lzw_zeros(frame[0] * rows_of_data) + b"\x3b"


def jpeg_segments(data):
    """(marker, start, end) of each segment; a scan runs on to the next marker that is not a restart."""
    at = 2
    while at < len(data):
        marker = data[at + 1]
        if marker == 0xD9:
            yield marker, at, at + 2
            return
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        end = at + 2 + length
        if marker == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] not in (0x00, *range(0xD0, 0xD8))):
                end += 1
        yield marker, at, end
        at = end


def jpeg_scan_bomb(size=(4096, 4096), scans=10000):
    """A progressive grey JPEG whose smallest AC scan is repeated `scans` times: every repeat
    walks all the image's blocks again, for a few bytes of file."""
    encoded = io.BytesIO()
    Image.new("L", size, 128).save(encoded, "JPEG", progressive=True, quality=90)
    data = encoded.getvalue()
    ac_scans = [(start, end) for marker, start, end in jpeg_segments(data)
                if marker == 0xDA and data[start + 2 + 2 + 1 + 2] > 0]  # Ss > 0
    start, end = min(ac_scans, key=lambda scan: scan[1] - scan[0])
    last = data.rindex(b"\xff\xd9")
    return data[:last] + data[start:end] * scans + data[last:]


def arithmetic_scan_bomb(size, scans=100):
    """A grey progressive JPEG of size x size, arithmetic-coded (by libjpeg's jpegtran), whose last
    scan, an AC refinement of the whole image, is repeated until the file holds `scans` scans. The
    repeats are bare scan headers: an arithmetic decoder reads zeros where a scan's data ends, and
    still walks every block. The picture is a one-pixel checkerboard, so that every block has
    coefficients for each repeat to refine."""
    row = bytes([0, 255]) * (size // 2)
    picture = Image.frombytes("L", (size, size), (row + row[::-1]) * (size // 2))
    encoded = io.BytesIO()
    picture.save(encoded, "JPEG", quality=90)
    data = subprocess.run(["jpegtran", "-arithmetic", "-progressive"], input=encoded.getvalue(), stdout=subprocess.PIPE,
                          check=True).stdout
    sos = [(start, end) for marker, start, end in jpeg_segments(data) if marker == 0xDA]
    start, _ = sos[-1]
    header = data[start:start + 2 + struct.unpack(">H", data[start + 2:start + 4])[0]]
    last = data.rindex(b"\xff\xd9")
    return data[:last] + header * (scans - len(sos)) + data[last:]


class BitWriter:
    """Bits packed from the least significant end of each byte, as lossless WebP reads them."""

    def __init__(self):
        self.out = bytearray()
        self.held = 0
        self.count = 0

    def put(self, value, bits):
        self.held |= value << self.count
        self.count += bits
        while self.count >= 8:
            self.out.append(self.held & 0xFF)
            self.held >>= 8
            self.count -= 8

    def code(self, value, bits):
        """A Huffman code of `bits` bits: its first bit is the code's most significant one."""
        for bit in range(bits - 1, -1, -1):
            self.put((value >> bit) & 1, 1)

    def bytes(self):
        return bytes(self.out) + (bytes([self.held]) if self.count else b"")


def webp_single_symbol_code(writer, symbol=0):
    """A simple code of one symbol: reading it takes no bits."""
    writer.put(1, 1)  # simple code
    writer.put(0, 1)  # one symbol
    writer.put(0, 1)  # the symbol in 1 bit
    writer.put(symbol, 1)


def webp_byte_code(writer, alphabet):
    """A code in which symbols 0 to 255 take 8 bits each and the rest of the alphabet none."""
    writer.put(0, 1)  # normal code
    order = [17, 18, 0, 1, 2, 3, 4, 5, 16, 6, 7, 8]  # the code-length code's first 12 lengths
    writer.put(len(order) - 4, 4)
    for symbol in order:
        writer.put(1 if symbol in (0, 8) else 0, 3)  # lengths 0 and 8, one bit each
    writer.put(0, 1)  # every symbol's length follows
    for symbol in range(alphabet):
        writer.code(1 if symbol < 256 else 0, 1)  # canonical: length 0 is "0", length 8 is "1"


def meta_huffman_webp(size, bits):
    """A lossless WebP of size x size whose entropy image gives each block of 2^bits x 2^bits pixels
    a Huffman group of its own, as many as 65,536. Every group's five codes are single-symbol ones,
    so the pixels themselves take no bits: the file is the groups' codes, but the decoder builds a
    full table for each group."""
    side = (size + (1 << bits) - 1) >> bits
    groups = side * side
    assert groups <= 1 << 16
    w = BitWriter()
    w.put(0x2F, 8)
    w.put(size - 1, 14)
    w.put(size - 1, 14)
    w.put(0, 1)  # no alpha
    w.put(0, 3)  # version 0
    w.put(0, 1)  # no transform
    w.put(0, 1)  # no colour cache
    w.put(1, 1)  # meta Huffman codes follow
    w.put(bits - 2, 3)
    # The entropy image: group numbers in red (high byte) and green (low byte).
    w.put(0, 1)  # no colour cache
    webp_byte_code(w, 256 + 24)  # green, with the length prefixes
    webp_byte_code(w, 256)       # red
    for _ in range(3):           # blue, alpha, distance
        webp_single_symbol_code(w)
    for group in range(groups):
        w.code(group & 0xFF, 8)
        w.code(group >> 8, 8)
    for _ in range(groups * 5):
        webp_single_symbol_code(w)
    payload = w.bytes()
    payload += b"\0" * (len(payload) % 2)
    chunk = b"VP8L" + struct.pack("<I", len(payload)) + payload
    return b"RIFF" + struct.pack("<I", 4 + len(chunk)) + b"WEBP" + chunk


def photo(width, height, seed=1):
    """An RGB picture with a photograph's make-up: smooth areas of colour (a small random image
    enlarged) under fine grain (a tile of noise repeated). Large ones are honest work: every pixel
    is there to decode."""
    rng = random.Random(seed)
    small = Image.frombytes("RGB", (36, 24), bytes(rng.randrange(256) for _ in range(36 * 24 * 3)))
    picture = small.resize((width, height), Image.BILINEAR)
    tile = Image.effect_noise((509, 509), 10).convert("RGB")
    grain = Image.new("RGB", (width, height))
    for top in range(0, height, tile.height):
        for left in range(0, width, tile.width):
            grain.paste(tile, (left, top))
    return ImageChops.add(picture, grain, scale=1.0, offset=-128)
