#!/usr/bin/python3
"""WallHoppers leaderboard server for development and tests.

Speaks the game's leaderboard protocol: form POSTs to "<base>/services/<action path>", JSON answers
{"errcode", "status"}, a signed session cookie set by the logins, players and scores in an SQLite
file or a PostgreSQL database (stores.py), which any number of processes sharing the session key
serve together. A control endpoint makes it misbehave on purpose (error codes, non-JSON, wrong
types, a hang).

    /usr/bin/python3 tools/leaderboard-server/leaderboard_server.py --port 8765 --db /tmp/lb.sqlite

Python 3 standard library; python3-psycopg2 for PostgreSQL.
"""

import argparse
import base64
import ctypes
import email.message
import email.parser
import email.policy
import json
import os
import signal
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

import sessions
import stores

# Action numbers by path, as the client's table has them (only the served ones are answered).
PATHS = {
    "logintest29.action": 31,
    "logintest26.action": 10,
    "loginbingfb.action": 33,
    "getendlessscore.action": 25,
    "getscore27.action": 16,
    "uploadscore28.action": 4,
    "uploadendless.action": 23,
    "userfeedbacksave.action": 20,
    "fbuploadimg27.action": 17,
}

# Error codes of this server (0 success; 6 is what the client reads as "login expired").
OK, BAD_PARAMS, NO_PLAYER, FB_TAKEN, NOT_LOGGED_IN, NOT_SERVED = 0, 1, 2, 5, 6, 99

SESSION_COOKIE = "LBSESSION"
LEVELS = 250  # levels on the per-level board (--levels)
MAX_BODY = 4 * 1024 * 1024
SESSION_SECONDS = 30 * 24 * 3600


class Answer(Exception):
    """An error answer decided inside a transaction, which is rolled back."""

    def __init__(self, answer):
        super().__init__(answer)
        self.answer = answer

# Answers with the right shape and the wrong types, for the client's checks.
WRONG_TYPES = {
    31: {"errcode": 0, "status": {"uuid": "7", "utype": "one", "username": 5, "img": 3, "email": []}},
    10: {"errcode": 0, "status": {"uuid": 7.5, "utype": None, "username": {}, "facebookID": 12}},
    33: {"errcode": 0, "status": ["uuid", 7]},
    25: {"errcode": 0, "status": {"level": "4", "score": [900], "modal": {}}},
    16: {"errcode": 0, "status": ["120", {}, 3.5, True, -1]},
    4: {"errcode": "0"},
    23: {"errcode": 0.0},
    20: {"errcode": None},
    17: {"errcode": [0]},
}


class Faults:
    """What to do instead of a normal answer, per action path ("*" for all). Thread-safe."""

    def __init__(self):
        self.lock = threading.Lock()
        self.rules = {}
        self.release = threading.Event()

    def set(self, rule):
        path = rule.get("action", "*")
        if isinstance(path, int):
            path = next((p for p, a in PATHS.items() if a == path), str(path))
        with self.lock:
            self.rules[path] = dict(rule)
            self.release.clear()

    def clear(self):
        with self.lock:
            self.rules.clear()
        self.release.set()  # lets every hanging answer go

    def take(self, path):
        with self.lock:
            rule = self.rules.get(path) or self.rules.get("*")
            if not rule:
                return None
            if "count" in rule:
                rule["count"] -= 1
                if rule["count"] <= 0:
                    key = path if path in self.rules else "*"
                    del self.rules[key]
            return dict(rule)


def as_int(form, key, default=None):
    """The field as a 32-bit int (the client's and both stores' width), else default."""
    try:
        value = int(form.get(key, ""))
    except ValueError:
        return default
    return value if -2**31 <= value < 2**31 else default


def login_status(row, with_fb):
    uuid, username, email_addr, facebook_id, utype, img, picture = row
    status = {"uuid": uuid, "utype": utype, "username": username}
    if utype == 1:
        status["email"] = email_addr
    if with_fb and facebook_id:
        status["facebookID"] = str(facebook_id)
    if picture:
        status["img"] = "/services/img/%d.jpg" % uuid
    elif img != "":
        status["img"] = img
    return status


