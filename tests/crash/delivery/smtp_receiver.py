#!/usr/bin/python3
"""A real mail server for the delivery tests: aiosmtpd on 127.0.0.1 with STARTTLS and AUTH LOGIN
(user "reporter", password "s3cret"), both required. Each mail received is parsed with the email
package and written as JSON to <out>/mail-<n>.json. Prints "port <n>" once it listens.

Usage: smtp_receiver.py <out folder> <certificate> <key>
With "-" for the certificate and the key it takes mail in clear text without a login, as a
server of one's own that the program's settings know no account for.
"""
import asyncio
import base64
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

OUT, CERT, KEY = sys.argv[1:4]


def authenticate(server, session, envelope, mechanism, data):
    ok = (mechanism == "LOGIN" and isinstance(data, LoginPassword) and
          data.login == b"reporter" and data.password == b"s3cret")
    return AuthResult(success=ok)


class Handler:
    count = 0

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            parts.append({
                "content_type": part.get_content_type(),
                "filename": part.get_filename(),
                "base64": base64.b64encode(payload).decode(),
            })
        Handler.count += 1
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "auth": session.authenticated,
            "subject": str(msg["Subject"]),
            "to": str(msg["To"]),
            "from": str(msg["From"]),
            "defects": [str(d) for d in msg.defects],
            "parts": parts,
        }
        path = os.path.join(OUT, "mail-%d.json" % Handler.count)
        with open(path + ".tmp", "w") as f:
            json.dump(summary, f)
        os.rename(path + ".tmp", path)
        return "250 OK"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    plain = CERT == "-"
    if plain:
        options = {}
    else:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(CERT, KEY)
        options = dict(tls_context=context, require_starttls=True, auth_required=True,
                       auth_require_tls=True, authenticator=authenticate)
    # The free port may be taken by another test before we bind it: try a few.
    for attempt in range(5):
        port = free_port()
        controller = Controller(Handler(), hostname="127.0.0.1", port=port, **options)
        try:
            controller.start()
            break
        except Exception:
            if attempt == 4:
                raise
    print("port %d" % port, flush=True)
    try:
        sys.stdin.read()  # runs until the test closes our input
    finally:
        controller.stop()


main()
