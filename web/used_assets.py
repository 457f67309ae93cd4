#!/usr/bin/env python3
"""Writes web/used_assets.txt, the files of Resources/ the web pack holds: every file a name in the
game's sources can load (literal names, and printf patterns such as "skinani%d_%d_%d.png" matched
against the files there), the pages fonts name and the textures plists name, and every file the
run through every screen opened (the AssetTour test of the dev build's game_tests).

  web/used_assets.py [--tests build/dev/tests/game_tests] [--check]

--check writes nothing and fails when the list would change.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "Resources")
LIST = os.path.join(ROOT, "web", "used_assets.txt")
NAME = re.compile(r'"([^"\n]*\.(?:png|plist|mp3|fnt))"')
# The folders the game searches, in its order; the first holding a name wins.
SEARCH = ["res", "fonts", "music", "roles"]


def resource_files():
    found = []
    for folder, _, files in os.walk(RESOURCES):
        for name in files:
            found.append(os.path.relpath(os.path.join(folder, name), RESOURCES))
    return sorted(found)


def resolve(name, files):
    """The file a name loads, as the game's search paths find it; None when none holds it."""
    for folder in SEARCH:
        if os.path.join(folder, name) in files:
            return os.path.join(folder, name)
    return None


def named_in_sources(files):
    names = set()
    for folder, _, sources in os.walk(os.path.join(ROOT, "Classes")):
        for source in sources:
            if source.endswith((".cpp", ".h")):
                with open(os.path.join(folder, source), encoding="utf-8", errors="replace") as f:
                    names.update(NAME.findall(f.read()))
    used = set()
    for name in names:
        if "%" in name:
            pattern = re.compile("^" + re.escape(name).replace("%d", "[0-9]+") + "$")
            # A pattern matches within one folder of the search, as the name it makes is looked up.
            used.update(f for f in files if f.split("/", 1)[0] in SEARCH and pattern.match(f.split("/", 1)[1]))
        else:
            hit = resolve(name, files)
            if hit:
                used.add(hit)
    return used


def referenced(used, files):
    """The pages of the fonts and the textures of the plists in `used`, which load beside them."""
    more = set()
    for name in used:
        with open(os.path.join(RESOURCES, name), encoding="utf-8", errors="replace") as f:
            text = f.read() if name.endswith((".fnt", ".plist")) else ""
        pages = re.findall(r'^page id=\d+ file="([^"]+)"', text, re.M)
        pages += re.findall(r"<key>(?:textureFileName|realTextureFileName)</key>\s*<string>([^<]+)</string>", text)
        for page in pages:
            beside = os.path.normpath(os.path.join(os.path.dirname(name), page))
            hit = beside if beside in files else resolve(page, files)
            if hit:
                more.add(hit)
    return more


def opened_by_tour(tests):
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "opened.txt")
        env = dict(os.environ, WALLHOPPERS_ASSET_LOG=log)
        run = subprocess.run([tests, "--gtest_filter=AssetTour.*"], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True)
        if not os.path.isfile(log):
            sys.exit("used_assets: the tour wrote no list:\n" + run.stdout[-3000:])
        if run.returncode != 0:
            # A file opened that the old list lacks fails the test: it joins the new list.
            print("used_assets: the tour failed against the current list (its opened files are used):", file=sys.stderr)
            print("\n".join(l for l in run.stdout.splitlines() if "Failure" in l or "not in" in l)[-3000:],
                  file=sys.stderr)
        with open(log) as f:
            return {line.strip() for line in f if line.strip()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tests", default=os.path.join(ROOT, "build", "dev", "tests", "game_tests"),
                        help="the game test executable that holds the tour")
    parser.add_argument("--check", action="store_true", help="fail when the list would change")
    args = parser.parse_args()
    files = set(resource_files())
    used = named_in_sources(files)
    used |= referenced(used, files)
    toured = opened_by_tour(args.tests)
    missing = sorted(toured - files)
    if missing:
        sys.exit("used_assets: the tour opened files not in Resources/: " + " ".join(missing))
    used |= toured
    text = ("# The files of Resources/ the web pack holds, written by web/used_assets.py: the names the\n"
            "# game's sources load and the files a run through every screen opened.\n"
            + "".join(name + "\n" for name in sorted(used)))
    left_out = sorted(files - used)
    if args.check:
        with open(LIST) as f:
            if f.read() != text:
                sys.exit("used_assets: web/used_assets.txt is out of date (run web/used_assets.py)")
        return
    with open(LIST, "w") as f:
        f.write(text)
    print("used_assets: %d of %d files listed, %d only by the sources, %d left out%s" %
          (len(used), len(files), len(used - toured), len(left_out), (": " + " ".join(left_out)) if left_out else ""))


if __name__ == "__main__":
    main()