PLAYER_COLUMNS = ("SELECT p.uuid, p.username, p.email, p.facebook_id, p.utype, p.img, "
                  "(SELECT 1 FROM pictures q WHERE q.uuid = p.uuid) FROM players p ")


class Actions:
    """The served actions: each takes (db, form, session uuid) and returns (answer, new session uuid)."""

    @staticmethod
    def guest_login(db, form, _session):
        ptcode, uuid, img = form.get("ptcode", ""), as_int(form, "uuid", 0), form.get("img", "")
        known = uuid > 0 and db.execute(
            "UPDATE players SET username = ?, img = ?, imei = ? WHERE uuid = ? AND ptcode = ? RETURNING uuid",
            (form.get("username", ""), img, form.get("imei", ""), uuid, ptcode)).fetchone()
        if not known:
            uuid = db.execute(
                "INSERT INTO players (ptcode, username, utype, img, imei, phone_type, lcode, created) "
                "VALUES (?, ?, 1, ?, ?, ?, ?, ?) RETURNING uuid",
                (ptcode, form.get("username", ""), img, form.get("imei", ""), as_int(form, "phoneType"),
                 as_int(form, "lcode"), time.time())).fetchone()[0]
        row = db.execute(PLAYER_COLUMNS + "WHERE p.uuid = ?", (uuid,)).fetchone()
        return {"errcode": OK, "status": login_status(row, False)}, uuid

    @staticmethod
    def facebook_login(db, form, _session):
        ptcode, fb = form.get("ptcode", ""), form.get("facebookID", "")
        if not fb.isdigit():
            return {"errcode": BAD_PARAMS}, None
        # One statement: two processes logging the same new Facebook id in at once make one account.
        uuid = db.execute(
            "INSERT INTO players (ptcode, username, email, facebook_id, utype, imei, phone_type, lcode, created) "
            "VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?) ON CONFLICT (ptcode, facebook_id) "
            "DO UPDATE SET username = excluded.username, email = excluded.email RETURNING uuid",
            (ptcode, form.get("username", ""), form.get("email", ""), fb, form.get("imei", ""),
             as_int(form, "phoneType"), as_int(form, "lcode"), time.time())).fetchone()[0]
        row = db.execute(PLAYER_COLUMNS + "WHERE p.uuid = ?", (uuid,)).fetchone()
        return {"errcode": OK, "status": login_status(row, True)}, uuid

    @staticmethod
    def bind_facebook(db, form, _session):
        ptcode, fb, uuid = form.get("ptcode", ""), form.get("facebookID", ""), as_int(form, "uuid", 0)
        if not fb.isdigit() or uuid <= 0:
            return {"errcode": BAD_PARAMS}, None
        if not db.execute("SELECT 1 FROM players WHERE uuid = ? AND ptcode = ?", (uuid, ptcode)).fetchone():
            return {"errcode": NO_PLAYER}, None
        other = db.execute("SELECT uuid FROM players WHERE ptcode = ? AND facebook_id = ? AND uuid != ?",
                           (ptcode, fb, uuid)).fetchone()
        if other:
            return {"errcode": FB_TAKEN}, None
        try:
            db.execute("UPDATE players SET facebook_id = ?, utype = 0, username = ?, email = ? WHERE uuid = ?",
                       (fb, form.get("username", ""), form.get("email", ""), uuid))
        except stores.INTEGRITY_ERRORS:
            raise Answer({"errcode": FB_TAKEN})  # bound elsewhere since the check above
        row = db.execute(PLAYER_COLUMNS + "WHERE p.uuid = ?", (uuid,)).fetchone()
        return {"errcode": OK, "status": login_status(row, True)}, uuid

    @staticmethod
    def endless_score(db, form, session):
        if session is None:
            return {"errcode": NOT_LOGGED_IN}, None
        modal = as_int(form, "modal", 1)
        row = db.execute("SELECT level, score, modal FROM endless WHERE uuid = ? AND ptcode = ? AND modal = ?",
                         (session, form.get("ptcode", ""), modal)).fetchone()
        level, score, modal = row if row else (None, None, None)
        return {"errcode": OK, "status": {"level": level, "score": score, "modal": modal}}, None

    @staticmethod
    def level_scores(db, form, session):
        if session is None:
            return {"errcode": NOT_LOGGED_IN}, None
        rows = db.execute("SELECT level, score FROM scores WHERE uuid = ? AND ptcode = ? ORDER BY level",
                          (session, form.get("ptcode", ""))).fetchall()
        # Every level of the board, null where the player has no score, so a client learns which of its
        # own scores the server lacks.
        status = [None] * max(LEVELS, rows[-1][0] if rows else 0)
        for level, score in rows:
            status[level - 1] = score
        return {"errcode": OK, "status": status}, None

    @staticmethod
    def upload_score(db, form, session):
        uuid, level, score = as_int(form, "uuid"), as_int(form, "level"), as_int(form, "score")
        if None in (uuid, level, score) or not 1 <= level <= 250:
            return {"errcode": BAD_PARAMS}, None
        if session != uuid:
            return {"errcode": NOT_LOGGED_IN}, None
        db.execute("INSERT INTO scores (uuid, ptcode, level, score) VALUES (?, ?, ?, ?) "
                   "ON CONFLICT (uuid, ptcode, level) DO UPDATE SET score = excluded.score",
                   (uuid, form.get("ptcode", ""), level, score))
        return {"errcode": OK}, None

    @staticmethod
    def upload_endless(db, form, session):
        uuid, modal = as_int(form, "uuid"), as_int(form, "modal")
        level, score = as_int(form, "level"), as_int(form, "score")
        if None in (uuid, modal, level, score) or modal < 1:
            return {"errcode": BAD_PARAMS}, None
        if session != uuid:
            return {"errcode": NOT_LOGGED_IN}, None
        db.execute("INSERT INTO endless (uuid, ptcode, modal, level, score) VALUES (?, ?, ?, ?, ?) "
                   "ON CONFLICT (uuid, ptcode, modal) DO UPDATE SET level = excluded.level, score = excluded.score",
                   (uuid, form.get("ptcode", ""), modal, level, score))
        return {"errcode": OK}, None

    @staticmethod
    def feedback(db, form, _session):
        content = form.get("feedback.fkcontent", "")
        if not content:
            return {"errcode": BAD_PARAMS}, None
        db.execute("INSERT INTO feedback (ptcode, content, imei, phonetype, at) VALUES (?, ?, ?, ?, ?)",
                   (form.get("feedback.ptcode", ""), content, form.get("feedback.imei", ""),
                    form.get("feedback.phonetype", ""), time.time()))
        return {"errcode": OK}, None

    @staticmethod
    def upload_picture(db, form, session):
        uuid, data = as_int(form, "uuid"), form.get("img")
        if uuid is None or not isinstance(data, bytes) or not data:
            return {"errcode": BAD_PARAMS}, None
        if session != uuid:
            return {"errcode": NOT_LOGGED_IN}, None
        db.execute("INSERT INTO pictures (uuid, username, data, at) VALUES (?, ?, ?, ?) ON CONFLICT (uuid) "
                   "DO UPDATE SET username = excluded.username, data = excluded.data, at = excluded.at",
                   (uuid, form.get("username", ""), data, time.time()))
        return {"errcode": OK, "status": {"img": "/services/img/%d.jpg" % uuid}}, None


