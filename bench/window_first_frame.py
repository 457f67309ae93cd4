#!/usr/bin/python3
"""The windowed game's start-up: N launches under a fresh Xvfb, each to its first frame, and the
time from the process's start to it as the game logs it ("window: first frame N ms after the
start") and as seen from outside (from spawning the process to that line on its console).
Prints min / median / max of both.

Usage: bench/window_first_frame.py [--runs N] [--exe PATH] [-- extra game flags]
       (default: 20 runs of build/release/desktop/wallhoppers; Debian's xvfb)
"""
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

LINE = re.compile(r"window: first frame ([0-9.]+) ms after the start")


def start_xvfb():
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            sys.exit("window_first_frame: Xvfb did not start")
        number += chunk
    os.close(read)
    return server, ":" + number.decode().strip()


def launch(exe, display, extra):
    with tempfile.TemporaryDirectory() as data:
        env = dict(os.environ, DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)
        spawned = time.monotonic()
        game = subprocess.Popen([exe, "--frames", "2", "--verbose", "--data-dir", data] + extra, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        inside = outside = None
        for line in game.stderr:
            match = LINE.search(line)
            if match and inside is None:
                outside = (time.monotonic() - spawned) * 1000
                inside = float(match.group(1))
        game.wait()
        if inside is None:
            sys.exit("window_first_frame: no first-frame line (exit status %d)" % game.returncode)
        return inside, outside


def summary(name, values):
    return "%-34s min %6.1f  median %6.1f  max %6.1f ms" % (name, min(values), statistics.median(values), max(values))


def main(argv):
    runs, exe, extra = 20, "build/release/desktop/wallhoppers", []
    args = argv[1:]
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[:args.index("--")]
    while args:
        flag = args.pop(0)
        if flag == "--runs" and args:
            runs = int(args.pop(0))
        elif flag == "--exe" and args:
            exe = args.pop(0)
        else:
            sys.exit(__doc__)
    server, display = start_xvfb()
    try:
        launch(exe, display, extra)  # warms the page cache and the X server
        figures = [launch(exe, display, extra) for _ in range(runs)]
    finally:
        server.terminate()
        server.wait()
    print("%d launches of %s %s" % (runs, exe, " ".join(extra)))
    print(summary("first frame, as the game logs it", [f[0] for f in figures]))
    print(summary("first frame, from the spawn", [f[1] for f in figures]))


if __name__ == "__main__":
    main(sys.argv)
