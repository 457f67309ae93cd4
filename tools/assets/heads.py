# The 12 built-in player heads (head numbers 0 to 11) as one atlas picture with its XML plist
# (format 2), "ui_facebook/snsHeads.plist" and "ui_facebook/snsHeads.png".
from PIL import Image

from canvas import OUTLINE, SS, Canvas
import skins

CELL = 96
COLS, ROWS = 4, 3
FRAME_NAME = "snsHead%d.png"
BACKDROPS = [(255, 226, 150), (200, 240, 180), (255, 200, 190), (190, 220, 255), (230, 210, 255), (255, 236, 200)]


def head(i):
    c = Canvas(CELL, CELL)
    c.circle(48, 48, 46, BACKDROPS[i % len(BACKDROPS)], OUTLINE, 3)
    bird = skins.paint(skins.SKINS[i], 9)
    # the body fills the disc; feet and the bottom padding fall outside and are cut by the mask
    scaled = bird.resize((int(bird.width * 0.78 * SS), int(bird.height * 0.78 * SS)), Image.LANCZOS)
    tmp = Canvas(CELL, CELL)
    tmp.paste(scaled, 48 - skins.CX * 0.78, 48 - skins.CY * 0.78 + 4)
    mask = Image.new("L", tmp.img.size, 0)
    from PIL import ImageChops, ImageDraw
    ImageDraw.Draw(mask).ellipse(c.box(4.5, 4.5, 91.5, 91.5), fill=255)
    tmp.img.putalpha(ImageChops.multiply(tmp.img.getchannel("A"), mask))
    c.paste(tmp.img, 0, 0)
    c.ring(48, 48, 45, OUTLINE, 3)
    return c.final()


def plist(names, tex_name, tex_size):
    frames = []
    for i, name in enumerate(names):
        x, y = (i % COLS) * CELL, (i // COLS) * CELL
        frames.append(
            "\t\t<key>%s</key>\n\t\t<dict>\n"
            "\t\t\t<key>frame</key>\n\t\t\t<string>{{%d,%d},{%d,%d}}</string>\n"
            "\t\t\t<key>offset</key>\n\t\t\t<string>{0,0}</string>\n"
            "\t\t\t<key>rotated</key>\n\t\t\t<false/>\n"
            "\t\t\t<key>sourceColorRect</key>\n\t\t\t<string>{{0,0},{%d,%d}}</string>\n"
            "\t\t\t<key>sourceSize</key>\n\t\t\t<string>{%d,%d}</string>\n"
            "\t\t</dict>\n" % (name, x, y, CELL, CELL, CELL, CELL, CELL, CELL))
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">\n'
        '<plist version="1.0">\n<dict>\n'
        "\t<key>frames</key>\n\t<dict>\n" + "".join(frames) + "\t</dict>\n"
        "\t<key>metadata</key>\n\t<dict>\n"
        "\t\t<key>format</key>\n\t\t<integer>2</integer>\n"
        "\t\t<key>realTextureFileName</key>\n\t\t<string>%s</string>\n"
        "\t\t<key>size</key>\n\t\t<string>{%d,%d}</string>\n"
        "\t\t<key>textureFileName</key>\n\t\t<string>%s</string>\n"
        "\t</dict>\n</dict>\n</plist>\n" % (tex_name, tex_size[0], tex_size[1], tex_name))


def generate(out):
    atlas = Image.new("RGBA", (COLS * CELL, ROWS * CELL), (0, 0, 0, 0))
    names = []
    for i in range(COLS * ROWS):
        atlas.paste(head(i), ((i % COLS) * CELL, (i // COLS) * CELL))
        names.append(FRAME_NAME % i)
    out.png("ui_facebook/snsHeads.png", atlas, fixed=atlas.size)
    out.file("ui_facebook/snsHeads.plist", plist(names, "snsHeads.png", atlas.size))
