"""HTTP and HTTPS test server for the logo download tests, standard library only.

Usage: logo_server.py <fixture directory>. Listens on 127.0.0.1 on two free ports (plain HTTP,
and HTTPS with the fixture directory's self-signed certificate), prints "<http port> <https port>"
on one line, and serves until it is terminated.

Routes:
  /files/<name>            the fixture file, declared as application/octet-stream
  /lying.png               the PNG logo declared as text/plain
  /jpeg-named.png          a JPEG under a name that says PNG
  /status/<code>           that status with a short HTML body (204 and 304 without one)
  /redirect/<n>            n redirects in a row (relative locations), then the PNG logo
  /redirect-absolute       one redirect with an absolute location to the PNG logo
  /redirect-loop           a redirect to itself
  /redirect-to-ftp         a redirect to an ftp address
  /slow-head/<seconds>     waits, then answers with the PNG logo
  /slow-body/<seconds>     sends the head and half the logo, waits, then the rest
  /short-body              declares more bytes than it sends, then closes
  /big-body/<bytes>        that many bytes of body
  /chunked-body/<bytes>    that many bytes of body, chunked, with no declared length
  http://<host>/<name>     (absolute form, as a proxy is asked) the fixture file <name>
  /cached/<id>             a logo whose answer the test sets with /control: a fixture file (default
                           logo.png) or a status, with Cache-Control, Expires, ETag, Last-Modified
                           and Date (none unless set, so that a test's own clock decides the age);
                           a request whose If-None-Match names the ETag, or whose If-Modified-Since
                           is the Last-Modified (when it sends no If-None-Match), gets a 304 with
                           those headers
  /control/<id>?<field>=<value>&...   sets file, status, cache_control, expires, etag, last_modified,
                           date (an empty value leaves the header out)
  /count/<id>              {"requests": n, "conditional": n, "not_modified": n} of /cached/<id>
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

FIXTURES = sys.argv[1]

# The /cached resources: what each answers, and how it was asked.
CACHED = {}
CACHED_LOCK = threading.Lock()
CACHED_HEADERS = (("cache_control", "Cache-Control"), ("expires", "Expires"), ("etag", "ETag"),
                  ("last_modified", "Last-Modified"), ("date", "Date"))


def cached_resource(name):
    return CACHED.setdefault(name, {"file": "logo.png", "status": "200", "requests": 0, "conditional": 0,
                                    "not_modified": 0})


def fixture(name):
    with open(os.path.join(FIXTURES, os.path.basename(name)), "rb") as f:
        return f.read()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="application/octet-stream", headers=(), date=True):
        if date:
            self.send_response(status)
        else:
            self.log_request(status)
            self.send_response_only(status)
        for name, value in headers:
            self.send_header(name, value)
        if status not in (204, 304):
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status not in (204, 304):
            self.wfile.write(body)

    def redirect(self, location):
        self.send(302, b"moved", "text/plain", [("Location", location)])

    def do_GET(self):
        path = self.path
        if path.startswith("http://"):
            # Only a proxy is asked for an absolute address.
            return self.send(200, fixture(path.rsplit("/", 1)[1]))
        path, _, query = path.partition("?")
        parts = path.strip("/").split("/")
        route, arg = parts[0], (parts[1] if len(parts) > 1 else "")
        if route in ("cached", "control", "count"):
            return self.cached(route, "/".join(parts[1:]), urllib.parse.parse_qs(query, keep_blank_values=True))
        if route == "files" and os.path.isfile(os.path.join(FIXTURES, arg)):
            return self.send(200, fixture(arg))
        if route == "lying.png":
            return self.send(200, fixture("logo.png"), "text/plain")
        if route == "jpeg-named.png":
            return self.send(200, fixture("black.jpg"), "image/png")
        if route == "status":
            return self.send(int(arg), b"<html><body>status page</body></html>", "text/html")
        if route == "redirect":
            n = int(arg)
            return self.redirect(str(n - 1)) if n > 0 else self.send(200, fixture("logo.png"), "image/png")
        if route == "redirect-absolute":
            host, port = self.server.server_address[:2]
            return self.redirect("http://%s:%d/files/logo.png" % (host, port))
        if route == "redirect-loop":
            return self.redirect("/redirect-loop")
        if route == "redirect-to-ftp":
            return self.redirect("ftp://127.0.0.1/logo.png")
        if route == "slow-head":
            time.sleep(float(arg))
            return self.send(200, fixture("logo.png"))
        if route == "slow-body":
            body = fixture("logo.png")
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            time.sleep(float(arg))
            self.wfile.write(body[len(body) // 2:])
            return
        if route == "short-body":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(fixture("logo.png"))
            self.wfile.flush()
            self.close_connection = True
            return
        if route in ("big-body", "chunked-body"):
            size, chunked = int(arg), route == "chunked-body"
            self.send_response(200)
            self.send_header("Transfer-Encoding" if chunked else "Content-Length", "chunked" if chunked else str(size))
            self.end_headers()
            chunk = b"\x89PNG\r\n\x1a\n" + bytes(65536 - 8)
            sent = 0
            try:
                while sent < size:
                    piece = chunk[: min(len(chunk), size - sent)]
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece) if chunked else piece)
                    sent += len(piece)
                if chunked:
                    self.wfile.write(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        return self.send(404, b"<html><body>not found</body></html>", "text/html")

    def cached(self, route, name, query):
        with CACHED_LOCK:
            resource = cached_resource(name)
            if route == "control":
                resource.update({field: values[0] for field, values in query.items()})
                return self.send(200, b"ok", "text/plain")
            if route == "count":
                counts = {key: resource[key] for key in ("requests", "conditional", "not_modified")}
                return self.send(200, json.dumps(counts).encode(), "application/json")
            resource["requests"] += 1
            if_none_match = self.headers.get("If-None-Match")
            if_modified_since = self.headers.get("If-Modified-Since")
            if if_none_match is not None or if_modified_since is not None:
                resource["conditional"] += 1
            headers = [(header, resource[field]) for field, header in CACHED_HEADERS if resource.get(field)]
            etag, last_modified = resource.get("etag"), resource.get("last_modified")
            if if_none_match is not None:
                unchanged = etag is not None and etag in [tag.strip() for tag in if_none_match.split(",")]
            else:
                unchanged = if_modified_since is not None and if_modified_since == last_modified
            status = int(resource["status"])
            if status == 200 and unchanged:
                resource["not_modified"] += 1
                return self.send(304, b"", headers=headers, date=False)
            file = resource["file"]
        if status != 200:
            return self.send(status, b"<html><body>status page</body></html>", "text/html")
        return self.send(200, fixture(file), headers=headers, date=False)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that give up early (the time-limit tests) are expected; stay quiet.
        pass


def main():
    plain = Server(("127.0.0.1", 0), Handler)
    secure = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(FIXTURES, "server.crt"), os.path.join(FIXTURES, "server.key"))
    secure.socket = context.wrap_socket(secure.socket, server_side=True)
    threading.Thread(target=secure.serve_forever, daemon=True).start()
    print(plain.server_address[1], secure.server_address[1], flush=True)
    plain.serve_forever()


if __name__ == "__main__":
    main()
