#!/usr/bin/env python3
"""The browser build in headless Chromium: the title drawn in the page matches the native EGL
capture of the same step, taps on the title and in a round reach the game (mouse and touch), the
first gesture starts the page's sound, a best distance survives going to the background and a
reload, and a cached player is logged in through the page's fetch at the leaderboard server on
another origin, whose session cookie the later uploads carry. The dist folder (scripts/web --dist)
under a static server: precompressed copies, the favicon and the manifest's icons, a first visit
under 3.5 MB, and a second visit, with the server stopped, that plays a round from the service
worker's cache; a new release deployed to a host that lets browsers keep files, whose next visits
play it whole, never a mix with the old one; and a worker slower than the page's 3 s wait, which
still keeps the whole game for an offline visit. Prints the download size, the time to the first
frame and the frame rate.

  tests/web/web_test.py --build build/web --native build/dev/desktop/wallhoppers --dist build/web-dist
"""
import argparse
import base64
import gzip
import hashlib
import json
import os
import re
import secrets
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import png  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "web"))
import dist as web_dist  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SEED = 3
TITLE_STEP = 420  # the title with its menu settled in (splash and loading end near step 280)
WIDTH, HEIGHT = 600, 900
# The two renderers (Mesa's and SwiftShader's GL, the browser's compositor) round a little
# differently: measured, a mean of 0.05/255 and no pixel off by more than 16. A sound button in
# the other state is 0.8% of the pixels far off, a layout one pixel off 4% or more.
MEAN_TOLERANCE = 0.5    # mean difference per channel, of 255
FAR_LEVEL = 32          # a channel off by more than this is a pixel far off
FAR_TOLERANCE = 0.0005  # share of pixels far off


class Checks:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}", flush=True)
        if ok:
            self.passed += 1
        else:
            self.failed += 1
        return ok


def native_title(native, out):
    """The native build's EGL capture of the title at TITLE_STEP, with the sound on as in the page."""
    shot = os.path.join(out, "title-native.png")
    with tempfile.TemporaryDirectory(prefix="wh-web-native-") as data:
        subprocess.run([native, "--headless", "--resources", os.path.join(ROOT, "Resources"), "--seed",
                        str(SEED), "--frames", str(TITLE_STEP), "--window", f"{WIDTH}x{HEIGHT}", "--screenshot",
                        shot, "--data-dir", data], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120)
    return shot


def start_server(build):
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "web", "serve.py"), "--dir", build, "--port", "0",
                               "--accept-reports"],
                              stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    match = re.search(r"(http://127\.0\.0\.1:\d+/)\S*", line)
    if not match:
        server.kill()
        raise RuntimeError(f"the server printed no URL: {line!r}")
    return server, match.group(1) + "wallhoppers.html"


def start_leaderboard(folder, page_origin):
    """tools/leaderboard-server on its own port (another origin than the page's), allowing the page's."""
    key = os.path.join(folder, "session.key")
    with open(key, "w") as f:
        f.write(secrets.token_hex(32))
    server = subprocess.Popen(["/usr/bin/python3", os.path.join(ROOT, "tools", "leaderboard-server",
                                                                "leaderboard_server.py"),
                               "--port", "0", "--db", os.path.join(folder, "lb.sqlite"), "--session-key-file", key,
                               "--cors-origin", page_origin, "--test-endpoints"], stdout=subprocess.PIPE, text=True)
    match = re.search(r"(http://127\.0\.0\.1:\d+/services/)", server.stdout.readline())
    if not match:
        server.kill()
        raise RuntimeError("the leaderboard server printed no URL")
    return server, match.group(1)


