# The bitmap font "font_1_1.fnt" (AngelCode text format) and its page picture: printable ASCII
# from DejaVu Sans Bold, white so that label colours tint it, with softly rounded strokes.
from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
SIZE = 30          # em size in pixels; "EXPLORATION MODE" at scale 1.5 fits the 640-point width
STROKE = 1         # extra weight: rounds the corners and reads well when scaled down
PAD = 2            # transparent border around each glyph cell
# Digits carry this much more transparent cell on their right: a number anchored at its right end
# (the coin totals, whose flower icon sits just right of that end) keeps its ink clear of what
# follows, while the pen, and so the spacing between digits, stays as it is.
DIGIT_TRAIL = 15
PAGE_W = 512
NAME = "font_1_1"


def generate(out):
    ss = 4
    font = ImageFont.truetype(FONT_FILE, SIZE * ss)
    ascent, descent = font.getmetrics()
    line_h = int(round((ascent + descent) / ss)) + 2
    base = int(round(ascent / ss)) + 1

    glyphs = []
    org = 2 * SIZE * ss  # drawing origin (left end of the baseline) on a roomy scratch canvas
    for code in range(32, 127):
        ch = chr(code)
        adv = font.getlength(ch) / ss + STROKE
        big = Image.new("L", (4 * SIZE * ss, 4 * SIZE * ss), 0)
        ImageDraw.Draw(big).text((org, org), ch, font=font, fill=255, anchor="ls",
                                 stroke_width=STROKE * ss, stroke_fill=255)
        ink = big.getbbox()
        if ink is None:
            glyphs.append((code, None, 0, 0, adv))
            continue
        big = big.filter(ImageFilter.GaussianBlur(ss * 0.35))
        # crop on whole output pixels measured from the origin, with PAD pixels around the ink
        px0 = (ink[0] - org) // ss - PAD
        py0 = (ink[1] - org) // ss - PAD
        px1 = -((org - ink[2]) // ss) + PAD + (DIGIT_TRAIL if ch.isdigit() else 0)
        py1 = -((org - ink[3]) // ss) + PAD
        cell = big.crop((org + px0 * ss, org + py0 * ss, org + px1 * ss, org + py1 * ss))
        mask = cell.resize((px1 - px0, py1 - py0), Image.LANCZOS)
        glyphs.append((code, mask, px0, base + py0, adv))

    # Shelf packing, in code order, with 2 px spacing.
    x, y, shelf = 0, 0, 0
    placed = []
    for code, mask, xoff, yoff, adv in glyphs:
        if mask is None:
            placed.append((code, 0, 0, 0, 0, 0, 0, adv))
            continue
        w, h = mask.size
        if x + w > PAGE_W:
            x, y, shelf = 0, y + shelf + 2, 0
        placed.append((code, x, y, w, h, xoff, yoff, adv, mask))
        x += w + 2
        shelf = max(shelf, h)
    page_h = 1
    while page_h < y + shelf:
        page_h *= 2

    page = Image.new("RGBA", (PAGE_W, page_h), (255, 255, 255, 0))
    for item in placed:
        if len(item) == 9:
            code, gx, gy, w, h, xoff, yoff, adv, mask = item
            cell = Image.new("RGBA", (w, h), (255, 255, 255, 255))
            cell.putalpha(mask)
            page.paste(cell, (gx, gy))
    out.png(NAME + ".png", page, "fonts", manifest=False)

    lines = [
        'info face="DejaVu Sans Bold" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        'padding=0,0,0,0 spacing=2,2 outline=0' % SIZE,
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 redChnl=4 greenChnl=4 "
        "blueChnl=4" % (line_h, base, PAGE_W, page_h),
        'page id=0 file="%s.png"' % NAME,
        "chars count=%d" % len(placed),
    ]
    for item in placed:
        code, gx, gy, w, h, xoff, yoff, adv = item[:8]
        lines.append("char id=%-4d x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d yoffset=%-5d xadvance=%-5d "
                     "page=0  chnl=15" % (code, gx, gy, w, h, xoff, yoff, int(round(adv))))
    out.file(NAME + ".fnt", "\n".join(lines) + "\n", "fonts")
    return line_h
