"""The real app window under Xvfb, driven through WebKitWebDriver, when its web process dies and
when it is activated: the start page comes back (a few times within a minute, then the app says
why it closes and ends with its own exit code), and typed keys reach the page's focused field.
WebKit ends a WebDriver session whose page crashed, so the driver is attached to an app the test
started and makes a new session after each crash.
   /usr/bin/python3 recovery_test.py --app <lumenvale>"""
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

from webdriver import APP_ORIGIN, AppSession, Display, wait_for

OPTIONS = None
GIVE_UP_EXIT_CODE = 102
START_PAGE = APP_ORIGIN + "/index.html"
MESSAGE_TITLE = "Lumenvale must close"

# A field of the test's own, focused, and a mark that lives as long as this document.
PREPARE_FIELD = """
window.documentMark = 'before';
const field = document.createElement('input');
field.id = 'scanner-field';
field.style.cssText = 'position:fixed;left:20px;top:20px;width:300px;z-index:99999;';
document.body.appendChild(field);
field.focus();
return document.activeElement === field;
"""

# A second X window with a text entry: something else to activate than the app.
OTHER_WINDOW = """
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
window = Gtk.Window(title="Other program")
window.add(Gtk.Entry())
window.connect("destroy", Gtk.main_quit)
window.show_all()
GLib.idle_add(lambda: print("ready", flush=True))
Gtk.main()
"""


def quiet(call):
    """The call's value, or None while the driver cannot reach the page (it is being replaced)."""
    try:
        return call()
    except (RuntimeError, OSError):
        return None


class Session(unittest.TestCase):
    def setUp(self):
        self.display = Display()
        self.addCleanup(self.display.close)
        self.data_home = tempfile.mkdtemp(prefix="lv-data-")
        self.addCleanup(shutil.rmtree, self.data_home, True)
        self.env = dict(os.environ, DISPLAY=self.display.name, GDK_BACKEND="x11", NO_AT_BRIDGE="1")
        self.app = AppSession(OPTIONS.app, self.display, self.data_home, attach=True)
        self.addCleanup(self.app.close)
        self.wait_for_start_page()

    def wait_for_start_page(self, timeout=15):
        """Waits until the start page (a new document of it) shows the app's information."""
        wait_for(lambda: quiet(lambda: self.app.execute(
            "return !!document.getElementById('app-info') && window.documentMark === undefined"
            " && location.href")) == START_PAGE, timeout, "the start page")

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, check=True, capture_output=True, text=True,
                              timeout=30).stdout.split()

    def window_named(self, title):
        found = self.xdotool("search", "--sync", "--onlyvisible", "--name", f"^{title}$")
        self.assertEqual(len(found), 1, found)
        return found[0]

    def kill_web_process(self, reconnect=True):
        """Kills the page's process; then (reconnect) a new session is made, which WebKit gives once
        the view has a page again."""
        processes = wait_for(self.app.web_processes, 10, "a web process of the app")
        for pid in processes:
            os.kill(pid, signal.SIGKILL)
        wait_for(lambda: not set(processes) & set(self.app.web_processes()), 10, "the web process to go")
        if reconnect:
            self.app.new_session()


class WebProcessDies(Session):
    def test_the_start_page_comes_back_three_times_then_the_app_says_why_and_ends(self):
        # The page was elsewhere in the app, with a store value set but not saved.
        self.app.navigate(APP_ORIGIN + "/settings")
        self.assertEqual(self.app.invoke("plugin:store|load", {"path": "till.json"}), ["resolved", "till.json"])
        self.assertEqual(self.app.invoke("plugin:store|set", {"path": "till.json", "key": "printer", "value": "R1"})[0],
                         "resolved")
        for recovery in range(1, 4):
            with self.subTest(recovery=recovery):
                self.app.execute("window.documentMark = 'dead page'")
                killed_at = time.monotonic()
                self.kill_web_process()
                self.wait_for_start_page(timeout=10)
                print(f"recovery {recovery}: the start page back after {time.monotonic() - killed_at:.1f} s",
                      file=sys.stderr)
                status, info = self.app.invoke("lv_app_info")
                self.assertEqual(status, "resolved")
                self.assertEqual(info["name"], "Lumenvale")
                self.assertEqual(self.app.invoke("plugin:store|get", {"path": "till.json", "key": "printer"}),
                                 ["resolved", "R1"])
        self.assertEqual(self.app.driver_log().count("the page's process crashed; loading the start page again"), 3)

        # The fourth death within the minute: no fourth start page, but the message, then the end.
        self.kill_web_process(reconnect=False)
        message = self.window_named(MESSAGE_TITLE)
        self.assertIn("the page's process crashed again; giving up", self.app.driver_log())
        self.assertEqual(self.app.web_processes(), [])
        # Still there until the cashier has read it.
        time.sleep(1)
        self.assertFalse(os.path.exists(os.path.join(self.app.run_dir, "exit-code")))
        self.xdotool("windowfocus", "--sync", message, "key", "Escape")
        self.assertEqual(self.app.exit_code(), GIVE_UP_EXIT_CODE, self.app.driver_log()[-30000:])
        # The stores were written as at a normal close.
        with open(os.path.join(self.data_home, "com.lumenvale.pos", "stores", "till.json")) as f:
            self.assertEqual(json.load(f), {"printer": "R1"})


class Keyboard(Session):
    def test_typed_keys_reach_the_focused_field_after_the_window_is_activated_again(self):
        self.assertTrue(self.app.execute(PREPARE_FIELD))
        app_window = self.window_named("Lumenvale")
        other = subprocess.Popen([sys.executable, "-c", OTHER_WINDOW], env=self.env, stdout=subprocess.PIPE, text=True)
        self.addCleanup(other.stdout.close)
        self.addCleanup(other.wait, 10)
        self.addCleanup(other.terminate)
        self.assertEqual(other.stdout.readline().strip(), "ready")
        other_window = self.window_named("Other program")

        # Another program has the keyboard: what is typed there stays there.
        self.xdotool("windowfocus", "--sync", other_window, "type", "--delay", "20", "elsewhere")
        self.assertFalse(self.app.execute("return document.hasFocus()"))
        self.assertEqual(self.app.execute("return document.getElementById('scanner-field').value"), "")

        # The app's window is activated: a scanner's digits land in the field that had the focus.
        self.xdotool("windowfocus", "--sync", app_window)
        self.xdotool("type", "--delay", "20", "4006381333931")
        wait_for(lambda: self.app.execute("return document.getElementById('scanner-field').value") == "4006381333931",
                 10, "the typed digits in the field")
        self.assertEqual(self.app.execute("return document.activeElement.id"), "scanner-field")

    def test_after_a_recovery_the_new_page_has_the_keyboard(self):
        self.xdotool("windowfocus", "--sync", self.window_named("Lumenvale"))
        self.kill_web_process()
        self.wait_for_start_page(timeout=10)
        self.assertTrue(self.app.execute(PREPARE_FIELD))
        self.xdotool("type", "--delay", "20", "12345")
        wait_for(lambda: self.app.execute("return document.getElementById('scanner-field').value") == "12345",
                 10, "the typed digits in the field")


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    OPTIONS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
