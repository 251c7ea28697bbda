"""The real app window under Xvfb over a till's day: one instance per data folder (a second launch
hands over to the first and ends with 0, touching no store; a dead instance blocks nobody; a launch
during a close waits for it), and a close that ends the process within its bound whatever runs,
with the stores on disk.
   /usr/bin/python3 lifecycle_test.py --app <lumenvale>"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from webdriver import APP_ORIGIN, AppSession, Display, LoopbackListener, PrivateCups, ReceiptPrinter, wait_for

OPTIONS = None
APP_INFO_SHOWN = "return !!document.getElementById('app-info') && document.readyState === 'complete'"
# The close waits at most 1.5 s for running calls; this leaves the sanitizer build room, and is far
# below what a close that waits for its calls took (19 s to 114 s).
CLOSE_BOUND = 10.0

# A second X window: something else to have the keyboard and be on top.
OTHER_WINDOW = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
window = Gtk.Window(title="Other program")
window.set_default_size(1600, 1000)
window.add(Gtk.Entry())
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.idle_add(lambda: print("ready", flush=True))
Gtk.main()
"""

# Starts a call and leaves it running: the page does not wait for its answer.
START_CALL = "window.lumenvale.invoke(arguments[0], arguments[1]).catch(() => {}); return true"


class StalledServer(LoopbackListener):
    """Accepts connections on 127.0.0.1 and never answers them: a logo server or a print service
    that froze. Until it is told to stall (the service is down), it closes each at once."""

    def __init__(self, stalling=True):
        self.stalling = stalling
        self.connections = []
        super().__init__()

    def accepted(self, conn):
        if self.stalling:
            self.connections.append(conn)
        else:
            conn.close()

    def close(self):
        super().close()
        for conn in self.connections:
            conn.close()


class Till(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)
        self.data_home = tempfile.mkdtemp(prefix="lv-data-")
        self.addCleanup(shutil.rmtree, self.data_home, True)
        self.runtime = tempfile.mkdtemp(prefix="lv-runtime-")
        os.chmod(self.runtime, 0o700)
        self.addCleanup(shutil.rmtree, self.runtime, True)
        self.stores = os.path.join(self.data_home, "com.lumenvale.pos", "stores")
        self.env = dict(os.environ, DISPLAY=self.display.name, GDK_BACKEND="x11", NO_AT_BRIDGE="1",
                        XDG_DATA_HOME=self.data_home, XDG_RUNTIME_DIR=self.runtime)
        self.env.pop("WAYLAND_DISPLAY", None)

    def start(self, extra_env=None, attach=False):
        app = AppSession(OPTIONS.app, self.display, self.data_home, dict({"XDG_RUNTIME_DIR": self.runtime},
                                                                          **(extra_env or {})), attach=attach)
        self.addCleanup(app.close)
        if not attach:
            app.navigate(APP_ORIGIN + "/")
        wait_for(lambda: app.execute(APP_INFO_SHOWN), 20, "the app identity on the page")
        return app

    def set_unsaved(self, app, value):
        self.assertEqual(app.invoke("plugin:store|load", {"path": "till.json"}), ["resolved", "till.json"])
        self.assertEqual(app.invoke("plugin:store|set", {"path": "till.json", "key": "drawer", "value": value})[0],
                         "resolved")

    def assert_ends_within_bound(self, app, end, what):
        """Ends the app by `end` and checks it exits 0 within the close's bound, saying how long it took."""
        ended_at = time.monotonic()
        end()
        self.assertEqual(app.exit_code(timeout=60), 0)
        took = time.monotonic() - ended_at
        print(f"{what}: the process ended after {took:.2f} s", file=sys.stderr)
        self.assertLess(took, CLOSE_BOUND)

    def stored(self):
        with open(os.path.join(self.stores, "till.json")) as f:
            return json.load(f)

    def log_text(self):
        with open(os.path.join(self.data_home, "com.lumenvale.pos", "logs", "lumenvale.log"), errors="replace") as f:
            return f.read()

    def launch(self):
        """Another launch of the app by the user, outside any driver."""
        return subprocess.Popen([OPTIONS.app], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True, text=True,
                              timeout=30).stdout.split()

    def windows_of(self, pid):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", "^Lumenvale$"],
                               env=self.env, capture_output=True, text=True, timeout=30)
        return found.stdout.split()


