"""Reloads that leave a call in flight, in the real app window under Xvfb through WebKitWebDriver:
the memory of the app and of its web process, the page's event listeners, and the next page's
logo call behind the left pages' stalled downloads.
   /usr/bin/python3 bench/reload_bench.py --app build/release/src/app/lumenvale [--reloads 200]

Each reload first starts a logo download from a server that never answers and leaves it running.
Memory is the resident set (VmRSS) of the app's process and of its WebKit web process, read after
a warm-up of 20 reloads and at the end. Listeners: each page registers one listener of its own, and
an emit to that event is timed until the page's own listener hears it, which every listener still
registered for the event (a left page's, never released) holds up. At the end, ten stalled downloads are left by ten quick reloads, and the new page's
logo call to a server that answers at once is timed."""
import argparse
import os
import shutil
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "desktop"))
from webdriver import APP_ORIGIN, AppSession, Display, LogoServer, png_bytes, wait_for  # noqa: E402

READY = "return !!document.getElementById('app-info') && document.readyState === 'complete'"
LEAVE_A_CALL = ("window.lumenvale.invoke('lv_rasterize_receipt_logo', {url: arguments[0]}).catch(() => {});"
                "return true")
# Registers a listener of this page and emits to its event; answers the time until this page's own
# listener heard it. Every listener registered for the event is sent the emit, the page's own (the
# newest) last: the time grows with the left pages' listeners that were never released.
LISTEN_AND_EMIT = """
const done = arguments[arguments.length - 1];
let start = 0;
Promise.resolve(window.lumenvaleEvents.listen('bench-ping', () => done(performance.now() - start))).then(() => {
  start = performance.now();
  return window.lumenvaleEvents.emit('bench-ping', null);
}).catch(e => done(String(e)));
"""
TIMED_LOGO = """
const [url, done] = arguments;
const start = performance.now();
window.lumenvale.invoke('lv_rasterize_receipt_logo', {url}).then(
  () => done(performance.now() - start), e => done(String(e)));
"""


class StalledServer:
    def __init__(self):
        self.connections = []
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(256)
        self.url = f"http://127.0.0.1:{self.sock.getsockname()[1]}/logo.png"
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                self.connections.append(self.sock.accept()[0])
            except OSError:
                return

    def close(self):
        self.sock.close()
        for conn in self.connections:
            conn.close()


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def reload_page(app):
    app.command("POST", "/refresh", {})
    wait_for(lambda: app.execute(READY + " && !window.benchMark"), 20, "the reloaded page")
    app.execute("window.benchMark = true")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--reloads", type=int, default=200)
    options = parser.parse_args()

    display = Display()
    data_home = tempfile.mkdtemp(prefix="lv-bench-")
    stalled = StalledServer()
    quick = LogoServer(png_bytes(64, 32))
    app = AppSession(options.app, display, data_home)
    try:
        app.navigate(APP_ORIGIN + "/")
        wait_for(lambda: app.execute(READY), 20, "the start page")
        app.execute("window.benchMark = true")
        samples = []
        heard = []
        for i in range(1, options.reloads + 1):
            # Like the console's own listeners: each page listens, and leaves without unlistening.
            app.execute("window.lumenvaleEvents.listen('bench-ping', () => {}); return true")
            app.execute(LEAVE_A_CALL, stalled.url)
            reload_page(app)
            if i % 20 == 0:
                web = app.web_processes()
                samples.append((i, rss_mib(app.app_pid()), sum(rss_mib(p) for p in web)))
                heard.append(app.execute_async(LISTEN_AND_EMIT))
                print(f"after {i} reloads: app {samples[-1][1]:.0f} MiB, web process {samples[-1][2]:.0f} MiB, "
                      f"emit heard after {heard[-1]} ms", file=sys.stderr)

        # The next page's logo call behind ten left pages' stalled downloads.
        alone = app.execute_async(TIMED_LOGO, quick.url)
        for _ in range(10):
            app.execute(LEAVE_A_CALL, stalled.url)
            reload_page(app)
        behind = app.execute_async(TIMED_LOGO, quick.url)

        warm = samples[0]
        last = samples[-1]
        print(f"reloads: {options.reloads}, each leaving a logo download in flight")
        print(f"app process: {warm[1]:.0f} MiB after {warm[0]} reloads, {last[1]:.0f} MiB after {last[0]} "
              f"({(last[1] - warm[1]) / warm[1] * 100:+.1f} %)")
        print(f"web process: {warm[2]:.0f} MiB after {warm[0]} reloads, {last[2]:.0f} MiB after {last[0]} "
              f"({(last[2] - warm[2]) / warm[2] * 100:+.1f} %)")
        print(f"emit to the page's own listener heard after (ms, every 20 reloads): {heard}")
        print(f"logo call alone: {alone} ms; after ten left pages' stalled downloads: {behind} ms")
        print(f"connections the stalled server saw: {len(stalled.connections)}")
    finally:
        app.close()
        quick.close()
        stalled.close()
        display.close()
        shutil.rmtree(data_home, ignore_errors=True)


if __name__ == "__main__":
    main()
