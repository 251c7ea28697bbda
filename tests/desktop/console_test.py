"""The technician console in the real app window under Xvfb, through WebKitWebDriver: what it
says when printers are missing, the print service is down or a queue is dead, how its controls
follow the chosen theme, what fits at the smallest window size, and the receipt as it will print.
   /usr/bin/python3 console_test.py --app <lumenvale> --web <web folder> --out <folder for screenshots>"""
import argparse
import base64
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

from webdriver import (APP_ORIGIN, AppSession, Display, LogoServer, PrivateCups, ReceiptPrinter, free_port, png_bytes,
                       wait_for)

OPTIONS = None

LIVE = "Receipt_Live"
DEAD = "Receipt_Dead"
GONE = "Receipt_Gone"
PAUSED = "Receipt_Paused"


class RestartableCups(PrivateCups):
    """The private scheduler, stopped and started again on the same address and folders."""

    def stop(self):
        self.process.terminate()
        self.process.wait(10)

    def start(self):
        conf = os.path.join(self.root, "conf")
        self.process = subprocess.Popen(["/usr/sbin/cupsd", "-f", "-c", os.path.join(conf, "cupsd.conf"),
                                         "-s", os.path.join(conf, "cups-files.conf")],
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(self._accepts, 20, "cupsd")

    def add_queue(self, queue, port):
        subprocess.run(["lpadmin", "-h", self.server, "-p", queue, "-v", f"socket://127.0.0.1:{port}/?snmp=false",
                        "-m", "raw", "-E"], check=True, timeout=60, capture_output=True)

    def remove_queue(self, queue):
        subprocess.run(["lpadmin", "-h", self.server, "-x", queue], check=True, timeout=60, capture_output=True)


class Page:
    """The console's page in one app session."""

    def __init__(self, app):
        self.app = app

    def open(self):
        self.app.navigate(APP_ORIGIN + "/")
        wait_for(lambda: self.app.execute("return !!document.querySelector('#app-info [data-key=platform]')"
                                          " && document.querySelector('#app-info [data-key=platform]').textContent"),
                 15, "the app identity on the page")
        wait_for(lambda: self.app.execute("return !document.querySelector('#printers .lv-skeleton')"), 30,
                 "the printer list")

    def exists(self, selector):
        return self.app.execute("return !!document.querySelector(arguments[0])", selector)

    def disabled(self, selector):
        return self.app.execute("return document.querySelector(arguments[0]).disabled", selector)

    def receipt_text(self):
        return self.app.execute("return document.getElementById('receipt-text').value")

    def refresh(self):
        self.app.click("#refresh-printers")
        wait_for(lambda: self.app.execute("return document.getElementById('printers').getAttribute('aria-busy')")
                 == "false", 60, "the printer list")

    def choose(self, printer):
        radio = f"#printers input[value='{printer}']:not([disabled])"
        wait_for(lambda: self.exists(radio), 15, f"{printer} in the list")
        self.app.click(radio)
        wait_for(lambda: self.exists(f"{radio}:checked") and not self.exists("#printer-missing"), 10, f"{printer} chosen")

    def print_receipt(self):
        self.app.click("#print-receipt")
        wait_for(lambda: self.exists("#print-error") or (self.app.text_of("#print-result") or "") != "", 60,
                 "the print's outcome")

    def resize(self, width, height):
        self.app.command("POST", "/window/rect", {"width": width, "height": height})
        wait_for(lambda: self.app.execute("return [innerWidth, innerHeight]") == [width, height], 10,
                 f"the window at {width} x {height}")

    def theme(self, mode):
        self.app.click(f"#theme-switch [data-mode={mode}]")
        wait_for(lambda: self.app.execute("return document.documentElement.dataset.themeMode") == mode, 5,
                 f"the {mode} theme")

    def settle(self):
        self.app.execute_async("const done = arguments[0];"
                               "requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 300)))")

    def looks_of(self, selector):
        """What the window shows of the element, in grey levels: its middle, and how far its
        lightest and its darkest pixel stand out from the background just left of it."""
        x, y, width, height = self.app.execute(
            "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
            "return [r.x, r.y, r.width, r.height].map(Math.round);", selector)
        png = base64.b64decode(self.app.command("GET", "/screenshot"))
        image = Image.open(io.BytesIO(png)).convert("L")
        background = image.getpixel((x - 3, y + height // 2))
        box = image.crop((x, y, x + width, y + height))
        lightest, darkest = max(box.getdata()), min(box.getdata())
        return box.getpixel((width // 2, height // 2)), lightest - background, background - darkest

    def screenshot(self, name):
        self.settle()
        self.app.screenshot(os.path.join(OPTIONS.out, name))


# How the receipt text fits its box: the widest text line (marker lines print as codes, not
# text) measured in the box's own font against the room beside the padding and the scroll bar.
FIT = """
const t = document.getElementById('receipt-text');
const style = getComputedStyle(t);
const lines = t.value.split('\\n').filter((l) => !l.trim().startsWith('[[LV_ESC_POS_'));
const longest = lines.reduce((a, b) => (b.length > a.length ? b : a), '');
const probe = document.createElement('span');
probe.style.font = style.font;
probe.style.whiteSpace = 'pre';
probe.textContent = longest;
document.body.appendChild(probe);
const lineWidth = probe.getBoundingClientRect().width;
probe.remove();
return { longest: longest.length, lineWidth,
  room: t.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
  tall: t.scrollHeight <= t.clientHeight, font: parseFloat(style.fontSize),
  page: [document.body.scrollWidth <= innerWidth, document.body.scrollHeight <= innerHeight] };
"""

# The drawn receipt's right edge against the inner edge of its scrolled box (the scroll bar's room
# left out).
DRAWING_ROOM = """
const view = document.getElementById('receipt-view');
const canvas = document.getElementById('receipt-drawing');
return { right: canvas.getBoundingClientRect().right,
  room: view.getBoundingClientRect().left + view.clientLeft + view.clientWidth };
"""

# "Print receipt" as it looks disabled and, for a moment, enabled; and the theme's colours for
# insets and muted text, resolved as the browser resolves them.
BUTTON_LOOKS = """
const button = document.getElementById('print-receipt');
const look = () => { const s = getComputedStyle(button); return { background: s.backgroundColor, color: s.color }; };
const disabled = look();
button.disabled = false;
const enabled = look();
button.disabled = true;
const probe = document.createElement('div');
probe.className = 'lv-inset lv-muted';
document.body.appendChild(probe);
const s = getComputedStyle(probe);
const theme = { inset: s.backgroundColor, muted: s.color };
probe.remove();
return { disabled, enabled, ...theme };
"""


def ticket_of(receipt):
    found = re.search(r"\[\[LV_ESC_POS_CODE128:(TEST-\d{4})\]\]", receipt)
    return found.group(1) if found else None


class Printing(unittest.TestCase):
    """A private CUPS with a live and a dead raw queue; the console's saved printer is one that
    no longer exists. The steps run in order over one app session."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.data_home = tempfile.mkdtemp(prefix="lv-data-")
        stores = os.path.join(cls.data_home, "com.lumenvale.pos", "stores")
        os.makedirs(stores)
        with open(os.path.join(stores, "console.json"), "w") as f:
            json.dump({"printerId": GONE, "widthMm": 80, "logoUrl": ""}, f)
        cls.printer = ReceiptPrinter()
        cls.logos = [LogoServer(png_bytes(64, 32)), LogoServer(png_bytes(96, 48), delay=3)]
        cls.cups = cls.app = None
        try:
            cls.cups = RestartableCups(LIVE, cls.printer.port)
            cls.cups.add_queue(DEAD, free_port())  # nobody listens there: CUPS keeps the job and retries
            cls.app = AppSession(OPTIONS.app, cls.display, cls.data_home, {"CUPS_SERVER": cls.cups.server})
            cls.page = Page(cls.app)
            cls.page.open()
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for resource in [cls.app, cls.cups, *cls.logos, cls.printer, cls.display]:
            if resource is not None:
                resource.close()
        shutil.rmtree(cls.data_home, ignore_errors=True)

    def test_1_a_saved_printer_that_is_gone_is_named_missing(self):
        page = self.page
        wait_for(lambda: page.exists("#printer-missing"), 15, "the missing printer's notice")
        self.assertIn(f'The saved printer "{GONE}" is missing', page.app.text_of("#printer-missing"))
        self.assertIn("CUPS", page.app.text_of("#printer-missing"))
        self.assertTrue(page.exists(f"#printers [data-missing=true] input[value='{GONE}']:checked"))
        self.assertTrue(page.disabled("#print-receipt"))
        self.assertTrue(page.disabled("#print-document"))
        self.assertIn("missing", page.app.text_of("#print-hint"))
        self.assertNotIn("Choose a printer first", page.app.text_of("#receipt"))

    def test_2_a_print_is_handed_over_with_its_own_ticket_and_time(self):
        page = self.page
        page.choose(LIVE)
        self.assertFalse(page.exists("#printer-missing"))
        # A receipt printer takes receipts only.
        self.assertFalse(page.disabled("#print-receipt"))
        self.assertTrue(page.disabled("#print-document"))
        self.assertEqual(ticket_of(page.receipt_text()), "TEST-0001")
        # The page's clock stands at a time of our choosing from now on: the receipt must carry
        # the time it is printed, not the time the page was loaded.
        page.app.execute("const Real = Date; window.Date = class extends Real {"
                         "  constructor(...a) { if (a.length) super(...a); else super(2030, 0, 2, 3, 4); } };")
        page.print_receipt()
        self.assertEqual(page.app.text_of("#print-result"),
                         f"Handed to CUPS as lp:{LIVE}; that is not yet printed. If no paper comes out, "
                         "look at the queue with lpstat -o and lpstat -p.")
        wait_for(lambda: len(self.printer.jobs) == 1, 30, "the job at the printer")
        job = self.printer.jobs[0]
        self.assertIn(b"{BTEST-0001", job)
        self.assertRegex(job, rb"Printed +2030-01-02 03:04\r\n")
        # The next ticket is ready for the next print.
        wait_for(lambda: ticket_of(page.receipt_text()) == "TEST-0002", 5, "the next ticket number")
        page.screenshot("console-printed-light-1366.png")
        page.app.execute("window.Date = Object.getPrototypeOf(window.Date);")

    def test_3_a_dead_queue_is_handed_over_not_printed(self):
        page = self.page
        page.choose(DEAD)
        page.print_receipt()
        self.assertEqual(page.app.text_of("#print-result"),
                         f"Handed to CUPS as lp:{DEAD}; that is not yet printed. If no paper comes out, "
                         "look at the queue with lpstat -o and lpstat -p.")
        self.assertFalse(page.exists("#print-error"))

    def test_3b_a_queue_that_cannot_print_now_is_marked_with_its_state(self):
        page = self.page
        self.cups.add_queue(PAUSED, free_port())
        try:
            subprocess.run(["cupsdisable", "-h", self.cups.server, PAUSED], check=True, timeout=60, capture_output=True)
            page.refresh()
            mark = f"#printers label:has(input[value='{PAUSED}']) [data-state]"
            self.assertEqual(page.app.text_of(mark), "paused")
            self.assertEqual(page.app.execute("return document.querySelector(arguments[0]).title", mark), "paused")
            # A printer that can print carries no mark.
            self.assertFalse(page.exists(f"#printers label:has(input[value='{LIVE}']) [data-state]"))
            subprocess.run(["cupsenable", "-h", self.cups.server, PAUSED], check=True, timeout=60, capture_output=True)
            page.refresh()
            self.assertFalse(page.exists(mark))
        finally:
            self.cups.remove_queue(PAUSED)
            page.refresh()

    def test_4_with_cups_stopped_the_failure_is_explained_and_clears_once_fixed(self):
        page = self.page
        page.choose(LIVE)
        ticket = ticket_of(page.receipt_text())
        self.assertEqual(ticket, "TEST-0003")
        self.cups.stop()
        try:
            page.print_receipt()
            reply = page.app.text_of("#print-error [data-part=reply]")
            self.assertTrue(reply.startswith("Print handoff failed: "), reply)
            self.assertEqual(page.app.text_of("#print-error [data-part=advice]"),
                             "The receipt did not reach CUPS: check that CUPS is running (systemctl status cups) "
                             "and that lpstat -e lists the printer, then print again.")
            self.assertEqual(page.app.text_of("#print-result"), "")
            page.screenshot("console-print-failed-light-1366.png")
            # A failed print uses up no ticket.
            self.assertEqual(ticket_of(page.receipt_text()), ticket)

            # The list with CUPS down: only the preview, and a notice that says what to check;
            # the chosen printer is named missing.
            page.refresh()
            self.assertEqual(page.app.execute("return [...document.querySelectorAll('#printers input:not([disabled])')]"
                                              ".map(i => i.value)"), ["preview-pdf"])
            notice = page.app.text_of("#printers-empty")
            self.assertIn("No printers were found", notice)
            self.assertIn("CUPS is not answering", notice)
            self.assertIn("lpstat -e", notice)
            self.assertTrue(page.exists("#printer-missing"))
            self.assertFalse(page.exists("#print-error"))
            page.screenshot("console-cups-down-light-1366.png")
        finally:
            self.cups.start()
        page.refresh()
        self.assertFalse(page.exists("#printers-empty"))
        self.assertFalse(page.exists("#printer-missing"))
        page.print_receipt()
        self.assertTrue(page.app.text_of("#print-result").startswith(f"Handed to CUPS as lp:{LIVE}"))
        wait_for(lambda: len(self.printer.jobs) == 2, 30, "the second job at the printer")
        self.assertIn(b"{B" + ticket.encode(), self.printer.jobs[1])

    def test_4b_a_held_job_is_shown_held_then_printed_once_released(self):
        page = self.page
        page.choose(LIVE)
        lpadmin = ["-h", self.cups.server]
        # The queue waits while the job is put on hold, so that it cannot print before.
        subprocess.run(["cupsdisable", *lpadmin, LIVE], check=True, timeout=60, capture_output=True)
        jobs_before = len(self.printer.jobs)
        # Every state the console shows for a job, in order, as the page draws it.
        page.app.execute("window.jobStates = []; new MutationObserver(() => {"
                         "  for (const li of document.querySelectorAll('#print-jobs li')) {"
                         "    const seen = li.dataset.jobId + ' ' + li.dataset.state + ' '"
                         "      + li.querySelector('[data-part=label]').textContent;"
                         "    if (!window.jobStates.includes(seen)) window.jobStates.push(seen); }"
                         "}).observe(document.body, {subtree: true, childList: true, attributes: true, characterData: true});")
        page.print_receipt()
        wait_for(lambda: page.app.execute(
            "return [...document.querySelectorAll('#print-jobs li')].some(li => li.textContent.includes(arguments[0])"
            " && li.dataset.state === 'queued')", LIVE), 15, "the new job waiting")
        job = page.app.execute("return document.querySelector('#print-jobs li').dataset.jobId")
        item = f"#print-jobs li[data-job-id='{job}']"
        # A job's news never moves the print buttons under the cashier's pointer.
        button_at = lambda: page.app.execute("return document.getElementById('print-receipt').getBoundingClientRect().top")
        button_top = button_at()
        self.assertIn(f"on {LIVE}", page.app.text_of(item))
        subprocess.run(["lp", *lpadmin, "-i", job, "-H", "hold"], check=True, timeout=60, capture_output=True)
        subprocess.run(["cupsenable", *lpadmin, LIVE], check=True, timeout=60, capture_output=True)
        wait_for(lambda: page.exists(f"{item}[data-state=held]"), 15, "the job shown held")
        self.assertEqual(page.app.text_of(f"{item} [data-part=label]"), "Held")
        self.assertEqual(page.app.text_of(f"{item} [data-part=message]"),
                         "The receipt is held in the print queue: release it in the printer settings and it will print.")
        self.assertIn("job-hold-until-specified", page.app.text_of(item))
        self.assertEqual(button_at(), button_top)
        self.assertEqual(len(self.printer.jobs), jobs_before)
        page.screenshot("console-job-held-light-1366.png")

        subprocess.run(["lp", *lpadmin, "-i", job, "-H", "resume"], check=True, timeout=60, capture_output=True)
        wait_for(lambda: page.exists(f"{item}[data-state=completed]"), 30, "the job shown printed")
        self.assertEqual(page.app.text_of(f"{item} [data-part=label]"), "Printed")
        self.assertEqual(page.app.text_of(f"{item} [data-part=message]"), "The receipt was sent to the printer in full.")
        self.assertEqual(button_at(), button_top)
        wait_for(lambda: len(self.printer.jobs) == jobs_before + 1, 30, "the released job at the printer")
        states = [s for s in page.app.execute("return window.jobStates") if s.startswith(job + " ")]
        # Printed is said of the completed job only, and only at its end.
        self.assertEqual([s for s in states if s.endswith(" Printed")], [f"{job} completed Printed"])
        self.assertEqual(states[-1], f"{job} completed Printed")
        self.assertIn(f"{job} held Held", states)

    def test_5_a_new_logo_replaces_the_old_one_in_the_receipt_too(self):
        page = self.page
        first, second = (server.url for server in self.logos)
        raster = lambda url: page.app.invoke("lv_rasterize_receipt_logo", {"url": url})[1]
        first_line = lambda: page.receipt_text().split("\n")[0]

        def load(url):
            # The button is off while a load runs: its end shows (the receipt, a failure) a render
            # before the button comes back, and a click on it then would be lost.
            page.app.type_into("#logo-url", url)
            wait_for(lambda: not page.disabled("#load-logo"), 10, "the load button")
            page.app.click("#load-logo")

        load(first)
        wait_for(lambda: not page.disabled("#insert-logo"), 30, "the first logo")
        page.app.click("#insert-logo")
        logo = raster(first)
        self.assertEqual(first_line(), f"[[LV_ESC_POS_BYTES_HEX:{logo}]]")
        # The drawing carries the logo's dots at the top, where its margin puts them.
        dots = bytes.fromhex(logo)
        margin, row_bytes, rows = dots[2] | dots[3] << 8, dots[8] | dots[9] << 8, dots[10] | dots[11] << 8
        expected = "".join("0" * margin + "".join(format(b, "08b") for b in dots[12 + y * row_bytes:12 + (y + 1) * row_bytes])
                           + "0" * (576 - margin - row_bytes * 8) for y in range(rows))
        painted = lambda: page.app.execute(
            "const [rows] = arguments; const c = document.getElementById('receipt-drawing');"
            "const d = c.getContext('2d').getImageData(0, 0, c.width, rows).data; const bits = [];"
            "for (let i = 0; i < d.length; i += 4) bits.push(d[i] < 128 ? 1 : 0);"
            "return [c.width, bits.join('')];", rows)
        # The canvas is painted after the text changed.
        try:
            wait_for(lambda: painted() == [576, expected], 10, "the logo on the drawn receipt")
        except TimeoutError:
            self.assertEqual(painted(), [576, expected])
        self.assertIn("1", expected)

        # The second logo is slow: the first leaves the receipt at once, not when the second arrives.
        second_logo = raster(second)
        load(second)
        wait_for(lambda: not first_line().startswith("[[LV_ESC_POS_BYTES_HEX:"), 1.5, "the old logo to go")
        self.assertEqual(page.app.execute("return document.getElementById('logo').getAttribute('aria-busy')"), "true")
        # It was in the receipt, so the new one takes its place.
        wait_for(lambda: first_line() == f"[[LV_ESC_POS_BYTES_HEX:{second_logo}]]", 30, "the second logo")

        dead = f"http://127.0.0.1:{free_port()}/none.png"
        load(dead)
        wait_for(lambda: page.exists("#logo-error"), 40, "the logo failure")
        status, message = page.app.invoke("lv_rasterize_receipt_logo", {"url": dead})
        self.assertEqual(status, "rejected")
        self.assertEqual(page.app.text_of("#logo-error [data-part=reply]"), message)
        self.assertIn("did not answer", page.app.text_of("#logo-error [data-part=advice]"))
        self.assertFalse(first_line().startswith("[[LV_ESC_POS_BYTES_HEX:"))

        # Loading again clears the old failure.
        load(first)
        wait_for(lambda: not page.exists("#logo-error"), 5, "the old failure to go")
        wait_for(lambda: not page.disabled("#insert-logo"), 30, "the first logo again")

    def test_6_the_sample_does_not_replace_the_technicians_text_unannounced(self):
        page = self.page
        page.app.type_into("#receipt-text", "My own receipt\n[[LV_ESC_POS_QR:https://shop.example/x]]")
        self.assertEqual(page.app.text_of("#load-sample"), "Load sample receipt")
        page.app.click("#load-sample")
        wait_for(lambda: "TEST RECEIPT" in page.receipt_text(), 5, "the sample receipt")
        self.assertIn("Your own receipt text was replaced by the sample.", page.app.text_of("#sample-note"))
        page.app.click("#undo-sample")
        wait_for(lambda: page.receipt_text() == "My own receipt\n[[LV_ESC_POS_QR:https://shop.example/x]]", 5,
                 "the technician's text back")
        self.assertFalse(page.exists("#sample-note"))
        # The document version of the text, in plain words.
        page.app.click("#view-document")
        self.assertEqual(page.app.text_of("#receipt-document"), "My own receiptQR: https://shop.example/x")
        page.app.click("#view-receipt")

    def test_7_the_drawn_qr_code_reads_back_as_its_payload(self):
        page = self.page
        payload = "https://shop.example/r/Drawn-In-The-Window"
        page.app.type_into("#receipt-text", f"Hello\n[[LV_ESC_POS_QR:{payload}]]\nBye")
        reader = ("const { default: jsQR } = await import(process.argv[1]);"
                  "const chunks = []; for await (const c of process.stdin) chunks.push(c);"
                  "const rgba = new Uint8ClampedArray(Buffer.concat(chunks));"
                  "const read = jsQR(rgba, Number(process.argv[2]), Number(process.argv[3]));"
                  "process.stdout.write(read ? read.data : '');")
        jsqr = "file://" + os.path.abspath(os.path.join(OPTIONS.web, "node_modules", "jsqr", "dist", "jsQR.js"))

        def read_back():
            """The canvas as the web view painted it, read by a QR reader outside the page."""
            data = page.app.execute("return document.getElementById('receipt-drawing').toDataURL('image/png')")
            image = Image.open(io.BytesIO(base64.b64decode(data.split(",", 1)[1]))).convert("RGBA")
            self.assertEqual(image.width, 576)
            run = subprocess.run(["node", "--input-type=module", "-e", reader, jsqr, str(image.width), str(image.height)],
                                 input=image.tobytes(), capture_output=True, timeout=60)
            self.assertEqual(run.stderr, b"")
            return run.stdout.decode()

        # The canvas is painted after the text changed.
        try:
            wait_for(lambda: read_back() == payload, 15, "the QR code on the drawn receipt")
        except TimeoutError:
            self.assertEqual(read_back(), payload)

    def test_8_no_queue_at_all_is_explained(self):
        page = self.page
        self.cups.remove_queue(LIVE)
        self.cups.remove_queue(DEAD)
        page.refresh()
        self.assertIn("Either no printer is installed or CUPS is not answering", page.app.text_of("#printers-empty"))
        # The preview shows the document version, so both buttons work there.
        page.choose("preview-pdf")
        self.assertEqual([page.disabled("#print-receipt"), page.disabled("#print-document")], [False, False])
        self.assertEqual(page.app.text_of("#print-hint"), "The preview opens the document version on screen.")
        page.screenshot("console-no-printers-light-1366.png")


SETTABLE = "Front_Counter"  # a socket printer whose name the rule takes for a document printer
# ESC @, GS L 0, GS W 576: the receipt's preamble; ESC t 19 selects CP858 after it.
PREAMBLE = bytes.fromhex("1b401d4c00001d574002")


class PrinterSettings(unittest.TestCase):
    """The technician sets a printer's route and character set in the console; the settings hold
    after a restart, for another user of the machine too, and the printer gets converted bytes."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.root = tempfile.mkdtemp(prefix="lv-settings-")
        cls.machine = os.path.join(cls.root, "machine")
        cls.printer = ReceiptPrinter()
        cls.cups = None
        try:
            cls.cups = PrivateCups(SETTABLE, cls.printer.port)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for resource in [cls.cups, cls.printer, cls.display]:
            if resource is not None:
                resource.close()
        shutil.rmtree(cls.root, ignore_errors=True)

    def session(self, user):
        """The app as one user of the machine: a home and a data folder of the user's own."""
        home = os.path.join(self.root, user)
        os.makedirs(home, exist_ok=True)
        app = AppSession(OPTIONS.app, self.display, os.path.join(home, "data"),
                         {"CUPS_SERVER": self.cups.server, "HOME": home, "LUMENVALE_MACHINE_SETTINGS_DIR": self.machine})
        self.addCleanup(app.close)
        page = Page(app)
        page.open()
        page.choose(SETTABLE)
        wait_for(lambda: page.exists("#printer-route"), 15, "the printer's settings")
        return page

    def type_receipt(self, page, text):
        page.app.execute("const t = document.getElementById('receipt-text'); t.value = arguments[0];"
                         "t.dispatchEvent(new Event('input', { bubbles: true }));", text)

    def choose_setting(self, page, group, value):
        page.app.click(f"#{group} [data-value='{value}']")
        wait_for(lambda: page.app.execute(
            "return document.querySelector(arguments[0]).getAttribute('aria-checked')",
            f"#{group} [data-value='{value}']") == "true", 15, f"{value} chosen")

    def print_and_receive(self, page):
        jobs = len(self.printer.jobs)
        page.print_receipt()
        self.assertFalse(page.exists("#print-error"), page.app.text_of("#print-error") if page.exists("#print-error") else "")
        wait_for(lambda: len(self.printer.jobs) > jobs, 60, "the job at the socket printer")
        return self.printer.jobs[-1]

    def test_settings_set_in_the_console_print_and_hold_for_every_user(self):
        page = self.session("cashier")
        self.assertEqual(page.app.text_of("#printer-route"),
                         "Route: document: its name contains no receipt or file printer word")
        self.choose_setting(page, "route-setting", "receipt")
        self.assertEqual(page.app.text_of("#printer-route"), "Route: receipt: set by the technician")
        self.assertEqual(page.app.execute(
            "return document.querySelector(`#printers input[value='${arguments[0]}']`).closest('label')"
            ".querySelector('[data-route]').dataset.route", SETTABLE), "receipt")

        # Sent as it is, text beyond ASCII earns a warning; in CP858 the snowman cannot print.
        self.type_receipt(page, "M\u00fcller \u20ac 4,50 \u2603\n[[LV_ESC_POS_QR:ABC]]\n")
        wait_for(lambda: page.exists("#charset-note"), 15, "the warning about the printer's own table")
        self.assertIn("its own character table", page.app.text_of("#charset-note"))
        self.choose_setting(page, "charset-setting", "cp858")
        wait_for(lambda: "U+2603" in (page.app.text_of("#charset-note") or ""), 15, "the unprintable character named")
        self.assertIn('"\u2603" (U+2603, in UTF-8 on the printer)', page.app.text_of("#charset-note"))
        self.assertEqual(page.app.execute("return document.getElementById('table-number').value"), "19")
        self.assertIn("every user of this computer", page.app.text_of("#printer-settings-scope"))
        page.screenshot("console-printer-settings.png")

        job = self.print_and_receive(page)
        # A raw receipt job: the preamble, CP858 selected, each text line converted, the QR marker kept.
        self.assertTrue(job.startswith(PREAMBLE + b"\x1bt\x13M\x81ller \xd5 4,50 ?\r\n"), job[:40])
        self.assertIn(b"\x1d(k\x06\x001P0ABC", job)
        self.assertIn("1 character", page.app.text_of("#print-result"))
        with open(os.path.join(self.machine, "printer-settings.json")) as f:
            self.assertEqual(json.load(f)["printers"][SETTABLE]["charset"], "cp858")
        page.app.close()

        # After a restart, as another user of the same machine: the same route and set.
        other = self.session("second-cashier")
        self.assertEqual(other.app.text_of("#printer-route"), "Route: receipt: set by the technician")
        self.assertEqual(other.app.execute(
            "return document.querySelector(\"#charset-setting [aria-checked=true]\").dataset.value"), "cp858")
        self.type_receipt(other, "\u00d8lstue \u20ac\n")
        job = self.print_and_receive(other)
        self.assertTrue(job.startswith(PREAMBLE + b"\x1bt\x13\x9dlstue \xd5\r\n"), job[:40])
        for user in ["cashier", "second-cashier"]:
            self.assertFalse(os.path.exists(os.path.join(self.root, user, "data", "com.lumenvale.pos", "printer-settings.json")))


class Window(unittest.TestCase):
    """Theme, layout and dropped files, in an app without printers."""

    def start(self, extra_env=None):
        display = Display()
        self.addCleanup(display.close)
        data_home = tempfile.mkdtemp(prefix="lv-data-")
        self.addCleanup(shutil.rmtree, data_home, True)
        app = AppSession(OPTIONS.app, display, data_home, {"CUPS_SERVER": f"127.0.0.1:{free_port()}", **(extra_env or {})})
        self.addCleanup(app.close)
        page = Page(app)
        page.open()
        return page

    def check_controls_follow(self, page, mode):
        page.theme(mode)
        page.settle()
        # An unchosen radio: filled in the theme's field colour, with a ring that shows on the
        # card (the system's theme gave black on near-black, or white on white).
        middle, lighter, darker = page.looks_of("#printers input[value='preview-pdf']")
        if mode == "dark":
            self.assertLess(middle, 110)
            self.assertGreater(lighter, 30)
        else:
            self.assertGreater(middle, 200)
            self.assertGreater(darker, 30)
        schemes = page.app.execute(
            "return ['#printers input[type=radio]', '#receipt-text', '#logo-url', 'html']"
            ".map(s => getComputedStyle(document.querySelector(s)).colorScheme)")
        self.assertEqual(schemes, [mode] * 4)

    def test_controls_follow_the_chosen_theme_not_the_system(self):
        for system, chosen in [("Adwaita", "dark"), ("Adwaita:dark", "light")]:
            with self.subTest(system=system, chosen=chosen):
                page = self.start({"GTK_THEME": system})
                self.check_controls_follow(page, chosen)
                # The paper width is chosen in the page, not in a menu the system draws.
                self.assertFalse(page.exists("select"))
                page.app.click("#paper-width [data-width='58']")
                self.assertEqual(page.app.execute(
                    "return document.getElementById('receipt-drawing').dataset.widthDots"), "384")
                page.screenshot(f"console-58mm-{chosen}.png")
                page.app.click("#paper-width [data-width='80']")

    def test_every_receipt_line_is_visible_at_the_smallest_size_and_screenshots(self):
        page = self.start()
        for width, height in [(1366, 820), (1024, 640)]:
            page.resize(width, height)
            for mode in ["light", "dark"]:
                with self.subTest(size=f"{width}x{height}", theme=mode):
                    page.theme(mode)
                    page.settle()
                    fit = page.app.execute(FIT)
                    # The widest line that prints as text is a whole line of 80 mm paper.
                    self.assertEqual(fit["longest"], 48, fit)
                    self.assertLessEqual(fit["lineWidth"], fit["room"], fit)
                    self.assertTrue(fit["tall"], fit)
                    self.assertGreaterEqual(fit["font"], 12, fit)
                    self.assertEqual(fit["page"], [True, True], fit)
                    # The drawn receipt ends inside its box, left of the scroll bar's room (within
                    # the rounding of clientWidth to whole pixels; the bar is 4 px wide).
                    drawing = page.app.execute(DRAWING_ROOM)
                    self.assertLessEqual(drawing["right"], drawing["room"] + 1, drawing)
                    page.screenshot(f"console-{mode}-{width}x{height}.png")
                    page.app.click("#view-document")
                    page.screenshot(f"console-document-{mode}-{width}x{height}.png")
                    document_font = page.app.execute(
                        "return parseFloat(getComputedStyle(document.querySelector('#receipt-document pre')).fontSize)")
                    self.assertGreaterEqual(document_font, 12)
                    page.app.click("#view-receipt")
        page.theme("system")

    def test_disabled_buttons_are_greyed_in_both_themes(self):
        page = self.start()
        # With no printer chosen, nothing can be printed.
        self.assertTrue(page.disabled("#print-receipt"))
        for mode in ["light", "dark"]:
            with self.subTest(theme=mode):
                page.theme(mode)
                page.settle()
                looks = page.app.execute(BUTTON_LOOKS)
                self.assertEqual(looks["disabled"]["background"], looks["inset"], looks)
                self.assertNotEqual(looks["disabled"]["background"], looks["enabled"]["background"], looks)
                self.assertEqual(looks["disabled"]["color"], looks["muted"], looks)
        page.theme("system")

    def test_dropped_files_are_named_and_nothing_else_happens(self):
        page = self.start()
        text = page.receipt_text()
        emit = ("const [event, payload, done] = arguments;"
                "window.lumenvaleEvents.emit(event, payload).then(() => setTimeout(() => done(true), 100),"
                "  e => done(String(e)));")
        where = {"x": 400, "y": 300}
        self.assertTrue(page.app.execute_async(emit, "drag-enter", {"paths": ["/home/till/logo.png"], "position": where}))
        self.assertEqual(page.app.text_of("#drop-note"), "Files dropped here are not opened.")
        self.assertTrue(page.app.execute_async(emit, "drag-leave", {"paths": [], "position": where}))
        self.assertFalse(page.exists("#drop-note"))
        page.app.execute_async(emit, "drag-enter", {"paths": ["/home/till/logo.png"], "position": where})
        page.app.execute_async(emit, "drag-over", {"paths": ["/home/till/logo.png"], "position": where})
        page.app.execute_async(emit, "drag-drop",
                               {"paths": ["/home/till/logo.png", "/home/till/menu card.pdf"], "position": where})
        self.assertEqual(page.app.text_of("#drop-note span"),
                         "Dropped 2 files on the window: logo.png, menu card.pdf. The console does not open dropped files.")
        self.assertEqual(page.receipt_text(), text)
        self.assertEqual(page.app.command("GET", "/url"), APP_ORIGIN + "/")
        page.app.click("#drop-note-close")
        self.assertFalse(page.exists("#drop-note"))


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--web", required=True, help="the front end's folder, with its installed packages")
    parser.add_argument("--out", required=True)
    OPTIONS, rest = parser.parse_known_args()
    os.makedirs(OPTIONS.out, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
