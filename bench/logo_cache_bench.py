"""A logo call three ways, side by side: downloaded and decoded, revalidated (304), fresh from the cache.

Usage: /usr/bin/python3 bench/logo_cache_bench.py [release build directory] [rounds]
       (default build/release, 5 rounds; build it with the release preset first)

Starts the logo test server (tests/logo/logo_server.py) on the loopback with a 4000 x 3000 JPEG
photo and a 2048 x 2048 RGBA PNG (the images of logo_bench.py), and serves each three ways:
no-store (every call downloads and decodes), no-cache with an ETag (every call is a conditional
request answered 304), max-age (every call after the first is answered from the cache). Then
logo_cache_bench (Google Benchmark) calls each address over and over in one process, with one
cache in a temporary folder. Wall and CPU time per call, median of the rounds; CPU time is this
process's only (the server runs apart).
"""
import json
import os
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(__file__))
from logo_bench import make_images  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..")
BUILD = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release")
BENCH = os.path.join(BUILD, "bench", "logo_cache_bench")
ROUNDS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
WAYS = [("downloaded", {"cache_control": "no-store"}),
        ("revalidated 304", {"cache_control": "no-cache", "etag": '"v1"'}),
        ("from the cache", {"cache_control": "max-age=86400"})]


def main():
    if not os.access(BENCH, os.X_OK):
        sys.exit("%s not found (cmake --preset release && cmake --build --preset release)" % BENCH)
    with tempfile.TemporaryDirectory() as fixtures, tempfile.TemporaryDirectory() as cache:
        # The server wants its TLS certificate; the test fixtures' maker writes it.
        subprocess.run([sys.executable, os.path.join(ROOT, "tests", "logo", "make_logo_fixtures.py"), fixtures],
                       check=True, stdout=subprocess.DEVNULL)
        images = make_images(fixtures)
        server = subprocess.Popen([sys.executable, os.path.join(ROOT, "tests", "logo", "logo_server.py"), fixtures],
                                  stdout=subprocess.PIPE, text=True)
        try:
            port = int(server.stdout.readline().split()[0])
            base = "http://127.0.0.1:%d" % port
            arguments, names = [], []
            for image, path in images:
                for way, fields in WAYS:
                    resource = "%s-%d" % (os.path.basename(path), len(names))
                    query = urllib.parse.urlencode(dict(fields, file=os.path.basename(path)))
                    urllib.request.urlopen("%s/control/%s?%s" % (base, resource, query)).read()
                    names.append((image, way))
                    arguments.append("%d=%s/cached/%s" % (len(names) - 1, base, resource))
            out = subprocess.run([BENCH, cache, *arguments, "--benchmark_format=json",
                                  "--benchmark_repetitions=%d" % ROUNDS, "--benchmark_min_time=0.5"],
                                 check=True, capture_output=True, text=True).stdout
        finally:
            server.terminate()
            server.wait()
    results = {}
    for run in json.loads(out)["benchmarks"]:
        if run.get("aggregate_name") == "median":
            results[int(run["run_name"].split("/")[0])] = (run["real_time"], run["cpu_time"])
    print("%-20s %-16s %14s %14s" % ("image", "logo call", "wall us", "CPU us"))
    for index, (image, way) in enumerate(names):
        wall, cpu = results[index]
        print("%-20s %-16s %14.1f %14.1f" % (image, way, wall, cpu))


if __name__ == "__main__":
    main()
