"""A local HTTP server for the tests of the update: Python's http.server on
127.0.0.1, a free port, serving the files of ROOT.

Usage: update_server.py ROOT LOGFILE [tls]
With "tls" it speaks HTTPS only, with a self-signed certificate for
127.0.0.1 (also its own CA) written beside LOGFILE as cert.pem.
Besides the files of ROOT it answers:
  /stall/NAME        the headers of ROOT/NAME (its whole length) and the
                     first half of its bytes, then nothing until the server ends
  /redirect?to=URL   302 Found with Location: URL and a small page
A request in a proxy's form (an absolute http:// address) is served as its
path, so the server is also a proxy for any host.
Prints "PORT <n>" once it listens. Ends when its standard input closes, so a
test that dies leaves no server behind. The path of every request received
is appended to LOGFILE, and after it "Proxy-Authorization: ..." when the
request carried that header.
"""
import functools
import http.server
import os
import ssl
import sys
import threading
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_certificate import make_certificate  # noqa: E402


def main():
    root, logfile = sys.argv[1:3]
    tls = sys.argv[3:4] == ["tls"]
    log = open(logfile, "a", buffering=1)
    ending = threading.Event()

    class Handler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            log.write(self.path + "\n")
            if self.headers.get("Proxy-Authorization"):
                log.write("Proxy-Authorization: " + self.headers["Proxy-Authorization"] + "\n")
            if self.path.startswith("http://"):
                asked = urllib.parse.urlsplit(self.path)
                self.path = asked.path + ("?" + asked.query if asked.query else "")
            parts = urllib.parse.urlsplit(self.path)
            if parts.path.startswith("/stall/"):
                return self.stall(parts.path[len("/stall/"):])
            if parts.path == "/redirect":
                target = urllib.parse.parse_qs(parts.query).get("to", [""])[0]
                # A page as web servers send with a redirect, larger than the test's files.
                page = ("<html><body>Moved to <a href=\"%s\">%s</a></body></html>\n" % (target, target)).encode()
                self.send_response(302)
                self.send_header("Location", target)
                self.send_header("Content-Length", str(len(page)))
                self.end_headers()
                self.wfile.write(page)
                return
            return super().do_GET()

        def stall(self, name):
            with open(os.path.join(root, name), "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            ending.wait()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=root))
    server.daemon_threads = True
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(make_certificate(os.path.dirname(os.path.abspath(logfile))))
        # The handshake runs in the request's own thread, so a client that stalls in it holds up nobody else.
        server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    ending.set()
    server.shutdown()


if __name__ == "__main__":
    main()
