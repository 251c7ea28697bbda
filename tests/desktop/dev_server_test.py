"""The development server: a development build loads its pages from http://localhost:5173 and
admits that origin for the native commands; the ordinary build ignores the server.
   /usr/bin/python3 dev_server_test.py --dev-app <lumenvale_dev> --app <lumenvale>
Port 5173 belongs to the developer: when something listens there already the test is skipped
(exit code 77) rather than disturbed."""
import argparse
import http.server
import json
import shutil
import socket
import sys
import tempfile
import threading
import unittest

from webdriver import APP_ORIGIN, AppSession, Display, wait_for

OPTIONS = None
PORT = 5173
DEV_ORIGIN = f"http://localhost:{PORT}"

# The stand-in's page asks for the app information as soon as it loads and shows the outcome.
PAGE = b"""<!doctype html><title>stand-in</title><pre id="outcome">waiting</pre>
<script>
window.lumenvale.invoke('lv_app_info').then(
  (info) => { document.getElementById('outcome').textContent = JSON.stringify(['resolved', info]); },
  (e) => { document.getElementById('outcome').textContent = JSON.stringify(['rejected', String(e)]); });
</script>"""


class StandIn:
    """A development server stand-in on 127.0.0.1:5173 that serves PAGE and keeps the requested paths."""

    def __init__(self):
        self.requests = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                outer.requests.append(self.path)
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(PAGE)))
                self.end_headers()
                self.wfile.write(PAGE)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", PORT), Handler)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def port_in_use():
    """Whether anything answers on port 5173 of either loopback address."""
    for family, host in ((socket.AF_INET, "127.0.0.1"), (socket.AF_INET6, "::1")):
        try:
            with socket.socket(family) as s:
                s.settimeout(1)
                s.connect((host, PORT))
                return True
        except OSError:
            pass
    return False


class DevServer(unittest.TestCase):
    server = None

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.data_home = tempfile.mkdtemp(prefix="lv-data-")

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        shutil.rmtree(cls.data_home, ignore_errors=True)

    def start(self, app):
        session = AppSession(app, self.display, self.data_home)
        self.addCleanup(session.close)
        return session

    def outcome(self, session):
        text = wait_for(lambda: (lambda t: t if t not in (None, "waiting") else None)(session.execute(
            "const e = document.getElementById('outcome'); return e ? e.textContent : null")), 15,
            "the stand-in page's outcome")
        return json.loads(text)

    def test_development_build_loads_the_server_and_may_call_the_commands(self):
        session = self.start(OPTIONS.dev_app)
        # It opens on the development server by itself.
        wait_for(lambda: session.command("GET", "/url").startswith(DEV_ORIGIN + "/"), 15,
                 "the development server's page")
        status, info = self.outcome(session)
        self.assertEqual(status, "resolved", info)
        self.assertEqual(info["name"], "Lumenvale")
        self.assertTrue(self.server.requests)
        # Only that exact origin: the same server under another host name is refused.
        session.navigate(f"http://127.0.0.1:{PORT}/")
        self.assertEqual(self.outcome(session), ["rejected", "lv_app_info not allowed"])

    def test_ordinary_build_ignores_the_server(self):
        before = len(self.server.requests)
        session = self.start(OPTIONS.app)
        wait_for(lambda: session.execute("return document.readyState === 'complete'"), 15, "the start page")
        self.assertTrue(session.command("GET", "/url").startswith(APP_ORIGIN + "/"))
        self.assertEqual(len(self.server.requests), before)
        # Even a page of the server shown in its window gets no native command.
        session.navigate(DEV_ORIGIN + "/")
        self.assertEqual(self.outcome(session), ["rejected", "lv_app_info not allowed"])


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    parser.add_argument("--dev-app", required=True)
    parser.add_argument("--app", required=True)
    OPTIONS, rest = parser.parse_known_args()
    # Exit code 77: CTest shows the test as skipped.
    if port_in_use():
        print(f"port {PORT} is in use: its owner is left alone and the test skipped")
        sys.exit(77)
    try:
        DevServer.server = StandIn()
    except OSError as error:
        print(f"port {PORT} could not be taken ({error}): the test is skipped")
        sys.exit(77)
    try:
        result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    finally:
        DevServer.server.close()
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
