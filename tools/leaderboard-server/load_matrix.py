#!/usr/bin/python3
"""The load test (loadtest.py) against the server on SQLite and on PostgreSQL with 1, 2 and 4
processes, each configuration on a fresh database, several times, with the same clients. Starts
its own PostgreSQL cluster (pg_cluster.py) and servers on free ports; prints one line per run and
a Markdown table of the medians.

    /usr/bin/python3 tools/leaderboard-server/load_matrix.py --clients 8 --seconds 6 --repeat 3
"""

import argparse
import os
import re
import secrets
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON = "/usr/bin/python3"
LINE = re.compile(r"^(login|upload)\s+(\d+) requests in\s+([\d.]+) s:\s+(\d+) per second, (\d+) errors; "
                  r"latency p50 ([\d.]+) ms, p99 ([\d.]+) ms")


def start(argv, marker):
    process = subprocess.Popen(argv, stdout=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if marker not in line:
        process.kill()
        raise RuntimeError("%s printed %r" % (os.path.basename(argv[1]), line))
    return process, line.split(marker, 1)[1].strip()


def stop(process):
    process.terminate()
    process.wait()


def one_run(db, processes, key_file, args):
    servers = []
    try:
        for _ in range(processes):
            servers.append(start([PYTHON, os.path.join(HERE, "leaderboard_server.py"), "--port", "0", "--db", db,
                                  "--session-key-file", key_file], "listening on "))
        urls = sum((["--url", url] for _, url in servers), [])
        with open("/proc/loadavg") as f:
            load = float(f.read().split()[0])
        out = subprocess.run([PYTHON, os.path.join(HERE, "loadtest.py"), "--clients", str(args.clients),
                              "--seconds", str(args.seconds)] + urls, capture_output=True, text=True, check=True)
        figures = {}
        for line in out.stdout.splitlines():
            match = LINE.match(line)
            if match:
                figures[match.group(1)] = (int(match.group(4)), int(match.group(5)), float(match.group(6)),
                                           float(match.group(7)))
        return load, figures
    finally:
        for process, _ in servers:
            stop(process)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--clients", type=int, default=8)
    parser.add_argument("--seconds", type=float, default=6.0)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    configs = [("SQLite", 1)] + [("PostgreSQL", n) for n in (1, 2, 4)]
    results = {config: [] for config in configs}
    work = tempfile.mkdtemp(prefix="lb-load-")
    cluster = admin = None
    try:  # the directory (with its session key) goes however the runs end, PostgreSQL missing too
        key_file = os.path.join(work, "session.key")
        with open(key_file, "w") as f:
            f.write(secrets.token_hex(32))
        cluster, dsn = start([PYTHON, os.path.join(HERE, "pg_cluster.py")], "POSTGRES: ")
        if not dsn.startswith("postgresql://"):
            sys.exit("no PostgreSQL: " + dsn)
        import psycopg2

        admin = psycopg2.connect(dsn)
        admin.autocommit = True
        run = 0
        for _ in range(args.repeat):
            for store, processes in configs:  # interleaved, so a change of the machine's load hits all
                run += 1
                if store == "SQLite":
                    db = os.path.join(work, "run%d.sqlite" % run)
                else:
                    with admin.cursor() as cursor:
                        cursor.execute("CREATE DATABASE run%d" % run)
                    db = dsn.rsplit("/", 1)[0] + "/run%d" % run
                load, figures = one_run(db, processes, key_file, args)
                results[(store, processes)].append((load, figures))
                print("%-10s x%d  load %5.1f  " % (store, processes, load) + "  ".join(
                    "%s %d/s (%d errors) p50 %.1f p99 %.1f ms" % ((phase,) + figures[phase])
                    for phase in ("login", "upload") if phase in figures), flush=True)
    finally:
        if admin is not None:
            admin.close()
        if cluster is not None:
            stop(cluster)
        shutil.rmtree(work, ignore_errors=True)

    print("\n| store | processes | logins/s | login p50 / p99 ms | uploads/s | upload p50 / p99 ms | errors "
          "| load average |")
    print("|---|---|---|---|---|---|---|---|")
    for (store, processes), runs in results.items():
        def median(phase, i):
            return statistics.median(r[1][phase][i] for r in runs)

        def spread(phase):
            values = [r[1][phase][0] for r in runs]
            return "%d (%d to %d)" % (median(phase, 0), min(values), max(values))

        errors = sum(r[1][p][1] for r in runs for p in ("login", "upload"))
        loads = [r[0] for r in runs]
        print("| %s | %d | %s | %.1f / %.1f | %s | %.1f / %.1f | %d | %.1f to %.1f |" % (
            store, processes, spread("login"), median("login", 2), median("login", 3), spread("upload"),
            median("upload", 2), median("upload", 3), errors, min(loads), max(loads)))


if __name__ == "__main__":
    main()