class OneInstance(Till):
    def test_a_second_launch_brings_the_first_to_the_front_and_ends_with_0_touching_no_store(self):
        first = self.start()
        self.assertEqual(first.invoke("plugin:store|load", {"path": "kept.json"})[0], "resolved")
        first.invoke("plugin:store|set", {"path": "kept.json", "key": "printer", "value": "R1"})
        self.assertEqual(first.invoke("plugin:store|save", {"path": "kept.json"})[0], "resolved")
        self.set_unsaved(first, 1)
        before = {name: os.stat(os.path.join(self.stores, name)).st_mtime_ns for name in os.listdir(self.stores)}

        other = subprocess.Popen([sys.executable, "-c", OTHER_WINDOW], env=self.env, stdout=subprocess.PIPE, text=True)
        self.addCleanup(other.stdout.close)
        self.addCleanup(other.wait, 10)
        self.addCleanup(other.terminate)
        self.assertEqual(other.stdout.readline().strip(), "ready")
        other_window = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^Other program$")[0]
        self.xdotool("windowraise", other_window)
        self.xdotool("windowfocus", "--sync", other_window)
        self.assertFalse(first.execute("return document.hasFocus()"))

        launched_at = time.monotonic()
        second = self.launch()
        output, _ = second.communicate(timeout=60)
        print(f"the second launch ended after {time.monotonic() - launched_at:.2f} s", file=sys.stderr)
        self.assertEqual(second.returncode, 0, output)
        self.assertIn("already running", output)
        # The first window is in front, with the keyboard.
        wait_for(lambda: first.execute("return document.hasFocus()"), 10, "the first window to have the keyboard")
        # The second touched no store: the saved one is as it was, the unsaved one still unwritten.
        self.assertEqual({name: os.stat(os.path.join(self.stores, name)).st_mtime_ns
                          for name in os.listdir(self.stores)}, before)
        self.assertEqual(first.invoke("plugin:store|get", {"path": "till.json", "key": "drawer"}), ["resolved", 1])
        # Nor the log: it ended before it opened it.
        self.assertEqual(self.log_text().count("start Lumenvale "), 1)

        first.close_window()
        self.assertEqual(first.exit_code(), 0)
        self.assertEqual(self.stored(), {"drawer": 1})

    def test_an_instance_that_died_leaves_nothing_that_blocks_the_next(self):
        first = self.start()
        os.kill(first.app_pid(), signal.SIGKILL)
        first.exit_code()
        # Its lock file and its socket are still there; the next starts all the same.
        self.assertTrue(os.listdir(self.runtime))
        nxt = self.start()
        self.assertNotEqual(nxt.app_pid(), first.app_pid())
        self.assertEqual(nxt.invoke("lv_app_info")[0], "resolved")
        # And a launch now hands over to this one.
        later = self.launch()
        output, _ = later.communicate(timeout=60)
        self.assertEqual(later.returncode, 0, output)
        self.assertIn("already running", output)

    def test_a_launch_during_a_close_waits_for_it_and_never_runs_beside_it(self):
        logo = StalledServer()
        self.addCleanup(logo.close)
        first = self.start()
        self.set_unsaved(first, 7)
        self.assertTrue(first.execute(START_CALL, "lv_rasterize_receipt_logo",
                                      {"url": f"http://127.0.0.1:{logo.port}/logo.png"}))
        wait_for(lambda: logo.connections, 10, "the logo download to start")
        first_pid = first.app_pid()
        first.close_window()
        # The window is gone; the process still ends its download (up to its bound).
        wait_for(lambda: not self.windows_of(first_pid), 10, "the first window to go")
        second = self.launch()
        self.addCleanup(lambda: second.poll() is None and second.kill())
        # The first ends on its own; the second shows its window only after that.
        self.assertEqual(first.exit_code(timeout=30), 0)
        ended_at = time.monotonic()
        windows = wait_for(lambda: self.windows_of(second.pid), 30, "the second launch's window")
        self.assertTrue(windows)
        print(f"the second launch's window came {time.monotonic() - ended_at:.2f} s after the first ended",
              file=sys.stderr)
        with self.assertRaises(ProcessLookupError):
            os.kill(first_pid, 0)
        self.assertIsNone(second.poll())
        self.assertEqual(self.stored(), {"drawer": 7})
        second.send_signal(signal.SIGTERM)
        second.communicate(timeout=30)


