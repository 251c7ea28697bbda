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

from webdriver import (APP_ORIGIN, AppSession, CountingServer, Display, LogoServer, PrivateCups, ReceiptPrinter,
                       free_port, png_bytes, wait_for)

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


# While a slow logo download runs: the page's timer ticks, a store operation, and a second native
# command made meanwhile. Each event records the timer ticks seen so far.
WHILE_LOGO_DOWNLOADS = """
const [url, done] = arguments;
const events = [];
let ticks = 0;
const timer = setInterval(() => { ticks += 1; }, 50);
const note = (name) => (value) => events.push([name, ticks, typeof value === 'string' ? value.slice(0, 40) : value]);
const logo = window.lumenvale.invoke('lv_rasterize_receipt_logo', { url }).then(note('logo'), note('logo failed'));
const info = window.lumenvale.invoke('lv_app_info').then((v) => note('app info')(v.name), note('app info failed'));
setTimeout(() => {
  const store = window.lumenvale.invoke('plugin:store|load', { path: 'responsive.json' })
    .then(note('store'), note('store failed'));
  Promise.all([logo, info, store]).then(() => { clearInterval(timer); done(events); });
}, 500);
"""


def window_icons(display, title):
    """The _NET_WM_ICON of each top-level window with that title: [width, height, ARGB pixels...]."""
    tree = subprocess.run(["xwininfo", "-display", display, "-root", "-tree"], check=True, capture_output=True,
                          text=True).stdout
    icons = []
    for line in tree.splitlines():
        fields = line.split()
        if len(fields) < 2 or fields[1] != f'"{title}":':
            continue
        prop = subprocess.run(["xprop", "-display", display, "-id", fields[0], "-notype", "32c", "_NET_WM_ICON"],
                              check=True, capture_output=True, text=True).stdout
        if "=" in prop:
            icons.append([int(value) for value in prop.split("=", 1)[1].replace(",", " ").split()])
    return icons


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

    def test_window_carries_the_built_in_icon(self):
        with open(OPTIONS.icon, "rb") as raw:
            rgba = raw.read()
        pixels = [a << 24 | r << 16 | g << 8 | b for r, g, b, a in zip(*[iter(rgba)] * 4)]
        self.assertEqual(window_icons(self.display.name, "Lumenvale"), [[32, 32] + pixels])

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
        # The page asks for the same information itself; its answer may still be on the way.
        shown = wait_for(lambda: self.app.execute(
            "return document.querySelector('#app-info [data-key=version]').textContent"), 15, "the version on the page")
        self.assertEqual(shown, "0.1.1")

    def test_the_bridge_settles_each_call_with_the_reply_or_one_text(self):
        self.open()
        # What the page's promise settles with, and whether a rejection is a text.
        settle = ("const done = arguments[arguments.length - 1];"
                  "let call;"
                  "const args = {none: undefined, empty: {}, bigint: {n: 1n}}[arguments[1]];"
                  "try { call = window.lumenvale.invoke(arguments[0], args); }"
                  "catch (e) { done(['thrown', String(e)]); return; }"
                  "call.then(v => done(['resolved', v]), e => done(['rejected', typeof e, String(e)]));")
        cases = [
            ("lv_app_info", "none", ["resolved", "0.1.1"]),
            ("lv_no_such_command", "empty", ["rejected", "string", "command lv_no_such_command not found"]),
            # Arguments the page cannot write as JSON reject the call; nothing is sent.
            ("lv_app_info", "bigint", ["rejected", "string", "TypeError: JSON.stringify cannot serialize BigInt."]),
        ]
        for command, args, expected in cases:
            with self.subTest(command=command, args=args):
                outcome = self.app.execute_async(settle, command, args)
                if outcome[0] == "resolved":
                    outcome = ["resolved", outcome[1]["version"]]
                self.assertEqual(outcome, expected)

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

    def test_slow_logo_download_holds_up_neither_the_window_nor_the_app_information(self):
        self.open()
        server = LogoServer(png_bytes(64, 32), delay=3.0)
        try:
            events = self.app.execute_async(WHILE_LOGO_DOWNLOADS, server.url)
        finally:
            server.close()
        names = [name for name, _, _ in events]
        # The app information is answered at once, the store operation while the download
        # still waits.
        self.assertEqual(names, ["app info", "store", "logo"], events)
        self.assertEqual(events[0][2], "Lumenvale")
        store_ticks, logo_ticks = events[1][1], events[2][1]
        self.assertGreater(store_ticks, 0, events)
        # The timer kept firing during the download (it ran about 3 s at 50 ms a tick).
        self.assertGreater(logo_ticks - store_ticks, 10, events)
        self.assertTrue(events[2][2].startswith("1d4c"), events)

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
        self.store_file = os.path.join(self.data_home, "com.lumenvale.pos", "stores", "till.json")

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

    def test_a_call_nested_too_deep_is_refused_and_the_app_lives_on(self):
        app = self.start()
        self.assertEqual(app.invoke("plugin:store|load", {"path": "till.json"}), ["resolved", "till.json"])
        # Posted as raw text, as a hostile page could: the bridge's own script could not even write
        # such a value.
        post_raw = ("const done = arguments[arguments.length - 1];"
                    "const [command, depth] = [arguments[0], arguments[1]];"
                    "const deep = '['.repeat(depth) + ']'.repeat(depth);"
                    "const text = '{\"cmd\":\"' + command + '\",\"args\":{\"path\":\"till.json\",\"key\":\"k\",\"value\":'"
                    "  + deep + '}}';"
                    "window.webkit.messageHandlers.lumenvale.postMessage(text).then("
                    "  t => done(['answered', JSON.parse(t)]), e => done(['refused', String(e.message || e)]));")
        refusal = ["refused", "the arguments of a call may nest arrays and objects at most 256 levels deep"]
        for command in ["lv_app_info", "plugin:store|set"]:
            for depth in [256, 100000]:
                with self.subTest(command=command, depth=depth):
                    self.assertEqual(app.execute_async(post_raw, command, depth), refusal)
        self.assertEqual(app.invoke("lv_app_info")[0], "resolved")
        # At the bound the value is kept, and written when the app ends.
        self.assertEqual(app.execute_async(post_raw, "plugin:store|set", 255), ["answered", {"ok": True, "value": None}])
        app.close_window()
        self.assertEqual(app.exit_code(), 0)
        with open(self.store_file) as f:
            text = f.read()
        self.assertEqual(text, '{"k":' + "[" * 255 + "]" * 255 + "}")

    def test_system_dark_theme_is_followed_when_nothing_is_stored(self):
        app = self.start({"GTK_THEME": "Adwaita:dark"})
        root = app.execute("const r = document.documentElement;"
                           "return [r.classList.contains('dark'), r.dataset.theme, r.dataset.themeMode,"
                           "        matchMedia('(prefers-color-scheme: dark)').matches]")
        self.assertEqual(root, [True, "dark", "system", True])


