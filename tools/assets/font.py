# The bitmap fonts (AngelCode text format) and their page pictures, white so that label colours tint
# them:
# - "font_1_1", the game's labels: printable ASCII from DejaVu Sans Bold;
# - "toast", the desktop's toast: the same ASCII, smaller, and every other character of the game's
#   string literals (its Chinese answers among them) from WenQuanYi Micro Hei.
import os
import re

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

LATIN_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CJK_FILE = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Classes")
SS = 4             # supersampling of the drawing
SIZE = 30          # em size in pixels; "EXPLORATION MODE" at scale 1.5 fits the 640-point width
TOAST_SIZE = 24    # the toast's em: its sentences wrap in two lines at most on the 640-point width
STROKE = 0         # extra weight (pixels) over the face's own; more closes the counters of a, e, g
PAD = 2            # transparent border around each glyph cell
# Digits carry this much more transparent cell on their right: a number anchored at its right end
# (the coin totals, whose flower icon sits just right of that end) keeps its ink clear of what
# follows, while the pen, and so the spacing between digits, stays as it is.
DIGIT_TRAIL = 15
PAGE_W = 512
NAME = "font_1_1"
TOAST_NAME = "toast"
# Drawn apart from their stems, the dots of "i" and "j" keep at least this clear gap (pixels)
# whatever the extra weight: a dot merged into its stem reads as "l".
DOTLESS = {"i": "\u0131", "j": "\u0237"}
TITTLE_GAP = 2.5
# In this face "I" and "l" are both bare bars, told apart by one pixel of height: "I" gets slab
# serifs, as faces made for legibility draw it. They widen the glyph.
SERIF = 0.55       # how far each serif reaches past the stem, in stem widths


def ink_rows(img):
    return [y for y in range(img.size[1]) if img.crop((0, y, img.size[0], y + 1)).getbbox()]


def draw_glyph(font, ch, org, side, stroke):
    big = Image.new("L", (side, side), 0)
    ImageDraw.Draw(big).text((org, org), ch, font=font, fill=255, anchor="ls", stroke_width=stroke, stroke_fill=255)
    return big


def thicken(big, stroke):
    return big.filter(ImageFilter.MaxFilter(2 * stroke + 1)) if stroke > 0 else big


def dotted_glyph(font, ch, org, side, stroke):
    """`ch` as its dotless stem plus its dot, each with the extra weight, the dot lifted clear."""
    stem_top = ink_rows(draw_glyph(font, DOTLESS[ch], org, side, 0))[0]
    dot_bottom = max(y for y in ink_rows(draw_glyph(font, ch, org, side, 0)) if y < stem_top)
    split = (dot_bottom + stem_top) // 2 + 1  # rows above belong to the dot, also once thickened
    full = draw_glyph(font, ch, org, side, stroke)
    dot = Image.new("L", (side, side), 0)
    dot.paste(full.crop((0, 0, side, split)), (0, 0))
    gap = stem_top - dot_bottom - 1 - 2 * stroke
    lift = max(0, int(round(TITTLE_GAP * SS)) - gap)
    dot = ImageChops.offset(dot, 0, -lift)
    return ImageChops.lighter(draw_glyph(font, DOTLESS[ch], org, side, stroke), dot)


def serif_i(font, org, side, stroke):
    """A slab-serif "I": the face's bar with a slab at each end; returns it and its extra width."""
    x0, y0, x1, y1 = draw_glyph(font, "I", org, side, 0).getbbox()
    w = x1 - x0
    reach = int(round(SERIF * w))
    slab = int(round(0.8 * w))
    big = Image.new("L", (side, side), 0)
    d = ImageDraw.Draw(big)
    d.rectangle((x0 + reach, y0, x1 + reach - 1, y1 - 1), fill=255)  # the stem, right of the left serifs
    d.rectangle((x0, y0, x1 + 2 * reach - 1, y0 + slab - 1), fill=255)
    d.rectangle((x0, y1 - slab, x1 + 2 * reach - 1, y1 - 1), fill=255)
    return thicken(big, stroke), 2 * reach


def source_characters(root=SOURCES):
    """Every character past ASCII in the string literals of the game's sources, sorted."""
    token = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
    found = set()
    for dirpath, _dirs, files in os.walk(root):
        for name in files:
            if not name.endswith((".cpp", ".h")):
                continue
            with open(os.path.join(dirpath, name), encoding="utf-8") as f:
                for m in token.finditer(f.read()):
                    if m.group().startswith('"'):
                        found.update(c for c in m.group() if ord(c) > 126)
    return sorted(found)


def make_font(out, name, size, chars, face, digit_trail=0):
    latin = ImageFont.truetype(LATIN_FILE, size * SS)
    cjk = ImageFont.truetype(CJK_FILE, size * SS, index=0) if any(ord(c) > 126 for c in chars) else None
    ascent, descent = latin.getmetrics()
    line_h = int(round((ascent + descent) / SS)) + 2
    base = int(round(ascent / SS)) + 1
    stroke = int(round(STROKE * SS))

    glyphs = []
    org = 2 * size * SS  # drawing origin (left end of the baseline) on a roomy scratch canvas
    side = 4 * size * SS
    for ch in chars:
        font = latin if ord(ch) <= 126 else cjk
        adv = font.getlength(ch) / SS + STROKE
        if ch in DOTLESS:
            big = dotted_glyph(font, ch, org, side, stroke)
        elif ch == "I":
            big, extra = serif_i(font, org, side, stroke)
            adv += extra / SS
        else:
            big = draw_glyph(font, ch, org, side, stroke)
        ink = big.getbbox()
        if ink is None:
            glyphs.append((ord(ch), None, 0, 0, adv))
            continue
        big = big.filter(ImageFilter.GaussianBlur(SS * 0.35))
        # crop on whole output pixels measured from the origin, with PAD pixels around the ink
        px0 = (ink[0] - org) // SS - PAD
        py0 = (ink[1] - org) // SS - PAD
        px1 = -((org - ink[2]) // SS) + PAD + (digit_trail if ch.isdigit() else 0)
        py1 = -((org - ink[3]) // SS) + PAD
        cell = big.crop((org + px0 * SS, org + py0 * SS, org + px1 * SS, org + py1 * SS))
        mask = cell.resize((px1 - px0, py1 - py0), Image.LANCZOS)
        glyphs.append((ord(ch), mask, px0, base + py0, adv))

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
    out.png(name + ".png", page, "fonts", manifest=False)

    lines = [
        'info face="%s" size=%d bold=1 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
        'padding=0,0,0,0 spacing=2,2 outline=0' % (face, size),
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 redChnl=4 greenChnl=4 "
        "blueChnl=4" % (line_h, base, PAGE_W, page_h),
        'page id=0 file="%s.png"' % name,
        "chars count=%d" % len(placed),
    ]
    for item in placed:
        code, gx, gy, w, h, xoff, yoff, adv = item[:8]
        lines.append("char id=%-4d x=%-5d y=%-5d width=%-5d height=%-5d xoffset=%-5d yoffset=%-5d xadvance=%-5d "
                     "page=0  chnl=15" % (code, gx, gy, w, h, xoff, yoff, int(round(adv))))
    out.file(name + ".fnt", "\n".join(lines) + "\n", "fonts")
    return line_h


def generate(out):
    ascii_chars = [chr(code) for code in range(32, 127)]
    make_font(out, NAME, SIZE, ascii_chars, "DejaVu Sans Bold", DIGIT_TRAIL)
    make_font(out, TOAST_NAME, TOAST_SIZE, ascii_chars + source_characters(),
              "DejaVu Sans Bold, WenQuanYi Micro Hei")