HANDLERS = {
    31: Actions.guest_login, 10: Actions.facebook_login, 33: Actions.bind_facebook,
    25: Actions.endless_score, 16: Actions.level_scores, 4: Actions.upload_score,
    23: Actions.upload_endless, 20: Actions.feedback, 17: Actions.upload_picture,
}


def parse_multipart(content_type, body):
    """Text parts as str, file parts as bytes (the parts exactly as sent, between their boundaries)."""
    header = email.message.Message()
    header["Content-Type"] = content_type
    boundary = header.get_param("boundary")
    form = {}
    if not boundary:
        return form
    delimiter = b"--" + boundary.encode("latin-1")
    for chunk in body.split(delimiter)[1:]:
        if chunk.startswith(b"--"):
            break  # the closing delimiter
        chunk = chunk[2:] if chunk.startswith(b"\r\n") else chunk
        chunk = chunk[:-2] if chunk.endswith(b"\r\n") else chunk
        head, _, payload = chunk.partition(b"\r\n\r\n")
        part = email.parser.BytesHeaderParser(policy=email.policy.HTTP).parsebytes(head + b"\r\n\r\n")
        name = part.get_param("name", header="content-disposition")
        if not name:
            continue
        if part.get_param("filename", header="content-disposition") is not None:
            form[name] = payload
        else:
            form[name] = payload.decode("utf-8", "replace")
    return form


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, so a load test measures the server, not TCP set-up
    disable_nagle_algorithm = True  # headers and body leave in two writes: no wait for a delayed ACK
    server_version = "LeaderboardServer/1"

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("LEADERBOARD: %s %s\n" % (self.address_string(), fmt % args))

    def cors_headers(self):
        """A page of an allowed origin may read the answers and send its session cookie along."""
        origin = self.headers.get("Origin")
        if origin is None or origin not in self.server.cors_origins:
            return []
        return [("Access-Control-Allow-Origin", origin), ("Access-Control-Allow-Credentials", "true"),
                ("Vary", "Origin")]

    def send_body(self, code, body, content_type="application/json;charset=UTF-8", headers=()):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for key, value in self.cors_headers():
            self.send_header(key, value)
        for key, value in headers:
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(body)

    def send_json(self, answer, headers=()):
        self.send_body(200, json.dumps(answer, ensure_ascii=False, separators=(",", ":")).encode("utf-8"),
                       headers=headers)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length < 0 or length > MAX_BODY:
            raise ValueError("body too large")
        return self.rfile.read(length) if length else b""

    def session_uuid(self, ptcode):
        """The player of a valid session cookie for this product code (None when the action names
        none), else None: no cookie, an expired or forged one, another product's."""
        cookies = self.headers.get_all("Cookie") or []
        for header in cookies:
            for item in header.split(";"):
                key, _, value = item.strip().partition("=")
                if key == SESSION_COOKIE and value:
                    uuid = self.server.sessions.check(value, ptcode)
                    if uuid is not None:
                        return uuid
        return None

    def do_OPTIONS(self):
        # The browser's preflight of a cross-origin request; the answer's CORS headers decide.
        self.send_response(204)
        allowed = self.cors_headers()
        for key, value in allowed:
            self.send_header(key, value)
        if allowed:
            self.send_header("Access-Control-Allow-Methods", "POST, GET")
            self.send_header("Access-Control-Allow-Headers", "Content-Type")
            self.send_header("Access-Control-Max-Age", "600")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        try:
            self.serve_get(url)
        except stores.DATABASE_ERRORS + (RuntimeError,) as error:
            sys.stderr.write("LEADERBOARD: %s: the database failed: %s\n" % (url.path, str(error).strip()))
            self.send_body(500, b"database error\n", "text/plain")

    def serve_get(self, url):
        if url.path == "/__requests" and self.server.test_endpoints:
            rows = self.server.store.run(
                lambda db: db.execute("SELECT action, path, body, served_by FROM requests ORDER BY id").fetchall())
            self.send_json([{"action": a, "path": p, "body": b, "served_by": by} for a, p, b, by in rows])
        elif url.path.startswith("/services/img/") and url.path.endswith(".jpg"):
            # A player id is a 32-bit int; anything else names no picture (and no store can take it).
            uuid = as_int({"uuid": url.path[len("/services/img/"):-4]}, "uuid", -1)
            row = self.server.store.run(
                lambda db: db.execute("SELECT data FROM pictures WHERE uuid = ?", (uuid,)).fetchone())
            if row:
                self.send_body(200, bytes(row[0]), "image/jpeg")
            else:
                self.send_body(404, b"no picture\n", "text/plain")
        else:
            self.send_body(404, b"not found\n", "text/plain")

    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        try:
            body = self.read_body()
        except ValueError:
            self.send_body(413, b"too large\n", "text/plain", [("Connection", "close")])
            self.close_connection = True
            return
        if url.path == "/__control" and self.server.test_endpoints:
            self.control(body)
            return
        path = url.path.rsplit("/", 1)[-1]
        action = PATHS.get(path)
        if not url.path.rsplit("/", 2)[-2:-1] == ["services"] or action is None:
            self.send_json({"errcode": NOT_SERVED, "status": "no such action"})
            return
        content_type = self.headers.get("Content-Type", "")
        if content_type.startswith("multipart/form-data"):
            form = parse_multipart(content_type, body)
            logged = "&".join("%s=%s" % (k, "<%d bytes>" % len(v) if isinstance(v, bytes) else v)
                              for k, v in form.items())
        else:
            text = body.decode("utf-8", "replace")
            form = {k: v for k, v in urllib.parse.parse_qsl(text, keep_blank_values=True)}
            logged = text
        # PostgreSQL's text takes no NUL byte (SQLite's does): the same request gets the same answer
        # from either store.
        logged = logged.replace("\x00", "\\x00")
        try:
            self.server.store.run(lambda db: db.execute(
                "INSERT INTO requests (action, path, body, at, served_by) VALUES (?, ?, ?, ?, ?)",
                (action, path, logged, time.time(), self.server.name)))
            if self.fault(path, action):
                return
            if any(isinstance(v, str) and "\x00" in v for v in form.values()):
                sys.stderr.write("LEADERBOARD: %s: a form value holds a NUL byte; refused\n" % path)
                self.send_json({"errcode": BAD_PARAMS})
                return
            # The picture upload names no product code: any session of that player will do.
            session = self.session_uuid(None if action == 17 else form.get("ptcode", ""))
            try:
                answer, login_uuid = self.server.store.run(lambda db: HANDLERS[action](db, form, session))
            except Answer as decided:
                answer, login_uuid = decided.answer, None
        except stores.DATABASE_ERRORS + (RuntimeError,) as error:
            sys.stderr.write("LEADERBOARD: %s: the database failed: %s\n" % (path, str(error).strip()))
            self.send_body(500, b"database error\n", "text/plain")
            return
        headers = []
        if login_uuid is not None:
            token = self.server.sessions.issue(login_uuid, form.get("ptcode", ""))
            headers.append(("Set-Cookie", "%s=%s; Max-Age=%d; Path=/; HttpOnly"
                            % (SESSION_COOKIE, token, self.server.sessions.lifetime)))
        self.send_json(answer, headers)

    def fault(self, path, action):
        rule = self.server.faults.take(path)
        if not rule:
            return False
        mode = rule.get("mode")
        if mode == "hang":
            # Holds the answer back until the faults are cleared or the time runs out.
            self.server.faults.release.wait(float(rule.get("seconds", 60)))
            self.send_json({"errcode": int(rule.get("errcode", 0))})
        elif mode == "errcode":
            self.send_json({"errcode": int(rule.get("errcode", 1))})
        elif mode == "nonjson":
            self.send_body(200, b"<html><body>Service Temporarily Unavailable</body></html>", "text/html")
        elif mode == "wrongtypes":
            self.send_json(WRONG_TYPES.get(action, {"errcode": "0"}))
        elif mode == "http":
            self.send_body(int(rule.get("code", 500)), b"server error\n", "text/plain")
        elif mode == "body":
            raw = base64.b64decode(rule["body_b64"]) if "body_b64" in rule else rule.get("body", "").encode()
            self.send_body(200, raw)
        else:
            return False
        return True

    def control(self, body):
        try:
            command = json.loads(body or b"{}")
            if command.get("clear"):
                self.server.faults.clear()
            for rule in command.get("faults", []):
                self.server.faults.set(rule)
            self.send_json({"ok": True})
        except (ValueError, AttributeError, TypeError, KeyError) as error:
            self.send_body(400, ("bad control command: %s\n" % error).encode(), "text/plain")


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128