class Console(unittest.TestCase):
    """The technician console against a private CUPS scheduler with a socket receipt printer and a
    local logo address."""

    queue = "Kitchen_Receipt"

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.data_home = tempfile.mkdtemp(prefix="lv-data-")
        cls.printer = ReceiptPrinter()
        cls.logo = LogoServer(png_bytes(64, 32))
        cls.cups = None
        cls.app = None
        try:
            cls.cups = PrivateCups(cls.queue, cls.printer.port)
            cls.app = AppSession(OPTIONS.app, cls.display, cls.data_home, {"CUPS_SERVER": cls.cups.server})
            cls.app.navigate(APP_ORIGIN + "/")
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for resource in [cls.app, cls.cups, cls.logo, cls.printer, cls.display]:
            if resource is not None:
                resource.close()
        shutil.rmtree(cls.data_home, ignore_errors=True)

    def choose_printer(self):
        radio = f"#printers input[value='{self.queue}']"
        wait_for(lambda: self.app.execute("return !!document.querySelector(arguments[0])", radio), 15,
                 "the printer in the list")
        self.app.click(radio)

    def test_1_logo_is_drawn_inserted_and_printed_on_the_receipt_printer(self):
        self.choose_printer()
        self.app.type_into("#logo-url", self.logo.url)
        self.app.click("#load-logo")
        wait_for(lambda: "by" in (self.app.execute(
            "return document.getElementById('logo-canvas').getAttribute('aria-label')") or "")
            and "Logo raster" in self.app.execute("return document.getElementById('logo-canvas').getAttribute('aria-label')"),
            30, "the logo on the canvas")
        status, raster_hex = self.app.invoke("lv_rasterize_receipt_logo", {"url": self.logo.url})
        self.assertEqual(status, "resolved")
        raster = bytes.fromhex(raster_hex)
        row_bytes, rows = raster[8] | raster[9] << 8, raster[10] | raster[11] << 8
        # The canvas holds exactly the raster's dots: black where a bit is set, white elsewhere.
        painted = self.app.execute(
            "const [margin, width, rows] = arguments; const c = document.getElementById('logo-canvas');"
            "const d = c.getContext('2d').getImageData(margin, 0, width, rows).data; const bits = [];"
            "for (let i = 0; i < d.length; i += 4) bits.push(d[i] === 0 ? 1 : 0); return bits.join('');",
            raster[2] | raster[3] << 8, row_bytes * 8, rows)
        expected = "".join(format(b, "08b") for b in raster[12:12 + row_bytes * rows])
        self.assertEqual(painted, expected)
        self.assertIn("1", expected)

        self.app.click("#insert-logo")
        first_line = self.app.execute("return document.getElementById('receipt-text').value.split('\\n')[0]")
        self.assertEqual(first_line, "[[LV_ESC_POS_BYTES_HEX:" + raster_hex + "]]")

        self.app.click("#print-receipt")
        wait_for(lambda: (self.app.text_of("#print-result") or "").startswith("Handed to CUPS"), 30, "the print to be sent")
        wait_for(lambda: len(self.printer.jobs) == 1, 30, "the job at the printer")
        job = self.printer.jobs[0]
        self.assertIn(raster, job)
        self.assertIn(b"https://lumenvale.example/r/TEST-", job)
        self.assertIn(b"{BTEST-", job)
        self.assertIsNone(self.app.execute("return document.getElementById('print-error')"))

        # What was chosen is kept in the store.
        with open(os.path.join(self.data_home, "com.lumenvale.pos", "stores", "console.json")) as f:
            kept = json.load(f)
        self.assertEqual((kept["printerId"], kept["widthMm"], kept["logoUrl"]), (self.queue, 80, self.logo.url))

    def test_2_failures_are_shown_as_the_command_gave_them(self):
        dead = f"http://127.0.0.1:{free_port()}/none.png"  # nobody listens there
        self.app.type_into("#logo-url", dead)
        self.app.click("#load-logo")
        wait_for(lambda: self.app.text_of("#logo-error"), 40, "the logo failure")
        status, message = self.app.invoke("lv_rasterize_receipt_logo", {"url": dead})
        self.assertEqual(status, "rejected")
        self.assertEqual(self.app.text_of("#logo-error [data-part=reply]"), message)
        self.assertFalse(self.app.execute("return document.getElementById('logo').getAttribute('aria-busy') === 'true'"))

    def test_3_a_print_reaches_the_queue_while_a_slow_logo_still_downloads(self):
        slow = LogoServer(png_bytes(64, 32), delay=10.0)
        try:
            self.app.execute("window.slowLogo = 'pending';"
                             "window.lumenvale.invoke('lv_rasterize_receipt_logo', { url: arguments[0] }).then("
                             "  () => { window.slowLogo = 'resolved'; }, (e) => { window.slowLogo = String(e); });",
                             slow.url)
            wait_for(lambda: slow.requests, 10, "the logo request at the server")
            jobs = len(self.printer.jobs)
            status, printers = self.app.invoke("lv_list_printers")
            self.assertEqual(status, "resolved")
            self.assertIn(self.queue, [printer["id"] for printer in printers])
            request = {"printer_id": self.queue, "html": "<p>Slow logo</p>", "text": "While the logo loads\n",
                       "width_mm": 80, "job_name": "While the logo loads"}
            status, reply = self.app.invoke("lv_print_html", {"request": request})
            self.assertEqual(status, "resolved")
            # The scheduler's own number for the job, which earlier tests' jobs have moved on.
            self.assertIsInstance(reply.pop("job_id"), int)
            self.assertEqual(reply, {"ok": True, "error_message": None, "native_job_id": "lp:" + self.queue})
            wait_for(lambda: len(self.printer.jobs) > jobs, 30, "the job at the printer")
            self.assertIn(b"While the logo loads", self.printer.jobs[jobs])
            # The picture is still on its way: the print did not wait for it.
            self.assertEqual(self.app.execute("return window.slowLogo"), "pending")
            wait_for(lambda: self.app.execute("return window.slowLogo") != "pending", 30, "the slow logo")
            self.assertEqual(self.app.execute("return window.slowLogo"), "resolved")
        finally:
            slow.close()

    def test_5_the_log_has_each_print_and_its_outcome_but_no_content(self):
        secret = "SECRET-RECEIPT-TEXT"
        request = {"printer_id": self.queue, "html": "<p>SECRET-HTML</p>", "text": secret, "job_name": "Log test"}
        status, reply = self.app.invoke("lv_print_html", {"request": request})
        self.assertEqual((status, reply["ok"]), ("resolved", True), reply)
        status, reply = self.app.invoke("lv_print_html", {"request": dict(request, printer_id="No_Such_Receipt")})
        self.assertEqual((status, reply["ok"]), ("resolved", False), reply)
        self.app.invoke("lv_rasterize_receipt_logo", {"url": self.logo.url + "?token=SECRET-TOKEN"})
        log = read_log(self.data_home)
        self.assertRegex(log, r"Z start Lumenvale \d+\.\d+\.\d+ on linux\n")
        self.assertRegex(log, r"Z engine WebKitGTK \d+\.\d+\.\d+")
        self.assertRegex(log, r"Z engine: document lumenvale://localhost/")
        self.assertRegex(log, r"Z command lv_print_html lane printers printer `Kitchen_Receipt` \(receipt\) \d+ ms: "
                              r"handed over, job lp:Kitchen_Receipt\n")
        self.assertRegex(log, r"Z command lv_print_html lane printers printer `No_Such_Receipt` \(receipt\) \d+ ms: "
                              r"failed: Print handoff failed: The printer or class does not exist\.\n")
        self.assertRegex(log, r"Z command lv_rasterize_receipt_logo lane logo url http://127\.0\.0\.1:\d+/logo\.png\?\.\.\. "
                              r"\d+ ms: raster of \d+ bytes\n")
        self.assertRegex(log, r"Z command lv_list_printers lane printers \d+ ms: \d+ printers\n")
        for content in ("SECRET", "<p>"):
            self.assertNotIn(content, log)

    def test_4_screenshots_light_and_dark_at_1024_by_640(self):
        self.app.command("POST", "/window/rect", {"width": 1024, "height": 640})
        wait_for(lambda: self.app.execute("return [innerWidth, innerHeight]") == [1024, 640], 10, "the smaller window")
        for mode in ["light", "dark"]:
            self.app.click(f"#theme-switch [data-mode={mode}]")
            root = self.app.execute("const r = document.documentElement;"
                                    "return [r.classList.contains('dark'), r.dataset.theme, r.dataset.themeMode,"
                                    "        localStorage.getItem('lumenvale.theme')]")
            self.assertEqual(root, [mode == "dark", mode, mode, mode])
            # Nothing spills out of the window at this size.
            overflow = self.app.execute("return [document.body.scrollWidth > innerWidth,"
                                        "        document.body.scrollHeight > innerHeight]")
            self.assertEqual(overflow, [False, False])
            # Let the window finish repainting before it is captured.
            self.app.execute_async("const done = arguments[0];"
                                   "requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 500)))")
            self.app.screenshot(os.path.join(OPTIONS.out, f"console-{mode}.png"))
        self.app.click("#theme-switch [data-mode=system]")