def leaderboard_through_fetch(browser, url, checks):
    """A returning player's cache (tools/leaderboard-server/make_cache.py) put into the page's store,
    then a launch against the leaderboard server: the guest login, the queries and the uploads of the
    better local scores all go through the page's fetch, the uploads with the login's cookie."""
    page_origin = url.split("/wallhoppers.html", 1)[0]
    with tempfile.TemporaryDirectory(prefix="wh-web-lb-") as folder:
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "leaderboard-server", "make_cache.py"),
                        "--data-dir", folder, "--name", "Ann", "--score", "1=300", "--score", "3=1200",
                        "--endless", "3=700"], check=True, stdout=subprocess.DEVNULL, timeout=30)
        with open(os.path.join(folder, "sns_user_db"), "rb") as f:
            cache = base64.b64encode(f.read()).decode()
        seeded = browser.evaluate(
            "new Promise(function(done) { var b = atob('%s'); var bytes = new Uint8Array(b.length);"
            " for (var i = 0; i < b.length; ++i) bytes[i] = b.charCodeAt(i);"
            " FS.writeFile('/data/sns_user_db', bytes);"
            " FS.syncfs(false, function(e) { done(e ? String(e) : 'ok'); }); })" % cache)
        if not checks.check("the cached player is in the page's store", seeded == "ok", str(seeded)):
            return
        server, base = start_leaderboard(folder, page_origin)
        try:
            browser.navigate(f"{url}?seed={SEED}&leaderboard={urllib.parse.quote(base, safe='')}")
            deadline = time.time() + 40
            received = []
            while time.time() < deadline:
                with urllib.request.urlopen(base.replace("/services/", "/__requests"), timeout=10) as answer:
                    received = [r["action"] for r in json.loads(answer.read())]
                if received.count(4) >= 2 and received.count(23) >= 1:
                    break
                time.sleep(0.2)
            checks.check("the page logs the cached player in, queries and uploads over its fetch",
                         sorted(received) == [4, 4, 16, 23, 25, 31], f"actions received {received}")
            db = sqlite3.connect(os.path.join(folder, "lb.sqlite"))
            try:
                players = db.execute("SELECT uuid, username FROM players").fetchall()
                scores = db.execute("SELECT level, score FROM scores ORDER BY level").fetchall()
                endless = db.execute("SELECT level, score FROM endless").fetchall()
            finally:
                db.close()
            # An upload is stored only under the session of its player: the page sent the login's cookie.
            checks.check("the uploads carried the login's session cookie and were stored",
                         players == [(1, "Ann")] and scores == [(1, 300), (3, 1200)] and endless == [(3, 700)],
                         f"players {players}, scores {scores}, endless {endless}")
        finally:
            server.terminate()
            server.wait()


def served_only_the_page(base, checks):
    """The build folder is CMake's: its cache and the link to the system's headers stay unserved."""
    codes = []
    for name in ("CMakeCache.txt", "rapidjson-include/rapidjson/rapidjson.h", "CMakeFiles/", "../../README.md"):
        try:
            with urllib.request.urlopen(base + name, timeout=10) as answer:
                codes.append(f"{name} {answer.status}")
        except urllib.error.HTTPError as error:
            if error.code != 404:
                codes.append(f"{name} {error.code}")
    checks.check("the server serves the page's files and nothing else of the build folder", not codes,
                 "; ".join(codes))


def compare(browser_png, native_png):
    a, b = png.read(browser_png), png.read(native_png)
    if (a.width, a.height) != (b.width, b.height):
        return None, f"sizes differ: page {a.width}x{a.height}, native {b.width}x{b.height}"
    total = 0
    far = 0
    for y in range(a.height):
        ra, rb = a.row_rgb(y), b.row_rgb(y)
        for x in range(0, len(ra), 3):
            d = (abs(ra[x] - rb[x]), abs(ra[x + 1] - rb[x + 1]), abs(ra[x + 2] - rb[x + 2]))
            total += d[0] + d[1] + d[2]
            if max(d) > FAR_LEVEL:
                far += 1
    pixels = a.width * a.height
    return (total / (pixels * 3), far / pixels), ""


def analytics(browser, op):
    return browser.evaluate(f"Module.whEvents.filter(function(e) {{ return e.kind == 'analytics' && e.op == '{op}'; }})"
                            ".length")


def play_round(browser, checks):
    """Taps the title with the mouse, then hops with touches until the round ends. Left alone, the
    bird rides the shaft without dying, so a round that ends is one the touches played."""
    browser.wait_for("Module.whStats && Module.whStats.steps >= 360", 60, "the title")
    audio_before = browser.evaluate("(Module.whAudioContexts || []).map(function(c) { return c.state; }).join()")
    browser.mouse_tap(WIDTH / 2, HEIGHT * 0.75)
    started = browser.wait_for("Module.whEvents.some(function(e) { return e.op == 'startLevel'; })", 5,
                               "the round to start")
    checks.check("a mouse tap on the title starts a round", started and analytics(browser, "startLevel") == 1)
    audio_after = browser.wait_for(
        "(Module.whAudioContexts || []).length > 0 && "
        "(Module.whAudioContexts || []).every(function(c) { return c.state == 'running'; }) && 'running'", 5,
        "the sound to start")
    checks.check("the first gesture starts the page's sound", audio_after == "running",
                 f"audio contexts {audio_before or 'none'} -> {audio_after}")
    deadline = time.time() + 90
    taps = 0
    while time.time() < deadline and analytics(browser, "failLevel") == 0:
        browser.touch_tap(WIDTH / 2, HEIGHT / 2)
        taps += 1
        time.sleep(0.35)
    # The game-over screen, after the death's animation, records the distance.
    try:
        best = browser.wait_for("Module._wh_best_distance()", 10, "the game-over screen")
    except cdp.CdpError:
        best = 0
    checks.check("touches play the round to its end", analytics(browser, "failLevel") == 1, f"{taps} touches")
    checks.check("the round's end sets a best distance", best > 0, f"best {best} m")
    return best


