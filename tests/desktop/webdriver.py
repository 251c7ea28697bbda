"""A small W3C WebDriver client and the fixtures for driving the real app window:
an Xvfb display, WebKitWebDriver, and the app started through a wrapper that records the app's
exit code and process id, by the driver or (to outlive a session) by the test."""
import base64
import http.server
import io
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

from PIL import Image

APP_ORIGIN = "lumenvale://localhost"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout, what):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise TimeoutError(f"gave up waiting for {what} after {timeout}s")


class Display:
    """A private Xvfb display for the test, gone when closed."""

    def __init__(self, screen="1600x1000x24"):
        read_fd, write_fd = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", screen, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        with os.fdopen(read_fd) as pipe:
            number = pipe.readline().strip()
        if not number:
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


WRAPPER = """#!/bin/sh
# Started by the driver or the test: runs the app, passes a stop on to it, records how it ended.
"$LV_APP" "$@" &
child=$!
echo $child > "$LV_RUN_DIR/app.pid"
trap 'kill $child 2>/dev/null' TERM INT
wait $child
code=$?
echo $code > "$LV_RUN_DIR/exit-code"
"""


class AppSession:
    """The app started by WebKitWebDriver on the display, with one WebDriver session.

    With attach, the test starts the app itself, with its inspector server on, and the driver
    attaches to that: a session can then be made anew with new_session(), as after the page's
    process died, which ends the session."""

    def __init__(self, app, display, data_home, extra_env=None, attach=False):
        self.run_dir = tempfile.mkdtemp(prefix="lv-run-")
        wrapper = os.path.join(self.run_dir, "app.sh")
        with open(wrapper, "w") as f:
            f.write(WRAPPER)
        os.chmod(wrapper, 0o755)
        env = dict(os.environ)
        env.update({"DISPLAY": display.name, "XDG_DATA_HOME": data_home, "LV_APP": app,
                    "LV_RUN_DIR": self.run_dir, "GDK_BACKEND": "x11", "NO_AT_BRIDGE": "1"})
        env.pop("WAYLAND_DISPLAY", None)
        # The printer settings every user shares live in a folder of the session's own, never the
        # machine's, unless the test names one.
        env["LUMENVALE_MACHINE_SETTINGS_DIR"] = os.path.join(self.run_dir, "machine-settings")
        env.update(extra_env or {})
        self.port = free_port()
        self.log = open(os.path.join(self.run_dir, "driver.log"), "w")
        driver = ["WebKitWebDriver", f"--port={self.port}"]
        self.wrapper = None if attach else wrapper
        self.started = None
        if attach:
            inspector = f"127.0.0.1:{free_port()}"
            self.started = subprocess.Popen([wrapper], env=dict(env, WEBKIT_INSPECTOR_SERVER=inspector),
                                            stdout=self.log, stderr=subprocess.STDOUT)
            driver.append(f"--target={inspector}")
        self.driver = subprocess.Popen(driver, env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.base = f"http://127.0.0.1:{self.port}"
        self.session = None
        try:
            wait_for(self._driver_ready, 20, "the WebDriver server")
            self.new_session()
        except BaseException:
            self.close()
            raise

    def new_session(self):
        """Makes the WebDriver session (anew); an attached app is given a while to be reachable."""
        self._end_session()
        options = {"binary": self.wrapper, "args": []} if self.wrapper else {}
        caps = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": options}}}

        def made():
            try:
                return self._request("POST", "/session", caps, timeout=60)["sessionId"]
            except RuntimeError:
                if self.wrapper:
                    raise
                return None  # the app's inspector server is not up yet

        self.session = wait_for(made, 30, "a WebDriver session")
        self.command("POST", "/timeouts", {"script": 15000, "pageLoad": 20000, "implicit": 0})

    def _driver_ready(self):
        try:
            return self._request("GET", "/status", timeout=2).get("ready", False)
        except (OSError, urllib.error.URLError):
            return False

    def _request(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as error:
            detail = error.read().decode(errors="replace")
            raise RuntimeError(f"{method} {path} failed: {error.code} {detail}") from None

    def command(self, method, path, body=None, timeout=30):
        return self._request(method, f"/session/{self.session}{path}", body, timeout)

    def navigate(self, url):
        self.command("POST", "/url", {"url": url})

    def execute(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        """`script` ends by calling the last argument (done) with the result."""
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)})

    def invoke(self, command, args=None):
        """Calls the page's command bridge; returns ("resolved", value) or ("rejected", message)."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.lumenvale.invoke(arguments[0], arguments[1]).then("
            "  v => done(['resolved', v]), e => done(['rejected', String(e)]));",
            command, args if args is not None else {})

    def element(self, selector):
        found = self.command("POST", "/element", {"using": "css selector", "value": selector})
        return list(found.values())[0]

    def click(self, selector):
        self.command("POST", f"/element/{self.element(selector)}/click", {})

    def type_into(self, selector, text):
        element = self.element(selector)
        # Emptied as a person deleting the text would, with the input event in the same step: the
        # driver's own clear fires none, so the page's state kept the old text, and a render
        # before the typing put it back in front of the new one.
        self.execute("const e = document.querySelector(arguments[0]); e.value = '';"
                     "e.dispatchEvent(new Event('input', {bubbles: true}))", selector)
        # Line ends are typed with the Enter key.
        self.command("POST", f"/element/{element}/value", {"text": text.replace("\n", "\ue007")})

    def text_of(self, selector):
        return self.execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null",
                            selector)

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.command("GET", "/screenshot")))

    def exit_code(self, timeout=20):
        path = os.path.join(self.run_dir, "exit-code")
        wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout, "the app to end")
        with open(path) as f:
            return int(f.read().strip())

    def web_processes(self):
        """The process ids of the app's WebKit web processes (its children of that name)."""
        app = self.app_pid()
        found = []
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                with open(f"/proc/{entry}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            # pid (comm) state ppid ...; comm may hold blanks and parentheses
            name = stat[stat.index("(") + 1:stat.rindex(")")]
            parent = int(stat[stat.rindex(")") + 2:].split()[1])
            if parent == app and name.startswith("WebKitWebProces"):
                found.append(int(entry))
        return found

    def driver_log(self):
        """What the driver and the app it started wrote to standard output and error so far."""
        self.log.flush()
        with open(os.path.join(self.run_dir, "driver.log"), errors="replace") as f:
            return f.read()

    def close_window(self):
        """Closes the app's window the way a user would close it; the app then ends."""
        try:
            self.command("DELETE", "/window")
        except RuntimeError:
            pass  # the driver may see the browser go away before it answers

    def app_pid(self):
        try:
            with open(os.path.join(self.run_dir, "app.pid")) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return None

    def _end_session(self):
        # The driver takes one session at a time; it learns only when asked that WebKit ended one.
        if self.session is not None:
            try:
                self._request("DELETE", f"/session/{self.session}", timeout=10)
            except (RuntimeError, OSError, urllib.error.URLError):
                pass
            self.session = None

    def close(self):
        self._end_session()
        pid = self.app_pid()
        if pid is not None:
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        for process in [self.driver, self.started]:
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()
        shutil.rmtree(self.run_dir, ignore_errors=True)


class FixedAnswerServer:
    """An HTTP server on 127.0.0.1 that answers every request with the same body, after a delay,
    and keeps the path of every request it was sent."""

    def __init__(self, body, content_type, delay=0.0):
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.requests.append(self.path)
                time.sleep(delay)
                self.send_response(200)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class CountingServer(FixedAnswerServer):
    """Serves one small foreign page; the tests count the requests that reach it."""

    def __init__(self):
        super().__init__(b"<!doctype html><title>foreign</title><p>foreign page</p>", "text/html")


def png_bytes(width, height):
    """A grey-scale PNG: white, with a black rectangle over its middle half."""
    image = Image.new("L", (width, height), 255)
    for x in range(width // 4, width * 3 // 4):
        for y in range(height // 4, height * 3 // 4):
            image.putpixel((x, y), 0)
    out = io.BytesIO()
    image.save(out, format="PNG")
    return out.getvalue()


class LogoServer(FixedAnswerServer):
    """Answers every request with one PNG image, after a delay."""

    def __init__(self, png, delay=0.0):
        super().__init__(png, "image/png", delay)
        self.url = f"http://127.0.0.1:{self.port}/logo.png"


class LoopbackListener:
    """Takes connections on a free port of 127.0.0.1 on a thread of its own, each handed to
    accepted() in turn, until closed."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            self.accepted(conn)

    def accepted(self, conn):
        raise NotImplementedError

    def close(self):
        self.sock.close()


class ReceiptPrinter(LoopbackListener):
    """A socket printer on 127.0.0.1 that keeps the bytes of every job it is sent."""

    def __init__(self):
        self.jobs = []
        super().__init__()

    def accepted(self, conn):
        with conn:
            data = b""
            while chunk := conn.recv(65536):
                data += chunk
            self.jobs.append(data)


class PrivateCups:
    """A cupsd of our own on 127.0.0.1 with every folder under a temporary one, and one raw queue
    whose device is the given socket printer. Apps reach it through CUPS_SERVER=self.server."""

    def __init__(self, queue, printer_port):
        self.root = tempfile.mkdtemp(prefix="lv-cups-")
        # The backends run as the printing user and must reach the spooled files.
        os.chmod(self.root, 0o755)
        self.port = free_port()
        self.server = f"127.0.0.1:{self.port}"
        for folder in ["conf", "spool/tmp", "cache", "state", "log"]:
            os.makedirs(os.path.join(self.root, folder))
        path = lambda name: os.path.join(self.root, name)
        with open(path("conf/cupsd.conf"), "w") as f:
            f.write(f"Listen 127.0.0.1:{self.port}\nBrowsing Off\nWebInterface No\nLogLevel info\n"
                    "ErrorPolicy abort-job\nDefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                    "</Location>\n<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
        with open(path("conf/cups-files.conf"), "w") as f:
            f.write(f"ServerRoot {path('conf')}\nRequestRoot {path('spool')}\nTempDir {path('spool/tmp')}\n"
                    f"CacheDir {path('cache')}\nStateDir {path('state')}\nAccessLog {path('log/access_log')}\n"
                    f"ErrorLog {path('log/error_log')}\nPageLog {path('log/page_log')}\n"
                    f"Printcap {path('state/printcap')}\n")
        self.log = open(path("log/cupsd.out"), "w")
        self.process = subprocess.Popen(["/usr/sbin/cupsd", "-f", "-c", path("conf/cupsd.conf"),
                                         "-s", path("conf/cups-files.conf")],
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        try:
            wait_for(self._accepts, 20, "cupsd")
            subprocess.run(["lpadmin", "-h", self.server, "-p", queue, "-v",
                            f"socket://127.0.0.1:{printer_port}/?snmp=false", "-m", "raw", "-E"],
                           check=True, timeout=60, capture_output=True)
        except BaseException:
            self.close()
            raise

    def _accepts(self):
        if self.process.poll() is not None:
            raise RuntimeError("cupsd ended")
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)
