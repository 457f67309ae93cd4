"""Signed session tokens: any server process holding the key checks a session without a lookup.

A token is "<uuid>.<expiry>.<product code, base64url>.<hex HMAC-SHA256 of the three>". It holds for
its player and its product code only, until its expiry (seconds since the epoch).
"""

import base64
import binascii
import hashlib
import hmac
import os
import re
import secrets
import sys
import time

KEY_ENV = "LEADERBOARD_SESSION_KEY"
MIN_KEY_BYTES = 16
TOKEN = re.compile(r"([0-9]{1,10})\.([0-9]{1,12})\.([A-Za-z0-9_-]{0,200})\.([0-9a-f]{64})")


def load_key(path=None):
    """The key from the file at path, else from the environment; None (with one line) when unusable.
    Without either, a random key for this process alone."""
    if path:
        try:
            with open(path, "rb") as f:
                key = f.read().strip()
        except OSError as error:
            sys.stderr.write("LEADERBOARD: cannot read the session key file %s: %s\n" % (path, error))
            return None
        source = path
    elif os.environ.get(KEY_ENV):
        key, source = os.environ[KEY_ENV].encode("utf-8"), KEY_ENV
    else:
        sys.stderr.write("LEADERBOARD: no session key (%s or --session-key-file): a random one, so sessions "
                         "hold for this process only\n" % KEY_ENV)
        return secrets.token_bytes(32)
    if len(key) < MIN_KEY_BYTES:
        sys.stderr.write("LEADERBOARD: the session key from %s is shorter than %d bytes\n" % (source, MIN_KEY_BYTES))
        return None
    return key


def _b64(text):
    return base64.urlsafe_b64encode(text.encode("utf-8")).decode("ascii").rstrip("=")


class Sessions:
    def __init__(self, key, lifetime):
        self.key = key
        self.lifetime = int(lifetime)

    def _mac(self, uuid, expiry, product):
        return hmac.new(self.key, b"%d.%d.%s" % (uuid, expiry, product.encode("ascii")), hashlib.sha256).hexdigest()

    def issue(self, uuid, ptcode, now=None):
        expiry = int(now if now is not None else time.time()) + self.lifetime
        product = _b64(ptcode)
        return "%d.%d.%s.%s" % (uuid, expiry, product, self._mac(uuid, expiry, product))

    def check(self, token, ptcode=None, now=None):
        """The player id of a valid, unexpired token (of that product code when one is given), else None."""
        match = TOKEN.fullmatch(token)
        if not match:
            return None
        uuid, expiry, product = int(match.group(1)), int(match.group(2)), match.group(3)
        if not hmac.compare_digest(match.group(4), self._mac(uuid, expiry, product)):
            return None
        if expiry <= (now if now is not None else time.time()):
            return None
        if ptcode is not None:
            try:
                if base64.urlsafe_b64decode(product + "=" * (-len(product) % 4)).decode("utf-8") != ptcode:
                    return None
            except (binascii.Error, UnicodeDecodeError):
                return None
        return uuid
