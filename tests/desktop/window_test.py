"""Drives the real app window under Xvfb through WebKitWebDriver.
   /usr/bin/python3 window_test.py --app <lumenvale> --dist <dist folder> --out <folder for screenshots>"""
import argparse
import base64
import hashlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from webdriver import APP_ORIGIN, AppSession, CountingServer, Display, wait_for

OPTIONS = None

APP_INFO_SHOWN = "return !!document.getElementById('app-info')"

# Re-runs the served theme bootstrap in the real page under chosen conditions and reports the
# root element's state: [class dark, data-theme, data-theme-mode].
RUN_BOOTSTRAP = """
const [stored, systemDark, storageThrows, darkBefore, done] = arguments;
const root = document.documentElement;
root.classList.toggle('dark', darkBefore);
delete root.dataset.theme;
delete root.dataset.themeMode;
if (stored === null) localStorage.removeItem('lumenvale.theme');
else localStorage.setItem('lumenvale.theme', stored);
window.matchMedia = (query) => ({ media: query, matches: query === '(prefers-color-scheme: dark)' && systemDark });
if (storageThrows) {
  Object.defineProperty(window, 'localStorage', {
    configurable: true, get() { throw new DOMException('storage refused', 'SecurityError'); } });
  try { window.localStorage; done('storage did not throw'); return; } catch (e) {}
}
const script = document.createElement('script');
script.src = '/theme-bootstrap.js?run=' + Math.random();
script.onload = () => done([root.classList.contains('dark'), root.getAttribute('data-theme'),
                            root.getAttribute('data-theme-mode')]);
script.onerror = () => done('the theme bootstrap did not load');
document.head.appendChild(script);
"""


def script_hashes(dist):
    hashes = set()
    for folder, _, files in os.walk(dist):
        for name in files:
            if name.endswith(".js"):
                with open(os.path.join(folder, name), "rb") as f:
                    hashes.add("'sha256-" + base64.b64encode(hashlib.sha256(f.read()).digest()).decode() + "'")
    return hashes


def background(png):
    with Image.open(png) as image:
        return image.convert("RGB").getpixel((5, 5))


