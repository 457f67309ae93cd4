#!/usr/bin/python3
"""Load test of a leaderboard server: many players log in as guests, then upload scores.

Each client process keeps one HTTP/1.1 connection per simulated player session and speaks the game's
protocol exactly (form POSTs, the session cookie of the login). Two phases, each for a fixed time:
guest logins (action 31, every one a new player), then score uploads (action 4) by the players of
the first phase. Prints requests per second and latency percentiles for each.

With several --url (server processes sharing one database and session key), client c logs in at
URL c mod n and uploads through the next one, as a load balancer with no affinity would send them:
every upload is checked by a process that did not issue its session.

    /usr/bin/python3 tools/leaderboard-server/loadtest.py --url http://127.0.0.1:8765/services/ \
        --clients 8 --seconds 10
"""

import argparse
import http.client
import json
import multiprocessing
import random
import time
import urllib.parse

PTCODE = "20170923QHTW"


def post(conn, path, body, cookie=None):
    headers = {"Content-Type": "application/x-www-form-urlencoded"}
    if cookie:
        headers["Cookie"] = cookie
    conn.request("POST", path, body=body, headers=headers)
    answer = conn.getresponse()
    data = answer.read()
    set_cookie = answer.getheader("Set-Cookie")
    return json.loads(data), (set_cookie.split(";", 1)[0] if set_cookie else cookie)


def guest_body(name):
    return urllib.parse.urlencode({"ptcode": PTCODE, "imei": "", "phoneType": 2, "lcode": 1000,
                                   "username": name, "uuid": 0, "img": random.randrange(12)})


def worker(args):
    urls, phase, seconds, players, seed = args
    url = urls[(seed + (phase == "upload")) % len(urls)]
    parts = urllib.parse.urlsplit(url)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=30)
    base = parts.path
    rng = random.Random(seed)
    latencies, errors, made = [], 0, []
    end = time.perf_counter() + seconds
    i = 0
    while time.perf_counter() < end:
        start = time.perf_counter()
        if phase == "login":
            answer, cookie = post(conn, base + "logintest29.action", guest_body("player-%d-%d" % (seed, i)))
            if answer.get("errcode") == 0:
                made.append((answer["status"]["uuid"], cookie))
            else:
                errors += 1
        else:
            uuid, cookie = players[i % len(players)]
            body = urllib.parse.urlencode({"score": rng.randrange(1, 100000), "level": rng.randrange(1, 251),
                                           "ptcode": PTCODE, "uuid": uuid})
            answer, _ = post(conn, base + "uploadscore28.action", body, cookie)
            if answer.get("errcode") != 0:
                errors += 1
        latencies.append(time.perf_counter() - start)
        i += 1
    conn.close()
    return latencies, errors, made


def run_phase(pool, urls, phase, clients, seconds, players_by_client):
    started = time.perf_counter()
    results = pool.map(worker, [(urls, phase, seconds, players_by_client[c], c) for c in range(clients)])
    elapsed = time.perf_counter() - started
    latencies = sorted(l for r in results for l in r[0])
    errors = sum(r[1] for r in results)
    made = [r[2] for r in results]
    count = len(latencies)

    def pct(p):
        return latencies[min(count - 1, int(p * count))] * 1000 if count else 0.0

    print("%-7s %7d requests in %5.2f s: %7.0f per second, %d errors; latency p50 %.1f ms, p99 %.1f ms"
          % (phase, count, elapsed, count / elapsed, errors, pct(0.50), pct(0.99)), flush=True)
    return made


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--url", required=True, action="append",
                        help="a server's base URL, ending with /services/ (repeatable: one per process)")
    parser.add_argument("--clients", type=int, default=8, help="client processes, one connection each")
    parser.add_argument("--seconds", type=float, default=10.0, help="length of each phase")
    args = parser.parse_args()
    with multiprocessing.Pool(args.clients) as pool:
        players = run_phase(pool, args.url, "login", args.clients, args.seconds, [[]] * args.clients)
        run_phase(pool, args.url, "upload", args.clients, args.seconds, players)


if __name__ == "__main__":
    main()