def read_log(data_home):
    path = os.path.join(data_home, "com.lumenvale.pos", "logs", "lumenvale.log")
    with open(path, encoding="utf-8") as f:
        return f.read()


class WithoutDisplay(unittest.TestCase):
    def test_no_display_ends_with_101_and_says_why(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        with tempfile.TemporaryDirectory() as data_home:
            env["XDG_DATA_HOME"] = data_home
            # Arguments are ignored: they neither help nor change the outcome.
            run = subprocess.run([OPTIONS.app, "--display=:0", "--help"], env=env, capture_output=True,
                                 text=True, timeout=60)
            log = read_log(data_home)
        self.assertEqual(run.returncode, 101, run.stderr)
        # What the user reads names the cause, not a line of our source; the log has that.
        self.assertEqual(run.stderr, "error while running Lumenvale: cannot open a display\n")
        self.assertRegex(log, r"Z start Lumenvale \d+\.\d+\.\d+ on linux\n")
        self.assertRegex(log, r"Z start failed: error while running Lumenvale: cannot open a display "
                              r"at \S*src/webview/gtk/gtk_engine\.cpp:\d+\n")


class StartFailure(unittest.TestCase):
    """A start that fails where there is a display: a dialog says why, then the app ends with 101."""

    def test_the_dialog_says_why_and_the_log_has_it(self):
        display = Display()
        data_home = tempfile.mkdtemp(prefix="lv-data-")
        try:
            # The pages' stores cannot be kept: a file stands where their folder must be.
            os.makedirs(os.path.join(data_home, "com.lumenvale.pos"))
            with open(os.path.join(data_home, "com.lumenvale.pos", "stores"), "w") as f:
                f.write("not a folder")
            env = {k: v for k, v in os.environ.items() if k != "WAYLAND_DISPLAY"}
            env.update(DISPLAY=display.name, XDG_DATA_HOME=data_home, GDK_BACKEND="x11", NO_AT_BRIDGE="1")
            app = subprocess.Popen([OPTIONS.app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            try:
                def dialog():
                    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumenvale$"],
                                           env=env, capture_output=True, text=True).stdout.split()
                    return found or app.poll() is not None
                found = wait_for(dialog, 60, "the dialog titled Lumenvale")
                if app.poll() is not None:
                    self.fail(f"the app ended with {app.returncode} without a dialog: {app.stderr.read()}")
                self.assertEqual(len(found), 1, found)
                # Still there a moment later: it waits for the user.
                self.assertIsNone(app.poll())
                subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], env=env, check=True)
                subprocess.run(["xdotool", "key", "Escape"], env=env, check=True)
                self.assertEqual(app.wait(30), 101)
            finally:
                if app.poll() is None:
                    app.kill()
                    app.wait()
            stderr = app.stderr.read()
            self.assertRegex(stderr, r"^error while running Lumenvale: plugin store: cannot make the folder .*stores: "
                                     r"(File exists|Not a directory) \(os error \d+\) at \S*src/\S+\.cpp:\d+\n$")
            log = read_log(data_home)
            self.assertRegex(log, r"Z start failed: error while running Lumenvale: plugin store: cannot make the folder ")
        finally:
            display.close()
            shutil.rmtree(data_home, ignore_errors=True)


