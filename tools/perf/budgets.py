#!/usr/bin/env python3
"""Measures the performance budgets of docs/PERFORMANCE.md on a release build and prints them as a
Markdown table: the bot round benchmark (steps per second and allocations per step at the start,
from 10,000 and from 25,000 points; step CPU time p50 and p99 over 10,000 steps), instructions per
step under callgrind, start-up to the first frame and peak memory of a 20,000-step bot round.

Usage: tools/perf/budgets.py [--build build/release] [--no-callgrind]
"""
import argparse
import json
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def bench(build):
    out = subprocess.run([os.path.join(build, "bench", "bot_round_bench"), "--benchmark_format=json"],
                         capture_output=True, text=True, check=True).stdout
    return {b["name"].split("/")[0]: b for b in json.loads(out)["benchmarks"]}


def callgrind(build):
    work = tempfile.mkdtemp(prefix="wh-callgrind-")
    try:
        out_file = os.path.join(work, "callgrind.out")
        subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file,
                        "--toggle-collect=runner::BotSession::advance*", os.path.join(build, "bench", "bot_round_bench"),
                        "--benchmark_filter=BM_StepTimePercentiles", "--benchmark_format=json",
                        "--benchmark_out=" + os.path.join(work, "b.json")], capture_output=True, check=True)
        text = open(out_file).read()
        total = int(re.search(r"^(?:summary|totals): (\d+)", text, re.M).group(1))
        advances = json.load(open(os.path.join(work, "b.json")))["benchmarks"][0]["advances"]
        return total / advances
    finally:
        shutil.rmtree(work, ignore_errors=True)


def game(build, args, data):
    return [os.path.join(build, "desktop", "wallhoppers"), "--headless", "--data-dir", data] + args


def startup(build):
    data = tempfile.mkdtemp(prefix="wh-start-")
    try:
        times = []
        for _ in range(21):
            start = time.perf_counter()
            subprocess.run(game(build, ["--frames", "1"], data), capture_output=True, check=True)
            times.append(time.perf_counter() - start)
        return statistics.median(times) * 1000
    finally:
        shutil.rmtree(data, ignore_errors=True)


def peak_memory(build):
    """Peak memory of a process whose bot plays 20,000 steps of the bot round (the shaft growing all
    the way), in a process of its own so nothing else counts towards the peak."""
    out = subprocess.run([os.path.join(build, "bench", "bot_round_bench"), "--benchmark_format=json",
                          "--benchmark_filter=BM_PeakMemory20000Steps"], capture_output=True, text=True,
                         check=True).stdout
    b = json.loads(out)["benchmarks"][0]
    if b.get("error_occurred"):
        raise SystemExit("peak memory: " + b.get("error_message", "the benchmark failed"))
    return b["peak_mb"], b["height"]


def game_process_peak(build):
    """Peak memory of the headless game process over 20,000 steps with a tap every 15: its round is
    lost within the first thousand steps, so this is the whole game's footprint (title pages, sound,
    the stores), not a long round's; peak_memory() above is that."""
    data = tempfile.mkdtemp(prefix="wh-peak-")
    try:
        taps = []
        for step in range(300, 20000, 15):
            taps += ["--tap", str(step)]
        subprocess.run(game(build, ["--frames", "20000", "--seed", "1"] + taps, data), capture_output=True,
                       check=True)
        return resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss / 1024.0
    finally:
        shutil.rmtree(data, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--no-callgrind", action="store_true")
    args = parser.parse_args()
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    # First: RUSAGE_CHILDREN keeps the largest child seen so far.
    game_peak = game_process_peak(args.build)
    peak, height = peak_memory(args.build)
    b = bench(args.build)
    rows = []
    for name, label in [("BM_BotRoundAtTheStart", "at the start"), ("BM_BotRoundFrom10000", "from 10,000 points"),
                        ("BM_BotRoundFrom25000", "from 25,000 points")]:
        rows.append(("headless steps/s, bot round %s" % label, "%.0f k" % (b[name]["steps/s"] / 1000)))
        rows.append(("allocations per step, %s" % label, "%.2f" % b[name]["allocs/step"]))
    p = b["BM_StepTimePercentiles"]
    rows.append(("step CPU time p50 / p99 / max over 10,000 steps", "%.1f / %.1f / %.1f us" % (
        p["p50_us"], p["p99_us"], p["max_us"])))
    if not args.no_callgrind:
        rows.append(("instructions per step (callgrind, 10,000 steps)", "%.0f k" % (callgrind(args.build) / 1000)))
    rows.append(("start-up to the first frame, headless (median of 21, process start to exit)",
                 "%.1f ms" % startup(args.build)))
    rows.append(("peak memory of a 20,000-step bot round (to %.0f points)" % height, "%.1f MB" % peak))
    rows.append(("peak memory of the headless game over 20,000 steps (round lost early)", "%.1f MB" % game_peak))
    print("| figure | measured |\n|---|---|")
    for label, value in rows:
        print("| %s | %s |" % (label, value))


if __name__ == "__main__":
    sys.exit(main())
