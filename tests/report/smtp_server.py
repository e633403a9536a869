"""A local SMTP server for the tests: aiosmtpd on 127.0.0.1, a free port.

Usage: smtp_server.py FOLDER [OPTION...]
Options:
  tls             offers STARTTLS; a self-signed certificate for 127.0.0.1
                  (also its own CA) is written to FOLDER/cert.pem
  auth:USER:PASS  offers AUTH LOGIN and PLAIN for that one login; only after
                  STARTTLS when "tls" is given, else in clear
  refuse:ADDRESS  RCPT TO that address answers 550
  silent          accepts connections and never answers anything
Prints "PORT <n>" once it listens. Ends when its standard input closes, so a
test that dies leaves no server behind.

Every message received becomes FOLDER/mail-N.eml (the content as the server
got it, dots already undone) and, written after it, FOLDER/mail-N.json (the
envelope: mail_from, rcpt_tos, ehlo, tls, login; and what Python's mail
parser reads in it: header_names, headers (decoded), date, body (decoded),
defects). Every command received is
appended to FOLDER/commands.log (AUTH with its mechanism only).
"""
import asyncio
import email
import email.policy
import json
import os
import ssl
import sys
import threading

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_certificate import make_certificate  # noqa: E402


def read_as_a_mail_reader(content):
    """What Python's mail parser makes of a message: the decoded headers and body."""
    message = email.message_from_bytes(content, policy=email.policy.default)
    seen = {}
    try:
        date = message["Date"].datetime.isoformat()
    except Exception as error:  # a date the reader cannot take is the test's finding
        date = "unreadable: %s" % error
    try:
        body = message.get_content()
    except Exception as error:
        body = "unreadable: %s" % error
    for name in message.keys():
        seen[name] = str(message[name])
    return {
        "header_names": list(message.keys()),
        "headers": seen,
        "date": date,
        "body": body,
        "defects": [str(d) for d in message.defects],
    }


def main():
    folder = sys.argv[1]
    settings = {"tls": False, "auth": None, "refuse": set(), "silent": False}
    for option in sys.argv[2:]:
        name, _, value = option.partition(":")
        if name == "tls":
            settings["tls"] = True
        elif name == "auth":
            user, _, password = value.partition(":")
            settings["auth"] = (user.encode(), password.encode())
        elif name == "refuse":
            settings["refuse"].add(value.lower())
        elif name == "silent":
            settings["silent"] = True
        else:
            sys.exit("unknown option " + option)

    log = open(os.path.join(folder, "commands.log"), "a", buffering=1)
    counter = [0]

    class Handler:
        async def handle_EHLO(self, server, session, envelope, hostname, responses):
            session.host_name = hostname
            if settings["auth"] is None:
                responses = [r for r in responses if not r.startswith("250-AUTH")]
            return responses

        async def handle_RCPT(self, server, session, envelope, address, options):
            if address.lower() in settings["refuse"]:
                return "550 5.1.1 <%s>: recipient refused" % address
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            counter[0] += 1
            base = os.path.join(folder, "mail-%d" % counter[0])
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content or envelope.content)
            login = session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else ""
            with open(base + ".json.part", "w") as f:
                json.dump(dict(read_as_a_mail_reader(envelope.original_content), **{
                    "mail_from": envelope.mail_from,
                    "rcpt_tos": envelope.rcpt_tos,
                    "ehlo": session.host_name,
                    "tls": session.ssl is not None,
                    "login": login,
                }), f)
            os.rename(base + ".json.part", base + ".json")
            return "250 Message accepted"

    def authenticate(server, session, envelope, mechanism, data):
        accepted = (isinstance(data, LoginPassword) and settings["auth"] is not None
                    and (data.login, data.password) == settings["auth"])
        # handled=False: aiosmtpd itself then answers a refusal with 535.
        return AuthResult(success=accepted, handled=False, auth_data=data if accepted else None)

    class LoggingSMTP(SMTP):
        def _log(self, command, arg):
            log.write((command + (" " + arg if arg else "")).rstrip() + "\n")

        async def smtp_EHLO(self, arg):
            self._log("EHLO", arg)
            return await super().smtp_EHLO(arg)

        async def smtp_HELO(self, arg):
            self._log("HELO", arg)
            return await super().smtp_HELO(arg)

        async def smtp_STARTTLS(self, arg):
            self._log("STARTTLS", arg)
            return await super().smtp_STARTTLS(arg)

        async def smtp_AUTH(self, arg):
            self._log("AUTH", arg.split()[0] if arg else "")  # never the credentials
            return await super().smtp_AUTH(arg)

        async def smtp_MAIL(self, arg):
            self._log("MAIL", arg)
            return await super().smtp_MAIL(arg)

        async def smtp_RCPT(self, arg):
            self._log("RCPT", arg)
            return await super().smtp_RCPT(arg)

        async def smtp_DATA(self, arg):
            self._log("DATA", arg)
            return await super().smtp_DATA(arg)

        async def smtp_QUIT(self, arg):
            self._log("QUIT", arg)
            return await super().smtp_QUIT(arg)

    tls_context = None
    if settings["tls"]:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(make_certificate(folder))

    def make_protocol():
        return LoggingSMTP(
            Handler(),
            hostname="smtp.test",
            tls_context=tls_context,
            authenticator=authenticate if settings["auth"] else None,
            auth_require_tls=settings["tls"],
            timeout=60,
        )

    async def hold_silently(reader, writer):
        # Never a greeting, never a reply: the client's own time-out must end it.
        await reader.read()
        writer.close()

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    if settings["silent"]:
        server = loop.run_until_complete(asyncio.start_server(hold_silently, "127.0.0.1", 0))
    else:
        server = loop.run_until_complete(loop.create_server(make_protocol, "127.0.0.1", 0))
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)

    def watch_stdin():
        sys.stdin.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    loop.run_forever()


if __name__ == "__main__":
    main()
