#!/usr/bin/python3
"""SMTP server for the mail tests, on Debian's aiosmtpd: implicit TLS or STARTTLS (or neither),
AUTH LOGIN and PLAIN (or PLAIN alone) for one user, optionally hanging up on the mail text; each delivered mail is written to a folder
with the envelope, the login and the mechanism. Prints "READY <port>" once it listens."""
import argparse
import warnings
import pathlib
import socket
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Store:
    def __init__(self, folder, drop):
        self.folder = pathlib.Path(folder)
        self.count = 0
        self.drop = drop

    async def handle_DATA(self, server, session, envelope):
        if self.drop:
            server.transport.abort()
            return "250 OK"
        self.count += 1
        head = "FROM %s\nTO %s\nAUTH %s\n\n" % (envelope.mail_from, ",".join(envelope.rcpt_tos),
                                                 getattr(session, "peer_auth", ""))
        (self.folder / ("mail%d.txt" % self.count)).write_bytes(head.encode() + envelope.content)
        return "250 OK"


def main():
    warnings.simplefilter("ignore")
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=["smtps", "starttls", "plain"], required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--folder", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--plain-only", action="store_true")
    parser.add_argument("--drop-data", action="store_true", help="hang up instead of answering the mail text")
    options = parser.parse_args()

    def check(server, session, envelope, mechanism, auth_data):
        good = (isinstance(auth_data, LoginPassword) and auth_data.login.decode() == options.user and
                auth_data.password.decode() == options.password)
        if good:
            session.peer_auth = "%s %s" % (mechanism, options.user)
        return AuthResult(success=good, handled=False)

    context = None
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
    parameters = dict(authenticator=check, auth_require_tls=False, auth_required=True)
    if options.plain_only:
        parameters["auth_exclude_mechanism"] = ["LOGIN"]
    if options.mode == "starttls":
        parameters.update(tls_context=context, require_starttls=True, auth_require_tls=True)
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Store(options.folder, options.drop_data), hostname="127.0.0.1", port=port,
                            ssl_context=context if options.mode == "smtps" else None, ready_timeout=10,
                            **parameters)
    controller.start()
    print("READY %d" % port, flush=True)
    try:
        while True:
            time.sleep(1)
    finally:
        controller.stop()


if __name__ == "__main__":
    sys.exit(main())
