#!/usr/bin/env python3
"""The installed game as a Debian user gets it: the .deb passes lintian, unpacked into a scratch
root (dpkg -x) its menu entry passes desktop-file-validate, its metainfo appstreamcli, its man page
man's own checks and names every flag; the icons have their sizes; the installed binary, started
from another directory through a link on the PATH, finds its assets beside its prefix and reaches
the title; in a window (.deb only), every library it loads is one its dependencies bring. With
--install-build it checks a build's `cmake --install` (DESTDIR) instead of a .deb, without lintian
and the window.

  tests/package/package_test.py --deb build/package/wallhoppers_0.1_amd64.deb
  tests/package/package_test.py --install-build build/dev
"""
import argparse
import glob
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 192, 256, 512)


class Checks:
    def __init__(self):
        self.failed = 0

    def check(self, name, ok, detail=""):
        print(f"{'ok  ' if ok else 'FAIL'} {name}{': ' + detail if detail else ''}", flush=True)
        self.failed += 0 if ok else 1
        return ok


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kw)


def lintian(deb, checks):
    result = run(["lintian", "--display-info", "--pedantic", deb])
    tags = [line for line in result.stdout.splitlines() if re.match(r"^[EWIPXO]: ", line)]
    for line in tags:
        print("  lintian:", line)
    bad = [line for line in tags if line[0] in "EW"]
    checks.check("lintian reports no error and no warning", result.returncode in (0, 2) and not bad and
                 "E:" not in result.stderr, "; ".join(bad) or result.stderr.strip()[-300:])


def one(root, pattern):
    found = glob.glob(os.path.join(root, pattern))
    return found[0] if len(found) == 1 else None


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def metadata(root, checks):
    desktop = one(root, "usr/share/applications/*.desktop")
    if checks.check("one menu entry", desktop is not None):
        result = run(["desktop-file-validate", desktop])
        checks.check("desktop-file-validate passes", result.returncode == 0 and not result.stdout.strip(),
                     (result.stdout + result.stderr).strip())
        text = open(desktop).read()
        checks.check("the entry starts the game by name with its icon",
                     "\nExec=wallhoppers\n" in text and "\nIcon=wallhoppers\n" in text)
    metainfo = one(root, "usr/share/metainfo/*.metainfo.xml")
    if checks.check("one AppStream metainfo file", metainfo is not None):
        result = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])
        for line in result.stdout.splitlines():
            if re.match(r"^[EWIP]: ", line):
                print("  appstreamcli:", line)
        checks.check("appstreamcli validate --no-net passes", result.returncode == 0,
                     result.stdout.strip().splitlines()[-1] if result.stdout.strip() else result.stderr.strip())
        if desktop:
            checks.check("the metainfo launches the menu entry",
                         f">{os.path.basename(desktop)}</launchable>" in open(metainfo).read())
    wrong = []
    for size in ICON_SIZES:
        path = os.path.join(root, f"usr/share/icons/hicolor/{size}x{size}/apps/wallhoppers.png")
        got = png_size(path) if os.path.isfile(path) else None
        if got != (size, size):
            wrong.append(f"{size}: {got}")
    checks.check("the icon in every hicolor size", not wrong, "; ".join(wrong))


def manpage(root, binary, checks):
    page = one(root, "usr/share/man/man6/wallhoppers.6.gz")
    if not checks.check("the man page is installed, compressed", page is not None):
        return
    env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    result = run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", page], env=env)
    checks.check("man renders the page without a warning", result.returncode == 0 and not result.stderr.strip(),
                 result.stderr.strip()[:300])
    rendered = run(["man", "-l", page], env=dict(env, MANPAGER="cat", PAGER="cat")).stdout
    rendered = re.sub(r".\x08", "", rendered)
    flags = re.findall(r"^  (--?[a-z][a-z-]*)", run([binary, "--help"]).stdout, re.M)
    missing = [flag for flag in flags if not re.search(r"(^|\s)" + re.escape(flag) + r"\b", rendered)]
    checks.check("the man page names every flag of --help", flags and not missing,
                 f"{len(flags)} flags" + (", missing " + " ".join(missing) if missing else ""))


