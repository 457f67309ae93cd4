#!/usr/bin/python3
"""A throwaway PostgreSQL cluster for tests and load tests: initdb into a new temporary directory,
a postgres on a free port of 127.0.0.1 (trust authentication, no Unix socket), until SIGTERM or
SIGINT; then the server stops and the directory goes.

    /usr/bin/python3 tools/leaderboard-server/pg_cluster.py
    POSTGRES: postgresql://lb@127.0.0.1:PORT/postgres

The first line says where it listens, "POSTGRES: unavailable: <why>" (exit status 77) when
PostgreSQL or python3-psycopg2 is not installed. initdb and postgres refuse to run as root: as root they run as the
unprivileged user "nobody", who is given the directory.
"""

import argparse
import ctypes
import glob
import importlib.util
import os
import pwd
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

UNAVAILABLE = 77
USER = "lb"


def binaries():
    """The newest installed server's bin directory (Debian keeps them off PATH), or None."""
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"),
                   key=lambda p: int(p.split("/")[4]) if p.split("/")[4].isdigit() else 0)
    return os.path.dirname(found[-1]) if found else None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def die_with_parent():
    # PR_SET_PDEATHSIG: the server gets SIGTERM when this script is gone, however it went.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


def as_user(account):
    """preexec for a child that runs as account (when this process is root)."""
    def drop():
        if account is not None:
            os.setgroups([])
            os.setgid(account.pw_gid)
            os.setuid(account.pw_uid)
        die_with_parent()
    return drop


def ready(bindir, port, postgres, deadline):
    """True once the server accepts sessions (it takes connections earlier, to refuse them while it
    starts up)."""
    while time.time() < deadline and postgres.poll() is None:
        probe = subprocess.run([os.path.join(bindir, "pg_isready"), "-q", "-h", "127.0.0.1", "-p", str(port),
                                "-U", USER, "-d", "postgres", "-t", "1"])
        if probe.returncode == 0:
            return True
        time.sleep(0.05)
    return False


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--max-connections", type=int, default=200)
    args = parser.parse_args()

    die_with_parent()
    bindir = binaries()
    if not bindir:
        print("POSTGRES: unavailable: no /usr/lib/postgresql/*/bin/initdb (apt-get install postgresql)", flush=True)
        return UNAVAILABLE
    if importlib.util.find_spec("psycopg2") is None:
        # The server's PostgreSQL store needs it: without it there is nothing to serve.
        print("POSTGRES: unavailable: no psycopg2 for %s (apt-get install python3-psycopg2)" % sys.executable,
              flush=True)
        return UNAVAILABLE
    account = pwd.getpwnam("nobody") if os.getuid() == 0 else None
    root = tempfile.mkdtemp(prefix="lb-pg-")
    postgres = None
    stopping = []

    def stop(*_):
        stopping.append(True)
        if postgres and postgres.poll() is None:
            postgres.send_signal(signal.SIGINT)  # fast shutdown: open sessions end, the data stays consistent

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    signal.signal(signal.SIGHUP, stop)
    try:
        os.chmod(root, 0o700)
        if account:
            os.chown(root, account.pw_uid, account.pw_gid)
        data = os.path.join(root, "data")
        log = open(os.path.join(root, "postgres.log"), "ab")
        made = subprocess.run([os.path.join(bindir, "initdb"), "-D", data, "-U", USER, "--auth=trust",
                               "--encoding=UTF8", "--locale=C", "--no-sync"],
                              stdout=log, stderr=log, preexec_fn=as_user(account), cwd=root)
        if made.returncode != 0:
            log.close()
            sys.stderr.write(open(os.path.join(root, "postgres.log"), errors="replace").read()[-2000:])
            print("POSTGRES: unavailable: initdb failed", flush=True)
            return 1
        for attempt in range(3):
            port = free_port()
            postgres = subprocess.Popen(
                [os.path.join(bindir, "postgres"), "-D", data, "-c", "listen_addresses=127.0.0.1", "-c",
                 "port=%d" % port, "-c", "unix_socket_directories=", "-c",
                 "max_connections=%d" % args.max_connections],
                stdout=log, stderr=log, preexec_fn=as_user(account), cwd=root)
            if ready(bindir, port, postgres, time.time() + 30):
                break
            postgres.kill()
            postgres.wait()
            postgres = None
        if postgres is None:
            log.close()  # its directory goes: the log's end to stderr
            sys.stderr.write(open(os.path.join(root, "postgres.log"), errors="replace").read()[-2000:])
            print("POSTGRES: unavailable: postgres did not start", flush=True)
            return 1
        print("POSTGRES: postgresql://%s@127.0.0.1:%d/postgres" % (USER, port), flush=True)
        while not stopping and postgres.poll() is None:
            time.sleep(0.2)
        stop()
        try:
            postgres.wait(timeout=30)
        except subprocess.TimeoutExpired:
            postgres.kill()
            postgres.wait()
        return 0
    finally:
        if postgres and postgres.poll() is None:
            postgres.kill()
            postgres.wait()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
