#!/usr/bin/python3
"""Turns the bot's CSV (wallhoppers --bot) into a picture: the distance reached per seed in each
mode, each round marked with what ended it. The difficulty curve people look at rather than read.

Usage: tools/bot/plot.py BOT.csv OUT.png   (Debian's /usr/bin/python3 with python3-matplotlib)
   or: tools/bot/plot.py --run BUILD_DIR SEEDS OUT.png   (runs the bot first; the CSV is written
       beside OUT.png)
"""
import csv
import os
import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

MODES = ["classic", "advance", "exploration"]
CAUSES = {
    "chaser": ("#d62728", "v"),
    "spike": ("#7f7f7f", "^"),
    "vine": ("#2ca02c", "s"),
    "bee": ("#ff7f0e", "o"),
    "fall": ("#1f77b4", "D"),
    "time": ("#9467bd", "*"),
    "not started": ("#000000", "X"),
}


def read_rounds(path):
    with open(path, newline="") as f:
        return [dict(row, seed=int(row["seed"]), metres=int(row["metres"])) for row in csv.DictReader(f)]


def plot(rounds, out):
    modes = sorted({r["mode"] for r in rounds}, key=lambda m: MODES.index(m) if m in MODES else len(MODES))
    fig, axes = plt.subplots(len(modes), 1, figsize=(10, 3.2 * len(modes)), sharex=True, squeeze=False)
    for ax, mode in zip(axes[:, 0], modes):
        these = sorted((r for r in rounds if r["mode"] == mode), key=lambda r: r["seed"])
        seeds = [r["seed"] for r in these]
        ax.plot(seeds, [r["metres"] for r in these], color="#cccccc", linewidth=1, zorder=1)
        for cause, (colour, marker) in CAUSES.items():
            hits = [r for r in these if r["cause"] == cause]
            if hits:
                ax.scatter([r["seed"] for r in hits], [r["metres"] for r in hits], c=colour, marker=marker, s=36,
                           label="%s (%d)" % (cause, len(hits)), zorder=2)
        metres = sorted(r["metres"] for r in these)
        median = metres[len(metres) // 2] if metres else 0
        ax.axhline(median, color="#999999", linestyle="--", linewidth=0.8)
        ax.set_title("%s: median %d m over %d seeds" % (mode, median, len(these)),
                     loc="left", fontsize=10)
        ax.set_ylabel("metres")
        ax.legend(loc="upper right", fontsize=8, ncol=4, title="ended by", title_fontsize=8)
        ax.grid(axis="y", alpha=0.3)
    axes[-1, 0].set_xlabel("seed")
    fig.suptitle("Distance the bot reaches per seed and mode, and what ended each round", fontsize=11)
    fig.tight_layout()
    fig.savefig(out, dpi=110)


def main(argv):
    if len(argv) == 5 and argv[1] == "--run":
        build, seeds, out = argv[2], argv[3], argv[4]
        csv_path = os.path.splitext(out)[0] + ".csv"
        exe = os.path.join(build, "desktop", "wallhoppers")
        with open(csv_path, "w") as f:
            subprocess.run([exe, "--bot", "--bot-seeds", seeds], stdout=f, check=True)
        plot(read_rounds(csv_path), out)
    elif len(argv) == 3:
        plot(read_rounds(argv[1]), argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