def installed_run(root, binary, checks):
    """The installed game from an unrelated directory, called by name through the PATH."""
    share = os.path.realpath(os.path.join(root, "usr/share/wallhoppers"))
    with tempfile.TemporaryDirectory(prefix="wh-installed-run-") as elsewhere:
        os.mkdir(os.path.join(elsewhere, "bin"))
        os.symlink(binary, os.path.join(elsewhere, "bin", "wallhoppers"))
        env = {k: v for k, v in os.environ.items() if k != "WALLHOPPERS_RESOURCES"}
        env["PATH"] = os.path.join(elsewhere, "bin") + ":" + env.get("PATH", "/usr/bin:/bin")
        data = os.path.join(elsewhere, "data")
        dump = os.path.join(elsewhere, "title.jsonl")
        result = run(["wallhoppers", "--headless", "--mute", "--seed", "3", "--frames", "420", "--dump-scene",
                      "420", "--dump-file", dump, "--data-dir", data], cwd=elsewhere, env=env)
        checks.check("the installed game runs headless from another directory", result.returncode == 0,
                     f"exit {result.returncode}; {result.stderr.strip()[-300:]}")
        log = open(os.path.join(data, "wallhoppers.log")).read() if os.path.isfile(
            os.path.join(data, "wallhoppers.log")) else ""
        match = re.search(r"the assets are read from (\S+)", log)
        where = os.path.realpath(match.group(1)) if match else None
        checks.check("it reads the assets beside its own prefix", where == share, f"{where} (want {share})")
        problems = [line for line in log.splitlines() if re.search(r"\b[A-Z][A-Z_]+: ", line)]
        checks.check("its log has no warning or error", not problems, "; ".join(problems[:3]))
        title = ""
        if os.path.isfile(dump):
            with open(dump) as f:
                title = json.dumps(json.loads(f.readline() or "{}"))
        checks.check("it reaches the title", "Tap to play" in title)


def window_libraries(deb, root, binary, checks):
    """Every library the installed game loads in a window (SDL opens GL at run time, where
    dpkg-shlibdeps cannot see it) comes from a package its Depends bring, recursively."""
    depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
    names = set(re.findall(r"(?:^|[,|])\s*([a-z0-9][a-z0-9+.-]+)", depends))
    result = run(["apt-cache", "depends", "--recurse", "--no-recommends", "--no-suggests", "--no-conflicts",
                  "--no-breaks", "--no-replaces", "--no-enhances", *sorted(names)])
    closure = names | {line.strip() for line in result.stdout.splitlines() if line and not line[0].isspace()}
    with tempfile.TemporaryDirectory(prefix="wh-installed-window-") as elsewhere:
        env = {k: v for k, v in os.environ.items() if k != "WALLHOPPERS_RESOURCES"}
        # The loader's trace of the game alone, not of the X server.
        result = run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", "env", "LD_DEBUG=files",
                      "LD_DEBUG_OUTPUT=" + os.path.join(elsewhere, "ld"), binary, "--mute", "--frames", "60",
                      "--data-dir", os.path.join(elsewhere, "data")], cwd=elsewhere, env=env)
        if not checks.check("the installed game runs in a window", result.returncode == 0,
                            f"exit {result.returncode}; {result.stderr.strip()[-300:]}"):
            return
        loaded = set()
        for trace in glob.glob(os.path.join(elsewhere, "ld.*")):
            loaded |= set(re.findall(r"calling init: (/\S+)", open(trace, errors="replace").read()))
    loaded = {path for path in loaded if not os.path.realpath(path).startswith(os.path.realpath(root))}
    # The database names a file under /lib or /usr/lib, whichever its package shipped.
    candidates = {}
    for path in loaded:
        real = os.path.realpath(path)
        for form in (path, real):
            candidates[form] = path
            candidates["/usr" + form if form.startswith("/lib") else form[4:] if form.startswith("/usr/lib") else
                       form] = path
    owners = {}
    for line in run(["dpkg-query", "-S", *sorted(candidates)]).stdout.splitlines():
        packages, _, file = line.partition(": ")
        if file in candidates:
            owners.setdefault(candidates[file], set()).update(p.split(":")[0].strip() for p in packages.split(","))
    outside = sorted(f"{os.path.basename(path)} ({' or '.join(sorted(owner))})" for path, owner in owners.items()
                     if not owner & closure)
    checks.check("the window's libraries all come with the package's dependencies", loaded and not outside,
                 f"{len(loaded)} loaded, {len(loaded) - len(owners)} from no package" +
                 ("; not brought: " + ", ".join(outside) if outside else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    what = parser.add_mutually_exclusive_group(required=True)
    what.add_argument("--deb", help="the package to check")
    what.add_argument("--install-build", help="a build folder to install with DESTDIR and check")
    args = parser.parse_args()
    checks = Checks()
    with tempfile.TemporaryDirectory(prefix="wh-package-root-") as root:
        if args.deb:
            lintian(args.deb, checks)
            result = run(["dpkg-deb", "-x", args.deb, root])
            checks.check("dpkg -x unpacks the package", result.returncode == 0, result.stderr.strip())
        else:
            result = run(["cmake", "--install", args.install_build, "--prefix", "/usr"],
                         env=dict(os.environ, DESTDIR=root))
            checks.check("cmake --install lays the build out", result.returncode == 0, result.stderr.strip()[-300:])
        binary = one(root, "usr/games/wallhoppers") or one(root, "usr/bin/wallhoppers")
        if checks.check("the game's binary is installed", binary is not None):
            metadata(root, checks)
            manpage(root, binary, checks)
            installed_run(root, binary, checks)
            if args.deb:
                window_libraries(args.deb, root, binary, checks)
    print(f"package: {'all passed' if not checks.failed else f'{checks.failed} failed'}")
    return 1 if checks.failed else 0


if __name__ == "__main__":
    sys.exit(main())
