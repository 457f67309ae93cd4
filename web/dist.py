#!/usr/bin/env python3
"""Writes the browser build as a static folder for any web server: the page as index.html, its
script, WebAssembly and packed assets, the icons, the web app manifest, the favicon and a service
worker listing them all under a version made of their contents; beside each file a gzip and a
brotli copy for servers that send precompressed files. Prints each file's size raw and compressed.

  web/dist.py --build build/web --out DIR
"""
import argparse
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# (name in the build folder, name in the dist folder)
FILES = [("wallhoppers.html", "index.html"), ("wallhoppers.js", "wallhoppers.js"),
         ("wallhoppers.wasm", "wallhoppers.wasm"), ("wallhoppers.data", "wallhoppers.data"),
         ("favicon.ico", "favicon.ico"), ("icon-192.png", "icon-192.png"), ("icon-512.png", "icon-512.png"),
         ("manifest.webmanifest", "manifest.webmanifest")]


def service_worker(out, names):
    digest = hashlib.sha256()
    for name in sorted(names):
        with open(os.path.join(out, name), "rb") as f:
            digest.update(name.encode() + b"\0" + f.read())
    with open(os.path.join(HERE, "sw.js")) as f:
        text = f.read()
    # The folder's address itself ("./") is the page, as servers answer it with index.html. The
    # worker caches the page when it installs, the rest as the page fetches it.
    page = ["./", "index.html", "manifest.webmanifest"]
    listed = ["./"] + sorted(names)
    text = (text.replace("@VERSION@", digest.hexdigest()[:16]).replace("@PAGE@", json.dumps(page))
            .replace("@FILES@", json.dumps(listed)))
    with open(os.path.join(out, "sw.js"), "w") as f:
        f.write(text)
    return "sw.js"


def precompress(path):
    with open(path, "rb") as f:
        raw = f.read()
    with open(path + ".gz", "wb") as f:
        f.write(gzip.compress(raw, compresslevel=9, mtime=0))
    subprocess.run(["brotli", "--force", "--best", "--output=" + path + ".br", path], check=True)
    return len(raw), os.path.getsize(path + ".gz"), os.path.getsize(path + ".br")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="the web build folder (scripts/web --build-only)")
    parser.add_argument("--out", required=True, help="the folder to write (emptied first)")
    args = parser.parse_args()
    missing = [name for name, _ in FILES if not os.path.isfile(os.path.join(args.build, name))]
    if missing:
        sys.exit("dist: not in %s: %s" % (args.build, " ".join(missing)))
    if os.path.isdir(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    for source, target in FILES:
        shutil.copyfile(os.path.join(args.build, source), os.path.join(args.out, target))
    names = [target for _, target in FILES]
    names.append(service_worker(args.out, names))
    totals = [0, 0, 0]
    for name in names:
        sizes = precompress(os.path.join(args.out, name))
        totals = [a + b for a, b in zip(totals, sizes)]
        print("dist: %-21s %9d bytes, gzip %9d, brotli %9d" % ((name,) + sizes))
    print("dist: %-21s %9d bytes, gzip %9d, brotli %9d" % (("(all)",) + tuple(totals)))
    print("dist: written to %s" % os.path.abspath(args.out))


if __name__ == "__main__":
    main()
