#!/usr/bin/python3
# Regenerates every picture, the bitmap font, the sprite-frame list and every sound under
# Resources/, and writes tools/assets/manifest.txt. Deterministic: same bytes on every run.
import argparse
import os
import sys

sys.dont_write_bytecode = True  # keep the source tree free of __pycache__

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import canvas  # noqa: E402
import font  # noqa: E402
import heads  # noqa: E402
import icons  # noqa: E402
import items  # noqa: E402
import screens  # noqa: E402
import shrink  # noqa: E402
import skins  # noqa: E402
import sounds  # noqa: E402
import world  # noqa: E402

FOLDERS = ("res", "fonts", "music", "roles")


def clean(root):
    """Remove what an earlier run generated, so renamed assets do not linger."""
    for folder in FOLDERS:
        base = os.path.join(root, folder)
        for dirpath, _dirs, files in os.walk(base, topdown=False):
            for f in files:
                if f.endswith((".png", ".mp3", ".fnt", ".plist")):
                    os.remove(os.path.join(dirpath, f))
            if dirpath != base and not os.listdir(dirpath):
                os.rmdir(dirpath)
        os.makedirs(base, exist_ok=True)


def write_shrink_report(root, results):
    """tools/assets/quantised.txt: every picture with its palette's mean difference, or "full"."""
    lines = ["# picture, mean difference of the palette picture from the drawn one (of 255), or full",
             "# (kept full colour: its palette would differ by %.2f/255 or more); bytes" % shrink.MAX_MEAN]
    before = after = 0
    for path, mean, size_before, size_after in results:
        name = os.path.relpath(path, root)
        lines.append("%s %s %d" % (name, "full" if mean is None else "%.3f" % mean, size_after))
        before += size_before
        after += size_after
    quantised = [mean for _, mean, _, _ in results if mean is not None]
    lines.append("# %d of %d pictures quantised, the largest mean difference %.3f/255; %d bytes before, %d after" %
                 (len(quantised), len(results), max(quantised or [0]), before, after))
    with open(os.path.join(HERE, "quantised.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print(lines[-1][2:])


def main():
    ap = argparse.ArgumentParser(description="Regenerate every asset under Resources/.")
    ap.add_argument("--resources", default=os.path.join(HERE, "..", "..", "Resources"))
    ap.add_argument("--no-sounds", action="store_true", help="keep the existing sounds (faster art iterations)")
    ap.add_argument("--icons", default=os.path.join(HERE, "..", "..", "packaging", "icons"),
                    help="where the application icons go (an empty value skips them)")
    args = ap.parse_args()
    root = os.path.abspath(args.resources)
    if args.no_sounds:
        for folder in FOLDERS[:2] + FOLDERS[3:]:
            os.makedirs(os.path.join(root, folder), exist_ok=True)
    else:
        clean(root)
    out = canvas.Output(root)

    world.generate(out)
    items.generate(out)
    screens.generate(out)
    skins.generate(out)
    heads.generate(out)
    font.generate(out)
    if args.no_sounds:
        for name, _fn in sounds.EFFECTS:
            out.existing(name, "music")
        out.existing("bj.mp3", "music")
    else:
        sounds.generate(out)

    with open(os.path.join(HERE, "manifest.txt"), "w") as f:
        f.write(out.manifest_text())
    write_shrink_report(root, shrink.shrink_all(out.pictures))
    print("generated %d assets under %s" % (len(out.entries), root))
    if args.icons:
        folder = os.path.abspath(args.icons)
        print("generated %d icons under %s" % (icons.generate(folder), folder))


if __name__ == "__main__":
    main()