class MainWindow(unittest.TestCase):
    """One app run shared by the checks that leave the app as it was."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.data_home = tempfile.mkdtemp(prefix="lv-data-")
        cls.server = CountingServer()
        try:
            cls.app = AppSession(OPTIONS.app, cls.display, cls.data_home)
        except BaseException:
            cls.server.close()
            cls.display.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.app.close()
        cls.server.close()
        cls.display.close()
        shutil.rmtree(cls.data_home, ignore_errors=True)

    def open(self, path="/"):
        self.app.navigate(APP_ORIGIN + path)
        wait_for(lambda: self.app.execute(APP_INFO_SHOWN), 15, "the app identity on the page")

    def test_entry_document_carries_the_policy_with_one_hash_per_script(self):
        self.open()
        policy = self.app.execute_async(
            "const done = arguments[0];"
            "fetch('/index.html').then(r => done(r.headers.get('content-security-policy')), e => done(String(e)));")
        directives = {d.split(" ")[0]: d.split(" ")[1:] for d in policy.split("; ")}
        self.assertEqual(list(directives), ["default-src", "script-src", "style-src", "img-src", "font-src",
                                            "connect-src", "object-src", "frame-src", "base-uri", "form-action"])
        script_src = directives["script-src"]
        self.assertEqual(script_src[0], "'self'")
        expected = script_hashes(OPTIONS.dist)
        self.assertGreaterEqual(len(expected), 2)
        self.assertEqual(sorted(script_src[1:]), sorted(expected))
        self.assertEqual(directives["form-action"], ["'none'"])

        # The policy is in force: an inline script added by the page does not run.
        ran = self.app.execute_async(
            "const done = arguments[0];"
            "const s = document.createElement('script'); s.textContent = 'window.inlineRan = true;';"
            "document.head.appendChild(s); setTimeout(() => done(window.inlineRan === true), 200);")
        self.assertFalse(ran)

    def test_fetch_outside_connect_src_is_blocked(self):
        self.open()
        before = len(self.server.requests)
        outcome = self.app.execute_async(
            "const [url, done] = arguments; let violated = null;"
            "document.addEventListener('securitypolicyviolation', e => { violated = e.violatedDirective; });"
            "fetch(url).then(() => done(['loaded', violated]),"
            "                () => setTimeout(() => done(['blocked', violated]), 100));",
            f"http://127.0.0.1:{self.server.port}/data")
        self.assertEqual(outcome, ["blocked", "connect-src"])
        self.assertEqual(len(self.server.requests), before)

    def test_app_info_is_answered_and_shown(self):
        self.open()
        status, info = self.app.invoke("lv_app_info")
        self.assertEqual(status, "resolved")
        self.assertEqual(info["name"], "Lumenvale")
        self.assertEqual(info["version"], "0.1.1")
        self.assertEqual(info["platform"], "linux")
        shown = self.app.execute("return document.querySelector('#app-info [data-key=version]').textContent")
        self.assertEqual(shown, "0.1.1")

    def test_window_cannot_be_closed_or_retitled_but_its_size_is_answered(self):
        self.open()
        self.assertEqual(self.app.invoke("plugin:window|close"), ["rejected", "plugin:window|close not allowed"])
        self.assertEqual(self.app.invoke("plugin:window|set_title", {"value": "X"}),
                         ["rejected", "plugin:window|set_title not allowed"])
        self.assertEqual(self.app.invoke("plugin:window|title"), ["resolved", "Lumenvale"])
        self.assertEqual(self.app.invoke("plugin:window|inner_size"),
                         ["resolved", {"width": 1366, "height": 820}])
        self.assertEqual(self.app.command("GET", "/title"), "Lumenvale")
        status, monitors = self.app.invoke("plugin:window|available_monitors")
        self.assertEqual(status, "resolved")
        self.assertEqual([m["size"] for m in monitors], [{"width": 1600, "height": 1000}])
        self.assertEqual(self.app.invoke("plugin:window|current_monitor")[1]["size"], {"width": 1600, "height": 1000})

    def test_blank_link_click_is_cancelled_and_open_refused(self):
        self.open()
        # The page's own listener records whether the click reached it cancelled, then cancels it
        # itself so no test click ever leaves the page.
        self.app.execute(
            "window.clicks = [];"
            "document.addEventListener('click', e => { window.clicks.push([e.target.id, e.defaultPrevented]);"
            "  e.preventDefault(); });"
            "for (const [id, href, target] of [['https-blank', 'https://example.test/', '_blank'],"
            "    ['mailto-blank', 'mailto:shop@example.test', '_blank'],"
            "    ['ftp-blank', 'ftp://example.test/', '_blank'], ['https-self', 'https://example.test/', '']]) {"
            "  const a = document.createElement('a'); a.id = id; a.href = href; a.textContent = id;"
            "  if (target) a.target = target; a.style.display = 'block';"
            "  document.body.prepend(a); }")
        handles_before = self.app.command("GET", "/window/handles")
        for link in ["https-blank", "mailto-blank", "ftp-blank", "https-self"]:
            element = self.app.command("POST", "/element", {"using": "css selector", "value": "#" + link})
            self.app.command("POST", f"/element/{list(element.values())[0]}/click", {})
        clicks = self.app.execute("return window.clicks")
        self.assertEqual(clicks, [["https-blank", True], ["mailto-blank", True], ["ftp-blank", False],
                                  ["https-self", False]])
        self.assertEqual(self.app.command("GET", "/window/handles"), handles_before)
        self.assertEqual(self.app.command("GET", "/url"), APP_ORIGIN + "/")
        self.assertEqual(self.app.invoke("plugin:shell|open", {"path": "https://example.test/"}),
                         ["rejected", "plugin:shell|open not allowed"])

    def test_events_emitted_by_the_page_reach_its_listeners(self):
        self.open()
        received = self.app.execute_async(
            "const done = arguments[0]; const got = [];"
            "window.lumenvaleEvents.listen('cart', e => got.push([e.event, e.payload]))"
            "  .then(unlisten => window.lumenvaleEvents.emit('cart', {total: 3})"
            "  .then(() => window.lumenvaleEvents.emit('other', 1))"
            "  .then(unlisten).then(() => window.lumenvaleEvents.emit('cart', {total: 4})))"
            "  .then(() => setTimeout(() => done(got), 200), e => done(String(e)));")
        self.assertEqual(received, [["cart", {"total": 3}]])
        self.assertEqual(self.app.invoke("plugin:path|join", {"paths": ["a", "b.json"]}), ["resolved", "a/b.json"])

    def test_unknown_path_is_served_the_entry_document(self):
        self.open("/settings")
        self.assertEqual(self.app.command("GET", "/url"), APP_ORIGIN + "/settings")
        self.assertEqual(self.app.command("GET", "/title"), "Lumenvale")
        self.assertTrue(self.app.execute("return document.getElementById('root').classList.contains('h-full')"))

    def test_a_page_from_another_origin_is_refused_every_call(self):
        self.app.navigate(f"http://127.0.0.1:{self.server.port}/foreign")
        self.assertEqual(self.app.command("GET", "/title"), "foreign")
        for command in ["lv_app_info", "plugin:window|inner_size", "plugin:store|load"]:
            self.assertEqual(self.app.invoke(command, {"path": "x.json"}), ["rejected", command + " not allowed"])

    def test_theme_bootstrap_cases(self):
        cases = [
            # stored, system dark, storage throws, dark before -> class dark, data-theme, data-theme-mode
            ("light", False, False, True, [False, "light", "light"]),
            ("dark", False, False, False, [True, "dark", "dark"]),
            ("light", True, False, True, [False, "light", "light"]),
            (None, True, False, False, [True, "dark", "system"]),
            (None, False, False, True, [False, "light", "system"]),
            ("Dark", True, False, False, [True, "dark", "system"]),
            ("SYSTEM", False, False, False, [False, "light", "system"]),
            ("", True, False, False, [True, "dark", "system"]),
            ("dark", True, True, False, [True, None, None]),
            ("dark", False, True, True, [False, None, None]),
        ]
        for stored, system_dark, throws, dark_before, expected in cases:
            with self.subTest(stored=stored, system_dark=system_dark, storage_throws=throws):
                self.open()
                self.assertEqual(self.app.execute_async(RUN_BOOTSTRAP, stored, system_dark, throws, dark_before),
                                 expected)
        self.open()
        self.app.execute("localStorage.removeItem('lumenvale.theme')")

    def test_stored_theme_applies_from_the_first_load_and_screenshots(self):
        for choice, dark in [("light", False), ("dark", True)]:
            self.open()
            self.app.execute("localStorage.setItem('lumenvale.theme', arguments[0])", choice)
            self.open()
            root = self.app.execute("const r = document.documentElement;"
                                    "return [r.classList.contains('dark'), r.dataset.theme, r.dataset.themeMode]")
            self.assertEqual(root, [dark, choice, choice])
            shot = os.path.join(OPTIONS.out, f"window-{choice}.png")
            self.app.screenshot(shot)
            red, green, blue = background(shot)
            if dark:
                self.assertLess(max(red, green, blue), 60, shot)
            else:
                self.assertGreater(min(red, green, blue), 200, shot)
        self.app.execute("localStorage.removeItem('lumenvale.theme')")


class Lifecycle(unittest.TestCase):
    """Runs the app more than once over one data folder: what it keeps, and how it ends."""

    def setUp(self):
        self.display = Display()
        self.data_home = tempfile.mkdtemp(prefix="lv-data-")
        self.store_file = os.path.join(self.data_home, "com.lumenvale.pos", "till.json")

    def tearDown(self):
        self.display.close()
        shutil.rmtree(self.data_home, ignore_errors=True)

    def start(self, extra_env=None):
        app = AppSession(OPTIONS.app, self.display, self.data_home, extra_env)
        self.addCleanup(app.close)
        app.navigate(APP_ORIGIN + "/")
        wait_for(lambda: app.execute(APP_INFO_SHOWN), 15, "the app identity on the page")
        return app

    def test_store_and_web_storage_survive_a_restart_and_closing_ends_with_zero(self):
        first = self.start()
        self.assertEqual(first.invoke("plugin:store|load", {"path": "till.json"}), ["resolved", "till.json"])
        self.assertEqual(first.invoke("plugin:store|set", {"path": "till.json", "key": "printer", "value": "R1"})[0],
                         "resolved")
        self.assertEqual(first.invoke("plugin:store|save", {"path": "till.json"})[0], "resolved")
        with open(self.store_file) as f:
            self.assertEqual(json.load(f), {"printer": "R1"})

        # Changed but not saved: written when the app ends.
        first.invoke("plugin:store|set", {"path": "till.json", "key": "drawer", "value": 2})
        first.execute("localStorage.setItem('lumenvale.theme', 'dark')")
        first.close_window()
        self.assertEqual(first.exit_code(), 0)
        with open(self.store_file) as f:
            self.assertEqual(json.load(f), {"printer": "R1", "drawer": 2})

        second = self.start()
        self.assertEqual(second.invoke("plugin:store|load", {"path": "till.json"})[0], "resolved")
        self.assertEqual(second.invoke("plugin:store|entries", {"path": "till.json"}),
                         ["resolved", [["printer", "R1"], ["drawer", 2]]])
        self.assertEqual(second.execute("return document.documentElement.dataset.theme"), "dark")

    def test_system_dark_theme_is_followed_when_nothing_is_stored(self):
        app = self.start({"GTK_THEME": "Adwaita:dark"})
        root = app.execute("const r = document.documentElement;"
                           "return [r.classList.contains('dark'), r.dataset.theme, r.dataset.themeMode,"
                           "        matchMedia('(prefers-color-scheme: dark)').matches]")
        self.assertEqual(root, [True, "dark", "system", True])


class WithoutDisplay(unittest.TestCase):
    def test_no_display_ends_with_101_and_says_why(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        with tempfile.TemporaryDirectory() as data_home:
            env["XDG_DATA_HOME"] = data_home
            # Arguments are ignored: they neither help nor change the outcome.
            run = subprocess.run([OPTIONS.app, "--display=:0", "--help"], env=env, capture_output=True,
                                 text=True, timeout=60)
        self.assertEqual(run.returncode, 101, run.stderr)
        self.assertTrue(run.stderr.startswith("error while running Lumenvale: cannot open a display at "),
                        run.stderr)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--dist", required=True)
    parser.add_argument("--out", required=True)
    OPTIONS, rest = parser.parse_known_args()
    os.makedirs(OPTIONS.out, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
