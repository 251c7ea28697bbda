"""What the most hostile logos we could build cost lvctl: CPU seconds and peak memory.

Usage: /usr/bin/python3 bench/logo_bomb_bench.py [lvctl] [time limit in seconds]
       (default build/release/src/cli/lvctl and 300 s; build it with the release preset first)

Each file is made here (nothing large is stored; making them takes about a minute) and handed to `lvctl raster`, one fresh process
each; the bodies are served by a small server in this process and fetched with `lvctl invoke
lv_rasterize_receipt_logo`. For each it prints the child's CPU time (user + system) and its peak
resident memory, both from wait4, and the start of its answer. A child that runs past the time
limit is killed and shown with ">". A spawned child's peak starts from its parent's (the kernel
carries it across exec), so the files are made by a separate process and this one stays small.
"""
import http.server
import io
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

MAKING = sys.argv[1:2] == ["--make"]
LVCTL = sys.argv[1] if len(sys.argv) > 1 and not MAKING else os.path.join(os.path.dirname(__file__), "..", "build",
                                                                        "release", "src", "cli", "lvctl")
TIME_LIMIT = float(sys.argv[2]) if len(sys.argv) > 2 and not MAKING else 300.0
GIB = 1 << 30


def files():
    """(name, bytes) of each hostile file."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "logo"))
    import logo_bombs
    yield "wide.png: 1 row of 2^29 grey pixels", logo_bombs.zero_png(1 << 29, 1)
    yield "tall_interlaced.png: 1 x 2^29, Adam7", logo_bombs.zero_png(1, 1 << 29, interlace=1)
    yield "tall.png: 1 x 2^29", logo_bombs.zero_png(1, 1 << 29)
    yield "wide_64m.png: 1 row of 2^26 pixels", logo_bombs.zero_png(1 << 26, 1)
    yield "wide_32m.png: 1 row of 2^25 pixels", logo_bombs.zero_png(1 << 25, 1)
    yield "tall_2p28.png: 1 x 2^28", logo_bombs.zero_png(1, 1 << 28)
    yield "tall_2p24.png: 1 x 2^24", logo_bombs.zero_png(1, 1 << 24)
    yield "header.png: 1 x 2^29, header only", logo_bombs.header_only_png(1, 1 << 29)
    yield "header_interlaced.png: same, Adam7", logo_bombs.header_only_png(1, 1 << 29, interlace=1)
    yield "chunk.png: tEXt declaring 1 GiB", logo_bombs.huge_chunk_png()
    yield "frame.gif: 65535^2 frame, 1x1 screen", logo_bombs.gif_frame_on_screen((1, 1), (65535, 65535), 65535)
    yield "scans.jpg: 4096^2, 10000 scans", logo_bombs.jpeg_scan_bomb((4096, 4096), 10000)
    yield "scans_large.jpg: 8192^2, 10000 scans", logo_bombs.jpeg_scan_bomb((8192, 8192), 10000)
    yield "arith.jpg: 12800^2 arithmetic, 100 scans", logo_bombs.arithmetic_scan_bomb(12800)
    yield "arith_6400.jpg: 6400^2 arithmetic, 100 scans", logo_bombs.arithmetic_scan_bomb(6400)
    yield "tall_1bit.png: 1 x 500M, 1-bit", logo_bombs.zero_png(1, 500_000_000, depth=1)
    yield "tall_16bit.png: 1 x 2^27, 16-bit", logo_bombs.zero_png(1, 1 << 27, depth=16)
    yield "tall_2p28_interlaced.png: 1 x 2^28, Adam7", logo_bombs.zero_png(1, 1 << 28, interlace=1)
    yield "groups.webp: 8192^2, 65536 Huffman groups", logo_bombs.meta_huffman_webp(8192, 5)
    yield "groups_1024.webp: 1024^2, 65536 groups", logo_bombs.meta_huffman_webp(1024, 2)
    # Honest work for comparison: a 50-megapixel photo in each common form.
    photo = logo_bombs.photo(8688, 5792)
    for name, form, options in (("photo.jpg: 8688 x 5792 baseline", "JPEG", {"quality": 90}),
                                ("photo_progressive.jpg: same, progressive", "JPEG", {"quality": 90, "progressive": True}),
                                ("photo.png: 8688 x 5792 RGB", "PNG", {"compress_level": 6}),
                                ("photo.webp: 8688 x 5792 lossy", "WEBP", {"quality": 90})):
        encoded = io.BytesIO()
        photo.save(encoded, form, **options)
        yield "honest " + name, encoded.getvalue()


class BodyHandler(http.server.BaseHTTPRequestHandler):
    """/<bytes> with a Content-Length, /chunked/<bytes> without one; zeros after a PNG signature."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        chunked = self.path.startswith("/chunked/")
        size = int(self.path.rsplit("/", 1)[1])
        self.send_response(200)
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(size))
        self.end_headers()
        piece = b"\x89PNG\r\n\x1a\n" + bytes((1 << 20) - 8)
        sent = 0
        try:
            while sent < size:
                part = piece[:min(len(piece), size - sent)]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part) if chunked else part)
                sent += len(part)
            if chunked:
                self.wfile.write(b"0\r\n\r\n")
        except (BrokenPipeError, ConnectionResetError):
            pass


def measure(args):
    """CPU seconds, peak MiB, whether it was killed, and the first line of its answer."""
    with tempfile.TemporaryFile() as out:
        child = subprocess.Popen([LVCTL, *args], stdout=out, stderr=subprocess.STDOUT)
        timer = threading.Timer(TIME_LIMIT, lambda: os.kill(child.pid, signal.SIGKILL))
        timer.start()
        _, status, usage = os.wait4(child.pid, 0)
        timer.cancel()
        killed = os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGKILL
        child.returncode = os.waitstatus_to_exitcode(status)
        out.seek(0)
        answer = out.read(200).decode(errors="replace").splitlines()
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, killed, (answer[0] if answer else "")


def report(name, size, result):
    cpu, peak, killed, answer = result
    print("%-42s %10s %9s%.1f %9.0f  %s" % (name, size, ">" if killed else "", cpu, peak, answer[:60]), flush=True)


def main():
    if not os.access(LVCTL, os.X_OK):
        sys.exit("%s not found (cmake --preset release && cmake --build --preset release)" % LVCTL)
    print("%-42s %10s %10s %9s  %s" % ("input", "bytes", "CPU s", "peak MiB", "answer"))
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([sys.executable, __file__, "--make", directory], check=True)
        with open(os.path.join(directory, "names")) as f:
            names = f.read().splitlines()
        for number, name in enumerate(names):
            path = os.path.join(directory, str(number))
            report(name, os.path.getsize(path), measure(["raster", path]))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), BodyHandler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    for name, path in (("body: 1 GiB with Content-Length", "/%d" % GIB), ("body: 1 GiB chunked", "/chunked/%d" % GIB)):
        url = "http://127.0.0.1:%d%s" % (server.server_address[1], path)
        report(name, GIB, measure(["invoke", "lv_rasterize_receipt_logo", '{"url":"%s"}' % url]))
    server.shutdown()


def make(directory):
    names = []
    for number, (name, data) in enumerate(files()):
        with open(os.path.join(directory, str(number)), "wb") as f:
            f.write(data)
        names.append(name)
    with open(os.path.join(directory, "names"), "w") as f:
        f.write("\n".join(names) + "\n")


if __name__ == "__main__" and MAKING:
    make(sys.argv[2])
elif __name__ == "__main__":
    start = time.time()
    main()
    print("(%.0f s in all)" % (time.time() - start))
