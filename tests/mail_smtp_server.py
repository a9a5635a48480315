#!/usr/bin/python3
"""A real SMTP server for the mail tests (aiosmtpd), on 127.0.0.1 and an
ephemeral port.

    mail_smtp_server.py OUTDIR [--login NAME --password PW] [--refuse ADDR ...]
                       [--tls starttls|smtps --cert FILE --key FILE]

Prints "PORT <n>" once it listens, then for every message it takes
"MESSAGE <k>" after writing into OUTDIR:
  <k>.eml       the message as received (dot-stuffing removed)
  <k>.envelope  "FROM <addr>", "RCPT <addr>" lines, "LOGIN <name>" when
                the session authenticated
  <k>.subject   the decoded Subject header
  <k>.text      the decoded text/plain part
  <k>.att.name  / <k>.att.data  the attachment's file name and decoded bytes
and "AUTH ok <name>" / "AUTH fail <name>" for every login attempt. With
--login, mail is taken only after a successful AUTH. Addresses given with
--refuse are refused at RCPT TO. With --tls the server offers STARTTLS (and
takes no mail before it) or speaks TLS from the first byte, with the given
certificate. Ends on SIGTERM.
"""
import argparse
import asyncio
import email
import email.policy
import logging
import os
import signal
import socket
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


class Handler:
    def __init__(self, outdir, refuse):
        self.outdir = outdir
        self.refuse = set(refuse)
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address in self.refuse:
            return "550 5.1.1 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        k = self.count
        self.count += 1
        base = os.path.join(self.outdir, str(k))
        raw = envelope.original_content or envelope.content
        with open(base + ".eml", "wb") as f:
            f.write(raw)
        lines = ["FROM " + (envelope.mail_from or "")]
        lines += ["RCPT " + r for r in envelope.rcpt_tos]
        if session.auth_data is not None:
            lines.append("LOGIN " + session.auth_data.login.decode("latin-1"))
        with open(base + ".envelope", "w") as f:
            f.write("\n".join(lines) + "\n")
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        with open(base + ".subject", "w", encoding="utf-8") as f:
            f.write(str(msg.get("Subject", "")))
        for part in msg.walk():
            if part.is_multipart():
                continue
            if part.get_filename() is not None:
                with open(base + ".att.name", "w", encoding="utf-8") as f:
                    f.write(part.get_filename())
                with open(base + ".att.data", "wb") as f:
                    f.write(part.get_payload(decode=True))
            elif part.get_content_type() == "text/plain":
                with open(base + ".text", "w", encoding="utf-8") as f:
                    f.write(part.get_content())
        say("MESSAGE %d" % k)
        return "250 Message accepted for delivery"


def main():
    # The server runs without TLS on loopback on purpose; its warnings about
    # that are noise here.
    warnings.simplefilter("ignore")
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    ap = argparse.ArgumentParser()
    ap.add_argument("outdir")
    ap.add_argument("--login")
    ap.add_argument("--password")
    ap.add_argument("--refuse", nargs="*", default=[])
    ap.add_argument("--tls", choices=["starttls", "smtps"])
    ap.add_argument("--cert")
    ap.add_argument("--key")
    args = ap.parse_args()
    context = None
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        name = auth_data.login.decode("latin-1")
        ok = (mechanism == "LOGIN" and args.login is not None and auth_data.login == args.login.encode("latin-1")
              and auth_data.password == args.password.encode("latin-1"))
        say("AUTH %s %s" % ("ok" if ok else "fail", name))
        if ok:
            return AuthResult(success=True, auth_data=auth_data)
        return AuthResult(success=False, handled=False)

    handler = Handler(args.outdir, args.refuse)
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)

    starttls = args.tls == "starttls"

    def factory():
        return SMTP(handler, hostname="mailtest.local", authenticator=authenticator,
                    auth_require_tls=False, auth_required=args.login is not None,
                    tls_context=context if starttls else None, require_starttls=starttls)

    server = loop.run_until_complete(
        loop.create_server(factory, sock=sock, ssl=context if args.tls == "smtps" else None))
    say("PORT %d" % sock.getsockname()[1])
    loop.add_signal_handler(signal.SIGTERM, loop.stop)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == "__main__":
    main()