class CloseMeansGone(Till):
    def test_the_process_ends_within_the_bound_whatever_runs_and_the_stores_are_on_disk(self):
        cases = [
            ("nothing pending", None, None),
            ("a stalled logo download", "lv_rasterize_receipt_logo", lambda port: {"url": f"http://127.0.0.1:{port}/a.png"}),
            ("a print to a frozen print service", "lv_print_html",
             lambda port: {"request": {"printer_id": "Office_Laser", "html": "<p>x</p>", "job_name": "close"}}),
            ("a listing from a service that never answers", "lv_list_printers", lambda port: {}),
        ]
        for name, command, args in cases:
            with self.subTest(name):
                shutil.rmtree(os.path.join(self.data_home, "com.lumenvale.pos"), ignore_errors=True)
                server = StalledServer(stalling=False)
                try:
                    app = self.start({"CUPS_SERVER": f"127.0.0.1:{server.port}"})
                    self.set_unsaved(app, name)
                    # The console's own listing is over once this one is answered; then the service
                    # freezes.
                    self.assertEqual(app.invoke("lv_list_printers")[0], "resolved")
                    server.stalling = True
                    if command:
                        self.assertTrue(app.execute(START_CALL, command, args(server.port)))
                        wait_for(lambda: server.connections, 20, "the call to reach the stalled server")
                    self.assert_ends_within_bound(app, app.close_window, f"close with {name}")
                    self.assertEqual(self.stored(), {"drawer": name})
                    app.close()
                finally:
                    server.close()

    def test_a_receipt_followed_at_a_frozen_print_service_does_not_hold_the_close(self):
        printer = ReceiptPrinter()
        self.addCleanup(printer.close)
        cups = PrivateCups("Kitchen_Receipt", printer.port)
        self.addCleanup(cups.close)
        self.addCleanup(cups.process.send_signal, signal.SIGCONT)
        # The receipt waits in the paused queue, followed by the app; then the service freezes.
        subprocess.run(["cupsdisable", "-h", cups.server, "Kitchen_Receipt"], check=True, timeout=60, capture_output=True)
        app = self.start({"CUPS_SERVER": cups.server})
        self.set_unsaved(app, "followed")
        state, reply = app.invoke("lv_print_html", {"request": {"printer_id": "Kitchen_Receipt", "html": "<p>x</p>",
                                                                "text": "Hello", "job_name": "close"}})
        self.assertEqual(state, "resolved")
        self.assertEqual(reply["job_id"], 1)
        cups.process.send_signal(signal.SIGSTOP)
        time.sleep(1)  # the follower asks every 100 ms: its question now waits on the frozen service
        self.assert_ends_within_bound(app, app.close_window, "close with a receipt followed at a frozen service")
        self.assertEqual(self.stored(), {"drawer": "followed"})

    def test_the_end_of_the_session_ends_the_app_as_a_close(self):
        # The system's shutdown sends SIGTERM; a terminal going away SIGHUP.
        for sig in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig.name):
                shutil.rmtree(os.path.join(self.data_home, "com.lumenvale.pos"), ignore_errors=True)
                logo = StalledServer()
                try:
                    app = self.start()
                    self.set_unsaved(app, sig.name)
                    self.assertTrue(app.execute(START_CALL, "lv_rasterize_receipt_logo",
                                                {"url": f"http://127.0.0.1:{logo.port}/logo.png"}))
                    wait_for(lambda: logo.connections, 10, "the logo download to start")
                    pid = app.app_pid()
                    self.assert_ends_within_bound(app, lambda: os.kill(pid, sig),
                                                  f"{sig.name} with a stalled logo download")
                    self.assertEqual(self.stored(), {"drawer": sig.name})
                    self.assertIn(f"{sig.name}: the app ends as on a close", self.log_text())
                    app.close()
                finally:
                    logo.close()


class StoresOffTheWindow(Till):
    def test_a_large_store_loading_holds_up_no_other_call(self):
        # About 2 MB: far slower to read than a call that needs no file takes to answer.
        os.makedirs(self.stores, exist_ok=True)
        with open(os.path.join(self.stores, "big.json"), "w") as f:
            json.dump({"rows": [{"line": i, "text": "x" * 100} for i in range(16000)]}, f)
        app = self.start()
        order = app.execute_async(
            "const done = arguments[arguments.length - 1]; const order = [];"
            "const big = window.lumenvale.invoke('plugin:store|load', {path: 'big.json'})"
            "  .then(() => order.push('store'), e => order.push('store failed: ' + e));"
            "const info = window.lumenvale.invoke('lv_app_info').then(() => order.push('info'));"
            "Promise.all([big, info]).then(() => done(order));")
        self.assertEqual(order, ["info", "store"])
        self.assertEqual(app.invoke("plugin:store|get", {"path": "big.json", "key": "rows"})[0], "resolved")
        app.close_window()
        self.assertEqual(app.exit_code(timeout=60), 0)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