class SmallScreen(unittest.TestCase):
    """On a 1366 x 768 screen the window opens fitted to it: the print buttons are on screen."""

    def test_the_print_buttons_are_inside_the_screen(self):
        display = Display("1366x768x24")
        data_home = tempfile.mkdtemp(prefix="lv-data-")
        app = None
        try:
            app = AppSession(OPTIONS.app, display, data_home)
            app.navigate(APP_ORIGIN + "/")
            wait_for(lambda: app.execute("return !!document.getElementById('print-receipt')"), 15, "the console")
            geometry = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Lumenvale$",
                                       "getwindowgeometry", "--shell"],
                                      env=dict(os.environ, DISPLAY=display.name), capture_output=True, text=True).stdout
            values = dict(line.split("=", 1) for line in geometry.split() if "=" in line)
            x, y, width, height = (int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
            self.assertGreaterEqual(x, 0)
            self.assertGreaterEqual(y, 0)
            self.assertLessEqual(x + width, 1366, geometry)
            self.assertLessEqual(y + height, 768, geometry)
            for button in ("print-receipt", "print-document"):
                # Scrolled to by nobody: where the page lays it out at start.
                box = app.execute("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                                  "return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight];", button)
                left, top, right, bottom, view_width, view_height = box
                self.assertGreaterEqual(left, 0, button)
                self.assertGreaterEqual(top, 0, button)
                self.assertLessEqual(right, view_width, button)
                self.assertLessEqual(bottom, view_height, button)
                self.assertLessEqual(y + view_height, 768, button)
        finally:
            if app is not None:
                app.close()
            display.close()
            shutil.rmtree(data_home, ignore_errors=True)


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--dist", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--icon", required=True, help="the window icon as raw 32 x 32 RGBA")
    OPTIONS, rest = parser.parse_known_args()
    os.makedirs(OPTIONS.out, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
