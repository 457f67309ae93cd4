# Makes the written pictures small without a visible change: each is quantised to a palette by
# pngquant (no dithering) and kept so only when its mean difference from the full-colour picture,
# over the premultiplied channels the game blends, stays under MAX_MEAN (of 255); otherwise it stays
# full colour. Either way zopflipng then re-deflates it losslessly. Same input, same bytes.
import multiprocessing
import os
import subprocess
import tempfile

from PIL import Image, ImageChops, ImageStat

MAX_MEAN = 0.5  # half of the 1/255 a picture may move, for margin
JOBS = min(6, os.cpu_count() or 1)


def mean_difference(a, b):
    """Mean absolute difference per premultiplied channel, of 255."""
    a = a.convert("RGBA").convert("RGBa")
    b = b.convert("RGBA").convert("RGBa")
    return sum(ImageStat.Stat(ImageChops.difference(a, b)).mean) / 4


def shrink(path):
    """Returns (path, mean difference or None when kept full colour, bytes before, bytes after)."""
    before = os.path.getsize(path)
    original = Image.open(path)
    original.load()
    with tempfile.TemporaryDirectory(prefix="wh-shrink-") as scratch:
        quantised = os.path.join(scratch, "q.png")
        run = subprocess.run(["pngquant", "--speed", "1", "--nofs", "--quality", "85-100", "--strip", "--force",
                              "--output", quantised, path], capture_output=True)
        mean = None
        if run.returncode == 0 and os.path.isfile(quantised):
            candidate = mean_difference(original, Image.open(quantised))
            if candidate < MAX_MEAN:
                mean = candidate
                os.replace(quantised, path)
    subprocess.run(["zopflipng", "-y", "--iterations=3", path, path], check=True, capture_output=True)
    if mean is None and mean_difference(original, Image.open(path)) != 0:
        raise RuntimeError("zopflipng changed the pixels of %s" % path)
    return path, mean, before, os.path.getsize(path)


def shrink_all(paths):
    with multiprocessing.Pool(JOBS) as pool:
        return pool.map(shrink, sorted(paths))
