#!/usr/bin/python3
"""POP3 server over implicit TLS for the mail tests that need a server to fail at a chosen step:
one mailbox of one command mail; the connection is cut when the client sends the named command
(DELE or QUIT) instead of answering it, or with --refuse the command gets "-ERR". Prints
"READY <port>" once it listens and serves one client."""
import argparse
import socket
import ssl
import sys

MAIL = b"From: owner@example.com\r\nSubject: Dusty-7 command=START\r\n\r\nhello\r\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--cut", choices=["DELE", "QUIT"], required=True)
    parser.add_argument("--refuse", action="store_true")
    options = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(options.cert, options.key)
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    print("READY %d" % listener.getsockname()[1], flush=True)
    connection, _ = listener.accept()
    with context.wrap_socket(connection, server_side=True) as tls:
        tls.sendall(b"+OK ready\r\n")
        for line in tls.makefile("rb"):
            command = line.split(b" ")[0].strip().decode()
            if command == options.cut:
                if options.refuse:
                    tls.sendall(b"-ERR not now\r\n")
                break
            if command == "LIST":
                tls.sendall(b"+OK\r\n1 %d\r\n.\r\n" % len(MAIL))
            elif command == "RETR":
                tls.sendall(b"+OK\r\n" + MAIL + b".\r\n")
            else:
                tls.sendall(b"+OK\r\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