def start_dist_server(dist, *options):
    """web/serve.py on a dist folder, as a plain static server (with serve.py's further options):
    the process, the folder's address (ending in /) and the list of (file, bytes) it sends, filled
    as it sends them."""
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "web", "serve.py"), "--dir", dist, "--port", "0",
                               "--dist", "--log-sizes", *options], stdout=subprocess.PIPE, text=True)
    match = re.search(r"(http://127\.0\.0\.1:\d+/)", server.stdout.readline())
    if not match:
        server.kill()
        raise RuntimeError("the dist server printed no URL")
    sent = []

    def read_sent():
        for line in server.stdout:
            parts = line.split()
            if len(parts) == 5 and parts[:2] == ["web:", "sent"] and parts[4].isdigit():
                sent.append((parts[2], int(parts[4])))

    threading.Thread(target=read_sent, daemon=True).start()
    return server, match.group(1), sent


def dist_files(dist):
    return sorted(name for name in os.listdir(dist) if not name.endswith((".gz", ".br")))


def precompressed(dist, base, checks):
    """Each file has its gzip and brotli copies, and a server that sends them gives the same bytes."""
    wrong = []
    for name in dist_files(dist):
        if not (os.path.isfile(os.path.join(dist, name + ".gz")) and os.path.isfile(os.path.join(dist, name + ".br"))):
            wrong.append(f"{name}: no .gz or .br beside it")
            continue
        request = urllib.request.Request(base + name, headers={"Accept-Encoding": "gzip"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            body = answer.read()
            if answer.headers.get("Content-Encoding") == "gzip":
                body = gzip.decompress(body)
        with open(os.path.join(dist, name), "rb") as f:
            if body != f.read():
                wrong.append(f"{name}: the gzip copy differs")
    checks.check("every file of the dist folder has its gzip and brotli copies", not wrong, "; ".join(wrong[:3]))


def page_icons(browser, checks):
    """The favicon, and the manifest's icons at the sizes it declares."""
    favicon = browser.evaluate("fetch('favicon.ico').then(function(r) { return r.status; })")
    checks.check("the page has a favicon", favicon == 200, f"status {favicon}")
    icons = browser.evaluate(
        "fetch('manifest.webmanifest').then(function(r) { return r.json(); }).then(function(m) {"
        "  return Promise.all(m.icons.map(function(i) {"
        "    return fetch(i.src).then(function(r) { return r.blob(); }).then(createImageBitmap)"
        "      .then(function(b) { return i.sizes + '=' + b.width + 'x' + b.height; });"
        "  })); }).then(function(l) { return l.join(' '); })")
    sizes = dict(pair.split("=") for pair in (icons or "").split())
    checks.check("the web app manifest's icons load at their sizes",
                 {"192x192", "512x512"} <= set(sizes) and all(k == v for k, v in sizes.items()), icons or "none")


# What a visit needs: the page (under the folder's own address too), its script, its WebAssembly
# and the packed assets.
NEEDED = ["", "index.html", "wallhoppers.js", "wallhoppers.wasm", "wallhoppers.data"]


def cached_expression(base):
    """JavaScript: once a worker controls the page and its caches hold every NEEDED file, their
    names; else false."""
    return ("navigator.serviceWorker.controller && caches.keys().then(function(keys) {"
            "  return Promise.all(keys.map(function(k) { return caches.open(k).then(function(c) { return c.keys(); }); }));"
            "}).then(function(lists) { return [].concat.apply([], lists).map(function(r) {"
            f"  return r.url.slice({len(base)}); }}); }}).then(function(names) {{"
            f"  return {NEEDED!r}.every(function(n) {{ return names.indexOf(n) >= 0; }}) && names.sort().join(' '); }})")


def next_release(dist, folder):
    """A copy of the dist folder as the next release would write it: its script changed (it sets
    whDistVersion = 2), the worker's version and the compressed copies made anew. Returns the
    worker's version."""
    shutil.copytree(dist, folder)
    with open(os.path.join(folder, "wallhoppers.js"), "a") as f:
        f.write("\nvar whDistVersion = 2;\n")
    web_dist.service_worker(folder, [name for name in dist_files(folder) if name != "sw.js"])
    for name in ("wallhoppers.js", "sw.js"):
        web_dist.precompress(os.path.join(folder, name))
    with open(os.path.join(folder, "sw.js")) as f:
        return re.search(r'const VERSION = "(\w+)"', f.read()).group(1)


def game_drawn(browser, what):
    browser.wait_for("Module.whStats && Module.whStats.drawn > 10", 60, what)


def update_visits(dist, checks):
    """A new release replaces the folder on a host that lets browsers keep each file for an hour
    (Cache-Control: max-age, as many do). The visit after it plays from the cache while the new
    worker installs; the visit after that plays the new release, and what its worker keeps is the
    new release's files, none left from the browser's own cache of the old ones."""
    with tempfile.TemporaryDirectory(prefix="wh-web-update-") as folder:
        old, new, current = (os.path.join(folder, name) for name in ("1", "2", "current"))
        shutil.copytree(dist, old)
        version = next_release(dist, new)
        os.symlink(old, current)
        server, base, _sent = start_dist_server(current, "--max-age", "3600")
        browser = None
        try:
            browser = cdp.Browser(WIDTH, HEIGHT)
            browser.navigate(f"{base}?seed={SEED}")
            game_drawn(browser, "the first release")
            browser.wait_for(cached_expression(base), 60, "the first release in the cache")
            os.symlink(new, current + ".next")
            os.replace(current + ".next", current)
            browser.navigate(f"{base}?seed={SEED}")
            game_drawn(browser, "the visit after the new release")
            browser.wait_for(f"caches.keys().then(function(k) {{ return k.join() == 'wallhoppers-{version}'; }})",
                             60, "the new release's worker to take over")
            browser.navigate(f"{base}?seed={SEED}")
            game_drawn(browser, "the visit after next")
            runs = browser.evaluate("typeof whDistVersion == 'undefined' ? 1 : whDistVersion")
            checks.check("the visit after next plays the new release", runs == 2, f"its script is release {runs}")
            browser.wait_for(cached_expression(base), 60, "the new release in the cache")
            digests = browser.evaluate(
                f"caches.open('wallhoppers-{version}').then(function(cache) {{"
                f"  return Promise.all({NEEDED!r}.map(function(name) {{"
                "    return cache.match(name || './').then(function(r) { return r.arrayBuffer(); })"
                "      .then(function(b) { return crypto.subtle.digest('SHA-256', b); })"
                "      .then(function(d) { return Array.from(new Uint8Array(d)).map(function(x) {"
                "        return ('0' + x.toString(16)).slice(-2); }).join(''); });"
                "  })); })")
            stale = []
            for name, digest in zip(NEEDED, digests or []):
                with open(os.path.join(new, name or "index.html"), "rb") as f:
                    if hashlib.sha256(f.read()).hexdigest() != digest:
                        stale.append(name or "./")
            checks.check("the new release's cache holds its own files", digests and not stale,
                         "stale: " + " ".join(stale) if stale else "")
            errors = browser.uncaught_errors()
            checks.check("no uncaught errors across the release", not errors, "; ".join(sorted(set(errors))[:3]))
        except (cdp.CdpError, subprocess.SubprocessError, RuntimeError, OSError) as error:
            checks.check("the visits across a new release", False, str(error))
        finally:
            if browser:
                browser.quit()
            server.terminate()
            server.wait()


def slow_worker_offline(dist, checks):
    """A worker slower to take over than the page waits for it (3 s): the game starts on the
    network, and the worker, once it is in control, still keeps all of it for the next visit,
    which plays offline."""
    server, base, _sent = start_dist_server(dist, "--worker-delay", "5")
    browser = None
    try:
        browser = cdp.Browser(WIDTH, HEIGHT)
        browser.navigate(f"{base}?seed={SEED}")
        game_drawn(browser, "the game without its worker")
        started = browser.evaluate("Module.whOffline")
        checks.check("a slow worker does not hold the game back", started == "timeout", f"started: {started}")
        cached = browser.wait_for(cached_expression(base), 60, "the late worker to keep the game")
        checks.check("the late worker keeps the game", bool(cached), cached or "")
        server.terminate()
        server.wait()
        browser.navigate(f"{base}?seed={SEED}")
        game_drawn(browser, "the game offline after a slow worker")
        checks.check("the second visit after a slow worker plays offline", True)
    except (cdp.CdpError, subprocess.SubprocessError, RuntimeError, OSError) as error:
        checks.check("the second visit after a slow worker plays offline", False, str(error))
    finally:
        if browser:
            browser.quit()
        server.terminate()
        server.wait()


def offline_second_visit(dist, checks):
    """The first visit plays online and leaves the game in the service worker's cache; with the
    server stopped, the second visit loads from it and plays a round."""
    if not os.path.isfile(os.path.join(dist, "index.html")):
        checks.check("the dist folder", False, f"no {dist}/index.html (scripts/web --dist {dist})")
        return
    server, base, sent = start_dist_server(dist)
    browser = None
    try:
        precompressed(dist, base, checks)
        time.sleep(0.2)  # the server's lines of those requests arrive before the count starts
        del sent[:]
        browser = cdp.Browser(WIDTH, HEIGHT)
        browser.navigate(f"{base}?seed={SEED}&events=1")
        browser.wait_for("Module.whStats && Module.whStats.drawn > 10", 60, "the game from the dist folder")
        first_draw_ms = browser.evaluate("Module.whStats.firstDrawMs")
        cached = browser.wait_for(cached_expression(base), 60, "the service worker to cache the game")
        checks.check("the service worker caches the game on the first visit", bool(cached), cached or "")
        # Counted at the server: what the worker fetched for the page does not show in the page's
        # own resource timings.
        downloaded = sum(size for _name, size in sent)
        twice = sorted({name for name, _ in sent if [n for n, _ in sent].count(name) > 1})
        checks.check("the first visit downloads under 3.5 MB as served (brotli)", downloaded < 3.5e6,
                     f"{downloaded / 1e6:.2f} MB in {len(sent)} files, first frame at {first_draw_ms / 1000:.2f} s")
        checks.check("the first visit downloads the game's large files once",
                     not set(twice) & {"/wallhoppers.js", "/wallhoppers.wasm", "/wallhoppers.data"}, " ".join(twice))
        page_icons(browser, checks)
        server.terminate()
        server.wait()
        try:
            urllib.request.urlopen(base, timeout=5)
            gone = False
        except (urllib.error.URLError, OSError):
            gone = True
        checks.check("the server is stopped", gone)
        browser.navigate(f"{base}?seed={SEED}&events=1")
        browser.wait_for("Module.whStats && Module.whStats.drawn > 10", 60, "the game offline")
        print("web: the second visit, offline", flush=True)
        best = play_round(browser, checks)
        checks.check("a round plays offline on the second visit", best > 0, f"best {best} m")
        errors = browser.uncaught_errors()
        checks.check("no uncaught errors in the offline page", not errors, "; ".join(sorted(set(errors))[:3]))
        print(f"web: dist folder downloaded {downloaded / 1e6:.2f} MB (brotli, as served), first frame at "
              f"{first_draw_ms / 1000:.2f} s", flush=True)
    except (cdp.CdpError, subprocess.SubprocessError, RuntimeError, OSError) as error:
        checks.check("the offline session", False, str(error))
        if browser:
            for line in browser.console_lines()[-20:]:
                print("  page:", line)
    finally:
        if browser:
            browser.quit()
        server.terminate()
        server.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--native", default=os.path.join(ROOT, "build", "dev", "desktop", "wallhoppers"))
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "web-test"))
    parser.add_argument("--dist", default=os.path.join(ROOT, "build", "web-dist"))
    parser.add_argument("--dist-only", action="store_true", help="only the dist folder's checks")
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    checks = Checks()
    if args.dist_only:
        return dist_checks(args.dist, checks)

    native = native_title(args.native, args.out)
    server, url = start_server(args.build)
    browser = None
    try:
        served_only_the_page(url.rsplit("/", 1)[0] + "/", checks)
        browser = cdp.Browser(WIDTH, HEIGHT)
        # 1. The title, held at the same step as the native capture.
        browser.navigate(f"{url}?seed={SEED}&hold={TITLE_STEP}")
        browser.wait_for(f"Module.whStats && Module.whStats.steps >= {TITLE_STEP} && "
                         f"Module.whStats.drawn > {TITLE_STEP} + 2", 90, "the held title")
        first_draw_ms = browser.evaluate("Module.whStats.firstDrawMs")
        downloaded = browser.evaluate(
            "performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))"
            ".reduce(function(sum, e) { return sum + (e.transferSize || 0); }, 0)")
        shot = os.path.join(args.out, "title-browser.png")
        with open(shot, "wb") as f:
            f.write(browser.screenshot())
        figures, problem = compare(shot, native)
        if figures:
            checks.check("the page's title matches the native capture", figures[0] <= MEAN_TOLERANCE and
                         figures[1] <= FAR_TOLERANCE,
                         f"mean difference {figures[0]:.2f}/255, {100 * figures[1]:.2f}% of pixels far off")
        else:
            checks.check("the page's title matches the native capture", False, problem)

        # 2. A round from an empty store: a tap on the title, touches in the round.
        browser.navigate(f"{url}?seed={SEED}&events=1&report=1")
        browser.wait_for("Module.whStats && Module.whStats.drawn > 10", 60, "the game to start")
        t0 = browser.evaluate("[performance.now(), Module.whStats.drawn, Module.whStats.steps]")
        time.sleep(3)
        t1 = browser.evaluate("[performance.now(), Module.whStats.drawn, Module.whStats.steps]")
        fps = (t1[1] - t0[1]) * 1000 / (t1[0] - t0[0])
        sps = (t1[2] - t0[2]) * 1000 / (t1[0] - t0[0])
        best = play_round(browser, checks)
        # The device report of that launch went through the page's fetch to the test's server.
        reports = [line for line in browser.console_lines() if line.startswith("ZunoHelper: device report")]
        checks.check("the device report is sent over the page's fetch and answered",
                     "ZunoHelper: device report request finished (code 200)" in reports, "; ".join(reports))

        # 3. Hidden (the player switches away), then reloaded: the best distance is kept.
        synced = browser.evaluate("Module.whStore.synced")
        browser.evaluate("Object.defineProperty(document, 'hidden', {value: true, configurable: true});"
                         "Object.defineProperty(document, 'visibilityState', {value: 'hidden', configurable: true});"
                         "document.dispatchEvent(new Event('visibilitychange')); true")
        browser.wait_for(f"Module.whStore.synced > {synced} && !Module.whStore.busy", 20,
                         "the store to reach the browser's storage")
        browser.reload()
        browser.wait_for("Module.whStats && Module.whStats.drawn > 1", 60, "the reloaded game")
        kept = browser.evaluate("Module._wh_best_distance()")
        checks.check("a reload keeps the best distance", best > 0 and kept == best, f"before {best} m, after {kept} m")

        # 4. The leaderboard on another origin, through the page's fetch.
        leaderboard_through_fetch(browser, url, checks)
        errors = browser.uncaught_errors()
        checks.check("no uncaught errors in the page", not errors, "; ".join(sorted(set(errors))[:3]))
        problems = [line for line in browser.console_lines() if line.startswith(("STORE:", "WINDOW:", "GL:"))]
        checks.check("no store or display errors in the page's log", not problems, "; ".join(problems[:3]))
        print(f"web: downloaded {downloaded / 1e6:.2f} MB (compressed, as served), first frame at "
              f"{first_draw_ms / 1000:.2f} s, title at {(first_draw_ms / 1000) + 280 / 60:.2f} s "
              f"(after the 4.7 s of splash and loading), {fps:.1f} frames/s and {sps:.1f} steps/s in headless "
              f"Chromium", flush=True)
    except (cdp.CdpError, subprocess.SubprocessError, RuntimeError, OSError) as error:
        checks.check("the browser session", False, str(error))
        if browser:
            for line in browser.console_lines()[-20:]:
                print("  page:", line)
    finally:
        if browser:
            browser.quit()
        server.terminate()
        server.wait()
    return dist_checks(args.dist, checks)


def dist_checks(dist, checks):
    offline_second_visit(dist, checks)
    if os.path.isfile(os.path.join(dist, "index.html")):
        update_visits(dist, checks)
        slow_worker_offline(dist, checks)
    print(f"web: {checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
