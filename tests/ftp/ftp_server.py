"""A local FTP server for the tests: pyftpdlib on 127.0.0.1, a free port,
one user, and small handler changes that make the faults the tests need.

Usage: ftp_server.py ROOT USER PASSWORD LOGFILE [FAULT...]
Faults:
  full            every STOR answers 552 (disk full on the server)
  stor-fail:N     the first N STOR commands answer 451
  drop-stor       an upload is begun (150) and then both connections are cut
  silent:CMD      the server never answers CMD (LIST, STOR, CWD, RETR, ...)
  tls:DIR         explicit TLS required on control and data connections; a
                  self-signed certificate for 127.0.0.1 is written to DIR/cert.pem
  throttle:N      data connections move at most N bytes per second each way
Prints "PORT <n>" once it listens. Ends when its standard input closes, so a
test that dies leaves no server behind. Every command received (the password
replaced by ****) is appended to LOGFILE.
"""
import os
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_certificate import make_certificate  # noqa: E402


def main():
    root, user, password, logfile = sys.argv[1:5]
    faults = sys.argv[5:]
    settings = {"full": False, "stor_fail": 0, "drop_stor": False, "silent": set(), "tls": None, "throttle": 0}
    for fault in faults:
        name, _, value = fault.partition(":")
        if name == "full":
            settings["full"] = True
        elif name == "stor-fail":
            settings["stor_fail"] = int(value)
        elif name == "drop-stor":
            settings["drop_stor"] = True
        elif name == "silent":
            settings["silent"].add(value.upper())
        elif name == "tls":
            settings["tls"] = make_certificate(value)
        elif name == "throttle":
            settings["throttle"] = int(value)
        else:
            sys.exit("unknown fault " + fault)

    log = open(logfile, "a", buffering=1)

    base = FTPHandler
    if settings["tls"]:
        from pyftpdlib.handlers import TLS_FTPHandler

        base = TLS_FTPHandler
        base.certfile = settings["tls"]
        base.tls_control_required = True
        base.tls_data_required = True
        # pyftpdlib's data channel fails the TLS 1.3 handshake libcurl makes.
        from OpenSSL import SSL

        base.ssl_protocol = SSL.TLSv1_2_METHOD

    class Handler(base):
        stor_failures = [settings["stor_fail"]]

        def pre_process_command(self, line, cmd, arg):
            shown = "PASS ****" if cmd == "PASS" else line
            log.write(shown + "\n")
            if cmd in settings["silent"]:
                return  # never answered
            return base.pre_process_command(self, line, cmd, arg)

        def ftp_STOR(self, file, mode="w"):
            if settings["drop_stor"]:
                self.respond("150 File status okay. About to open data connection.")
                if self.data_channel is not None:
                    self.data_channel.close()
                self.close()
                return
            if settings["full"]:
                self.respond("552 Requested file action aborted: disk full.")
                return
            if Handler.stor_failures[0] > 0:
                Handler.stor_failures[0] -= 1
                self.respond("451 Requested action aborted: local error in processing.")
                return
            return base.ftp_STOR(self, file, mode)

    if settings["throttle"]:
        from pyftpdlib.handlers import ThrottledDTPHandler

        class Throttled(ThrottledDTPHandler):
            read_limit = settings["throttle"]
            write_limit = settings["throttle"]

        Handler.dtp_handler = Throttled

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elradfmwMT")
    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.permit_foreign_addresses = False
    Handler.timeout = 60
    Handler.auth_failed_timeout = 0.1
    server = FTPServer(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.address[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
