# The application icon (the first skin facing right on a rounded square of the game's sky) in the
# sizes the desktop's icon theme and the web app manifest ask for, and the page's favicon. They go
# to packaging/icons/, not Resources/: the game itself never loads them.
import os

from PIL import Image, ImageDraw

import skins
import world

SIZES = (16, 22, 24, 32, 48, 64, 128, 192, 256, 512)
MASTER = 1024  # drawn once at twice the largest size, then scaled down to each


def master():
    img = Image.new("RGBA", (MASTER, MASTER), (0, 0, 0, 0))
    sky = Image.new("RGBA", (1, MASTER))
    for y in range(MASTER):
        t = y / (MASTER - 1)
        sky.putpixel((0, y), tuple(int(a + (b - a) * t) for a, b in zip(world.SKY_TOP, world.SKY_BOTTOM)) + (255,))
    sky = sky.resize((MASTER, MASTER))
    mask = Image.new("L", (MASTER, MASTER), 0)
    ImageDraw.Draw(mask).rounded_rectangle([24, 24, MASTER - 25, MASTER - 25], radius=200, fill=255)
    img.paste(sky, (0, 0), mask)
    bird = skins.paint(skins.SKINS[0], 9, supersampled=True)  # 512 x 576
    bird = bird.resize((bird.width * 3 // 2, bird.height * 3 // 2), Image.LANCZOS)
    # The body circle's centre (60 px over the anchor row, in 128 x 144 pixels) at the middle.
    cx = skins.CX / skins.W * bird.width
    cy = skins.CY / skins.H * bird.height
    img.alpha_composite(bird, (int(MASTER / 2 - cx), int(MASTER / 2 - cy + 40)))
    return img


def generate(folder):
    os.makedirs(folder, exist_ok=True)
    big = master()
    scaled = {size: big.resize((size, size), Image.LANCZOS) for size in SIZES}
    for size, img in scaled.items():
        img.save(os.path.join(folder, "wallhoppers_%d.png" % size), "PNG", optimize=True)
    scaled[48].save(os.path.join(folder, "favicon.ico"), sizes=[(16, 16), (32, 32), (48, 48)])
    return len(SIZES) + 1