def die_with_parent(pid):
    """SIGTERM when the thread that started this process is gone, however it went (a test killed or
    crashed leaves no server behind); exits at once when pid is no longer this process's parent."""
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        return
    if os.getppid() != pid:
        sys.exit("LEADERBOARD: the process %d that started this one is gone" % pid)


def parse_fault(text):
    """--fault ACTION=MODE[:VALUE], e.g. logintest29.action=errcode:6, *=hang:30, getscore27.action=nonjson."""
    action, _, spec = text.partition("=")
    mode, _, value = spec.partition(":")
    rule = {"action": action or "*", "mode": mode}
    if value:
        rule[{"errcode": "errcode", "hang": "seconds", "http": "code", "body": "body"}.get(mode, "value")] = value
    return rule


def main():
    global LEVELS
    parser = argparse.ArgumentParser(description="WallHoppers leaderboard server (development and tests)")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8765, help="0 picks a free port")
    parser.add_argument("--db", default="leaderboard.sqlite",
                        help="SQLite file of players and scores, or a postgresql://user@host:port/db address")
    parser.add_argument("--session-key-file", metavar="PATH",
                        help="the key that signs sessions (else $%s; every process of one database needs the "
                             "same)" % sessions.KEY_ENV)
    parser.add_argument("--session-seconds", type=int, default=SESSION_SECONDS, help="how long a login holds")
    parser.add_argument("--cors-origin", action="append", default=[], metavar="ORIGIN",
                        help="a page origin (e.g. http://127.0.0.1:8016) that may call this server with its "
                             "cookies (repeatable)")
    parser.add_argument("--fault", action="append", default=[], metavar="ACTION=MODE[:VALUE]",
                        help="misbehave from the start: errcode:N, nonjson, wrongtypes, hang[:SECONDS], http:CODE")
    parser.add_argument("--levels", type=int, default=LEVELS, help="levels on the per-level board")
    parser.add_argument("--verbose", action="store_true", help="log every request to stderr")
    parser.add_argument("--test-endpoints", action="store_true",
                        help="answer /__control (faults on demand) and /__requests (every request received, "
                             "bodies included): for tests only, never on a server players reach")
    parser.add_argument("--parent-pid", type=int, metavar="PID",
                        help="stop when PID, the process starting this one, is gone (for tests)")
    args = parser.parse_args()

    if args.parent_pid:
        die_with_parent(args.parent_pid)

    LEVELS = max(0, args.levels)
    key = sessions.load_key(args.session_key_file)
    if key is None:
        sys.exit(2)
    if "*" in args.cors_origin:
        sys.exit("LEADERBOARD: --cors-origin '*' cannot go with cookies: name each page origin")
    try:
        store = stores.open_store(args.db)
    except stores.DATABASE_ERRORS + (RuntimeError,) as error:
        sys.exit("LEADERBOARD: cannot open the database %s: %s" % (args.db, str(error).strip()))
    if store.applied and args.verbose:
        sys.stderr.write("LEADERBOARD: schema of %s brought to version %d\n" % (store.dialect, store.applied[-1]))
    server = Server((args.host, args.port), Handler)
    server.store = store
    server.sessions = sessions.Sessions(key, max(1, args.session_seconds))
    server.cors_origins = frozenset(o.rstrip("/") for o in args.cors_origin)
    server.faults = Faults()
    server.test_endpoints = args.test_endpoints
    server.verbose = args.verbose
    for text in args.fault:
        server.faults.set(parse_fault(text))
    host, port = server.server_address[:2]
    server.name = "%s:%d" % (host, port)
    print("LEADERBOARD: listening on http://%s:%d/services/" % (host, port), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.faults.clear()
        server.server_close()
        store.close()


if __name__ == "__main__":
    main()
