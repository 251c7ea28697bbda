"""Logo decode + conversion speed, side by side with Pillow doing the same work.

Usage: /usr/bin/python3 bench/logo_bench.py [release build directory] [rounds]
       (default build/release, 7 rounds; build it with the release preset first)

For a 4000 x 3000 JPEG and a 2048 x 2048 RGBA PNG it measures the CPU time (user + system) of
  - lvctl: `lvctl raster <file>`, a fresh process each time (decode, resample, composite,
    threshold, pack, hex, plus the process start and the first touch of fresh memory);
  - in-process: the same work repeated inside logo_raster_bench (Google Benchmark), as in the
    long-running application;
  - Pillow, in this process: open and decode, LANCZOS resize to the same fitted size, composite
    onto white, threshold.
CPU time rather than wall time, so that other work on the machine does not blur the figures.
Best of the rounds; a ratio is Pillow's time divided by ours, so above 1 means ours is faster.
"""
import json
import os
import resource
import struct
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageDraw

BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "build", "release")
LVCTL = os.path.join(BUILD, "src", "cli", "lvctl")
BENCH = os.path.join(BUILD, "bench", "logo_raster_bench")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 7


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def round_half_away(x):
    return int(x + 0.5) if x >= 0 else -int(-x + 0.5)


def fitted_size(w, h):
    """The fitted size of the logo conversion: target size in single, fit in double precision."""
    s = min(f32(f32(256.0) / f32(w)), f32(f32(128.0) / f32(h)), 1.0)
    tw = max(1, round_half_away(f32(f32(w) * s)))
    th = max(1, round_half_away(f32(s * f32(h))))
    if (tw, th) == (w, h):
        return w, h
    r = min(tw / w, th / h)
    return max(1, round_half_away(w * r)), max(1, round_half_away(h * r))


def make_images(directory):
    photo = Image.linear_gradient("L").resize((4000, 3000)).convert("RGB")
    noise = Image.effect_noise((4000, 3000), 40).convert("RGB")
    photo = Image.blend(photo, noise, 0.3)
    draw = ImageDraw.Draw(photo)
    for i in range(40):
        draw.ellipse((i * 97 % 3600, i * 61 % 2600, i * 97 % 3600 + 400, i * 61 % 2600 + 400), fill=(i * 6, 255 - i * 5, 90))
    jpeg = os.path.join(directory, "photo.jpg")
    photo.save(jpeg, quality=90)

    logo = Image.new("RGBA", (2048, 2048), (0, 0, 0, 0))
    draw = ImageDraw.Draw(logo)
    for i in range(24):
        draw.rectangle((i * 80, i * 40, i * 80 + 600, i * 40 + 300), fill=(i * 10, 40, 200 - i * 8, 80 + i * 7))
    draw.ellipse((300, 300, 1700, 1700), fill=(20, 20, 20, 255))
    logo = Image.alpha_composite(logo, Image.effect_noise((2048, 2048), 30).convert("RGBA").point(lambda v: v // 8))
    png = os.path.join(directory, "logo.png")
    logo.save(png)
    return [("4000x3000 JPEG", jpeg), ("2048x2048 RGBA PNG", png)]


def pillow_work(path):
    im = Image.open(path)
    im.load()
    size = fitted_size(*im.size)
    im = im.resize(size, Image.LANCZOS)
    if im.mode in ("RGBA", "LA"):
        white = Image.new("RGBA", im.size, (255, 255, 255, 255))
        im = Image.alpha_composite(white, im.convert("RGBA"))
    return im.convert("L").point(lambda v: 0 if v < 160 else 255, "1").tobytes()


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def lvctl_cpu(path):
    times = []
    for _ in range(ROUNDS):
        before = children_cpu()
        subprocess.run([LVCTL, "raster", path], check=True, stdout=subprocess.DEVNULL)
        times.append(children_cpu() - before)
    return min(times)


def in_process_cpu(paths):
    out = subprocess.run([BENCH, *paths, "--benchmark_format=json", "--benchmark_repetitions=%d" % ROUNDS,
                          "--benchmark_min_time=0.5"], check=True, capture_output=True, text=True).stdout
    best = {}
    for run in json.loads(out)["benchmarks"]:
        if run.get("run_type") == "iteration":
            name = run["run_name"].split("/", 1)[1]
            seconds = run["cpu_time"] / 1000.0  # reported in milliseconds
            best[name] = min(best.get(name, seconds), seconds)
    return best


def pillow_cpu(path):
    times = []
    for _ in range(ROUNDS):
        start = time.process_time()
        pillow_work(path)
        times.append(time.process_time() - start)
    return min(times)


def main():
    for program in (LVCTL, BENCH):
        if not os.access(program, os.X_OK):
            sys.exit("%s not found (cmake --preset release && cmake --build --preset release)" % program)
    with tempfile.TemporaryDirectory() as directory:
        images = make_images(directory)
        tiny = os.path.join(directory, "tiny.png")
        Image.new("RGB", (1, 1)).save(tiny)
        warm = in_process_cpu([path for _, path in images])
        print("lvctl start-up alone (1x1 PNG): %.1f ms CPU" % (lvctl_cpu(tiny) * 1000))
        print("%-20s %10s %12s %10s %12s %14s" % ("image", "lvctl ms", "in-process", "Pillow ms", "ratio lvctl",
                                                  "ratio in-proc"))
        for name, path in images:
            cold = lvctl_cpu(path)
            ours = warm[os.path.basename(path)]
            theirs = pillow_cpu(path)
            print("%-20s %10.1f %12.1f %10.1f %12.2f %14.2f" % (name, cold * 1000, ours * 1000, theirs * 1000,
                                                                 theirs / cold, theirs / ours))


if __name__ == "__main__":
    main()
