#!/usr/bin/env python3
"""The browser build in headless Chromium: the title drawn in the page matches the native EGL
capture of the same step, taps on the title and in a round reach the game (mouse and touch), the
first gesture starts the page's sound, and a best distance survives going to the background and a
reload. Prints the download size, the time to the first frame and the frame rate.

  tests/web/web_test.py --build build/web --native build/dev/desktop/wallhoppers
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402
import png  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SEED = 3
TITLE_STEP = 420  # the title with its menu settled in (splash and loading end near step 280)
WIDTH, HEIGHT = 600, 900
# The two renderers (Mesa's and SwiftShader's GL, the browser's compositor) may round differently.
MEAN_TOLERANCE = 2.0    # mean difference per channel, of 255
FAR_TOLERANCE = 0.01    # share of pixels with a channel off by more than 48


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
    """The native build's EGL capture of the title at TITLE_STEP."""
    shot = os.path.join(out, "title-native.png")
    data = tempfile.mkdtemp(prefix="wh-web-native-")
    subprocess.run([native, "--headless", "--resources", os.path.join(ROOT, "Resources"), "--mute", "--seed",
                    str(SEED), "--frames", str(TITLE_STEP), "--window", f"{WIDTH}x{HEIGHT}", "--screenshot", shot,
                    "--data-dir", data], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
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
            if max(d) > 48:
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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "web"))
    parser.add_argument("--native", default=os.path.join(ROOT, "build", "dev", "desktop", "wallhoppers"))
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "web-test"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    checks = Checks()

    native = native_title(args.native, args.out)
    server, url = start_server(args.build)
    browser = None
    try:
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
    print(f"web: {checks.passed} passed, {checks.failed} failed")
    return 0 if checks.failed == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
