# The 21 character skins: flap frames, facing pictures, trail particle and shop portrait, in the
# normal set (1) and the exploration set (3, light-rimmed so it reads on darkness).
import math
import multiprocessing
import os

from PIL import Image

from canvas import GLOW, OUTLINE, SS, Canvas, mirror, rgba, shade

# The bird sprite is drawn at scale 0.8 with anchor (0.5, 0.12); the game treats its body as a
# circle of radius 32 points centred 48 points above the node. In texture pixels that is a circle
# of radius 40 whose centre sits 60 pixels above the anchor row.
W, H = 128, 144
ANCHOR_Y = H - 0.12 * H  # anchor row, from the top
CX, CY = 64.0, ANCHOR_Y - 60.0
R = 40.0
# The bird's floor is 5 points below the start line's centre; the soles stand on the line's top
# edge, 10 points above the anchor.
SOLE_Y = ANCHOR_Y - 10 / 0.8
OW = 2.5  # part outline width

WING_POSES = {1: 55, 2: 15, 3: -35, 4: 15, 9: -8}

BEAK = (255, 158, 40)
WHITE = (255, 255, 255)
PINK = (255, 140, 150)

SKINS = [
    dict(name="Chick", body=(255, 214, 64), belly=(255, 240, 160), wing="feather", extras=["tuft"]),
    dict(name="Gazork", body=(124, 214, 92), belly=(196, 240, 150), wing="fin", eye="three", mouth="smile",
         extras=["antennae", "spots"]),
    dict(name="Black Dragon", body=(62, 60, 78), belly=(214, 70, 62), wing="bat", wing_col=(120, 40, 52),
         eye="angry", mouth="snout", extras=["dragon_horns", "spines"]),
    dict(name="Penguin", body=(44, 56, 84), belly=(250, 250, 250), wing="flipper", extras=["penguin_face"]),
    dict(name="Elephant", body=(150, 170, 200), belly=(196, 210, 230), wing="ear", mouth="trunk", extras=[]),
    dict(name="Unicorn", body=(250, 246, 252), belly=(255, 225, 240), wing="fairy", mouth="smile",
         extras=["mane", "uni_horn"]),
    dict(name="Santa", body=(220, 50, 50), belly=(255, 235, 220), wing="feather", extras=["beard", "santa_hat"]),
    dict(name="One-Eyed", body=(160, 100, 220), belly=(205, 165, 245), wing="bat", wing_col=(120, 70, 180),
         eye="one", mouth="fang_smile", extras=["horn_nubs"]),
    dict(name="Witch", body=(120, 200, 110), belly=(190, 235, 170), wing="feather", wing_col=(90, 160, 80),
         mouth="beak", extras=["witch_hair", "witch_hat"]),
    dict(name="Fangtooth", body=(40, 130, 170), belly=(120, 200, 220), wing="fin", eye="fish", mouth="fangs",
         extras=["dorsal", "lure"]),
    dict(name="Elfin", body=(170, 230, 120), belly=(230, 250, 190), wing="fairy", mouth="smile",
         extras=["elf_ears", "leaf_cap"]),
    dict(name="Knight", body=(176, 184, 198), belly=(215, 220, 230), wing="feather", wing_col=(150, 156, 170),
         eye="visor", mouth="none", extras=["plume", "helmet_ridge"]),
    dict(name="Wizard", body=(70, 110, 220), belly=(150, 180, 250), wing="feather", extras=["wiz_beard", "wizard_hat"]),
    dict(name="Mage", body=(240, 130, 50), belly=(255, 200, 140), wing="feather", wing_col=(200, 90, 40),
         extras=["hood", "gem"]),
    dict(name="Princess", body=(255, 160, 200), belly=(255, 215, 235), wing="fairy", eye="lash",
         extras=["princess_hair", "crown"]),
    dict(name="Goddess", body=(255, 244, 214), belly=(255, 255, 245), wing="angel", eye="lash", mouth="smile",
         extras=["laurel", "halo"]),
    dict(name="Speed", body=(240, 60, 60), belly=(255, 255, 255), wing="feather", wing_col=(255, 255, 255),
         eye="goggles", extras=["bolt", "speed_lines"]),
    dict(name="Robot", body=(150, 200, 215), belly=(205, 230, 238), wing="metal", eye="square", mouth="grill",
         extras=["bolts", "robo_antenna"]),
    dict(name="Pharaoh", body=(230, 190, 80), belly=(250, 225, 150), wing="feather", wing_col=(60, 90, 180),
         eye="kohl", extras=["nemes", "pharaoh_beard"]),
    dict(name="Vampire", body=(200, 200, 225), belly=(235, 235, 245), wing="bat", wing_col=(60, 30, 60),
         eye="red", mouth="fang_smile", extras=["cape", "widow_peak"]),
    dict(name="Clock", body=(250, 220, 120), belly=(255, 255, 240), wing="feather", wing_col=(220, 180, 80),
         eye="normal", mouth="smile", extras=["clock_face", "bells"]),
]

assert len(SKINS) == 21


def rot(x, y, a):
    c, s = math.cos(a), math.sin(a)
    return (x * c + y * s, -x * s + y * c)


def place(points, px, py, deg):
    a = math.radians(deg)
    out = []
    for x, y in points:
        rx, ry = rot(x, y, a)
        out.append((px + rx, py + ry))
    return out


# ---------------------------------------------------------------- wings (pivot at the shoulder)

def wing_shape(style):
    if style == "bat":
        return [(0, -9), (-16, -16), (-34, -18), (-50, -8), (-44, 0), (-38, 4), (-30, 2), (-24, 8),
                (-16, 6), (-9, 11), (0, 8)]
    if style == "flipper":
        return [(0, -8), (-18, -8), (-34, -2), (-38, 3), (-30, 8), (-14, 9), (0, 8)]
    if style == "metal":
        return [(0, -9), (-36, -12), (-40, -4), (-36, 4), (-30, 8), (0, 8)]
    if style == "fin":
        return [(0, -8), (-20, -14), (-36, -12), (-30, -2), (-34, 6), (-16, 9), (0, 8)]
    # feather
    return [(0, -9), (-14, -12), (-28, -10), (-40, -2), (-33, 1), (-38, 6), (-28, 7), (-31, 11), (-16, 11), (0, 8)]


def draw_wing(c, skin, pose):
    style = skin["wing"]
    col = skin.get("wing_col", shade(skin["body"], 0.85))
    deg = WING_POSES[pose]
    px, py = CX - 8, CY + 10
    if style == "ear":
        # The elephant flaps its big ear instead of a wing.
        a = deg * 0.45
        ear = [(0, -16), (-14, -26), (-32, -24), (-42, -8), (-40, 12), (-28, 26), (-10, 22), (0, 12)]
        pts = place(ear, CX - 12, CY - 6, a)
        c.polygon(pts, col, OUTLINE, OW)
        inner = place([(x * 0.62 - 4, y * 0.62) for x, y in ear], CX - 12, CY - 6, a)
        c.polygon(inner, (240, 180, 190), None)
        return
    if style in ("fairy", "angel", "bat"):
        # Wings behind the body sprout from the upper back, so they show over the shoulder.
        a = deg * 0.7 + 30
        bx, by = CX - 20, CY - 14
        if style == "fairy":
            fill = (200, 240, 255, 200)
            top = place([(x * 0.85, y * 0.85) for x, y in ((0, -4), (-10, -24), (-26, -34), (-40, -26), (-32, -10),
                                                           (0, 2))], bx, by, a)
            low = place([(x * 0.85, y * 0.85) for x, y in ((0, 2), (-26, 4), (-34, 16), (-22, 24), (-6, 14))],
                        bx, by, a - 25)
            c.polygon(low, fill, (70, 110, 150), 2.2)
            c.polygon(top, fill, (70, 110, 150), 2.2)
        elif style == "angel":
            pts = place([(0, -9), (-16, -20), (-34, -24), (-46, -14), (-38, -8), (-44, -2), (-32, 2), (-38, 8),
                         (-22, 9), (0, 8)], bx, by, a)
            c.polygon(pts, (255, 255, 255), OUTLINE, OW)
            c.line(place([(-12, -4), (-30, -6)], bx, by, a), (210, 215, 230), 1.6)
        else:
            pts = place([(x * 0.88, y * 0.88) for x, y in wing_shape("bat")], bx, by, a)
            c.polygon(pts, col, OUTLINE, OW)
            for x in (-16, -30):
                c.line(place([(0, -5), (x * 0.88, -12)], bx, by, a), shade(col, 0.6), 1.5)
        return
    pts = place(wing_shape(style), px, py, deg)
    c.polygon(pts, col, OUTLINE, OW)
    if style == "feather":
        for x0, x1 in ((-14, -22), (-24, -30)):
            seg = place([(x0, -4), (x1, 4)], px, py, deg)
            c.line(seg, shade(col, 0.7), 1.5)
    if style == "metal":
        for x in (-10, -24):
            cx, cy = place([(x, -2)], px, py, deg)[0]
            c.circle(cx, cy, 2.2, (90, 100, 110))


# ---------------------------------------------------------------- face

def draw_eye(c, skin, sparkle=True):
    kind = skin.get("eye", "normal")
    ex, ey = CX + 17, CY - 12
    if kind == "one":
        c.circle(CX + 10, CY - 12, 17, WHITE, OUTLINE, OW)
        c.circle(CX + 15, CY - 11, 8.5, (40, 140, 60))
        c.circle(CX + 16, CY - 11, 4.5, (20, 20, 30))
        c.circle(CX + 12, CY - 15, 2.6, WHITE)
        return
    if kind == "three":
        for dx, dy, r in ((-2, -18, 6), (14, -22, 6.5), (22, -8, 6)):
            c.circle(CX + dx, CY + dy, r, WHITE, OUTLINE, 2)
            c.circle(CX + dx + 2, CY + dy + 0.5, r * 0.45, (30, 20, 40))
        return
    if kind == "visor":
        c.rounded_rect(CX - 6, CY - 20, CX + 36, CY - 8, 5, (50, 56, 70), OUTLINE, 2)
        c.rounded_rect(CX + 8, CY - 17, CX + 30, CY - 11, 3, (120, 230, 255))
        return
    if kind == "square":
        c.rounded_rect(ex - 9, ey - 9, ex + 9, ey + 7, 3, (40, 50, 60), OUTLINE, 2)
        c.rounded_rect(ex - 5, ey - 5, ex + 5, ey + 3, 2, (110, 255, 200))
        c.rounded_rect(ex - 28, ey - 7, ex - 14, ey + 5, 3, (40, 50, 60), OUTLINE, 2)
        c.rounded_rect(ex - 25, ey - 4, ex - 17, ey + 2, 2, (110, 255, 200))
        return
    if kind == "goggles":
        c.line([(CX - 38, CY - 16), (ex - 8, CY - 14)], (60, 60, 70), 4)
        c.circle(ex, ey, 11, (120, 200, 255), (60, 60, 70), 3.5)
        c.circle(ex + 2, ey, 4.5, (20, 20, 30))
        c.circle(ex - 2, ey - 4, 2.5, WHITE)
        return
    pupil = (30, 24, 30)
    if kind == "red":
        pupil = (200, 30, 40)
    if kind == "fish":
        c.circle(ex, ey, 10, (255, 240, 120), OUTLINE, OW)
        c.circle(ex + 2, ey, 5, pupil)
        c.circle(ex, ey - 3, 2, WHITE)
        return
    c.ellipse(ex, ey, 9.5, 11, WHITE, OUTLINE, OW)
    c.ellipse(ex + 3, ey + 1, 4.8, 6, pupil)
    if sparkle:
        c.circle(ex + 1.5, ey - 2.5, 2.2, WHITE)
    if kind == "angry":
        c.line([(ex - 10, ey - 15), (ex + 9, ey - 9)], OUTLINE, 3.2)
    if kind == "lash":
        for dx, dy in ((-2, -12), (4, -13), (9, -10)):
            c.line([(ex + dx, ey - 10), (ex + dx + dx * 0.2 + 1, ey + dy - 2)], OUTLINE, 2)
    if kind == "kohl":
        c.line([(ex - 10, ey - 1), (ex - 16, ey + 2)], (30, 40, 110), 2.5)
        c.arc(ex, ey, 11, 200, 340, (30, 40, 110), 2.2)


def draw_mouth(c, skin):
    kind = skin.get("mouth", "beak")
    bx, by = CX + R - 4, CY + 2
    if kind == "beak":
        col = skin.get("beak", BEAK)
        c.polygon([(bx - 4, by - 9), (bx + 17, by - 1), (bx + 15, by + 2), (bx - 4, by + 8)], col, OUTLINE, OW)
        c.line([(bx - 2, by), (bx + 14, by)], shade(col, 0.7), 1.4)
    elif kind == "smile":
        c.arc(bx - 12, by - 2, 9, 20, 120, OUTLINE, 2.6)
    elif kind == "fang_smile":
        c.arc(bx - 12, by - 2, 9, 20, 130, OUTLINE, 2.6)
        c.polygon([(bx - 12, by + 6), (bx - 8, by + 6), (bx - 10, by + 12)], WHITE, OUTLINE, 1.2)
        c.polygon([(bx - 4, by + 4), (bx, by + 3), (bx - 1, by + 9)], WHITE, OUTLINE, 1.2)
    elif kind == "snout":
        c.ellipse(bx + 2, by + 2, 12, 9, shade(skin["body"], 1.25), OUTLINE, OW)
        c.circle(bx + 6, by - 1, 1.8, OUTLINE)
        c.circle(bx + 9, by + 4, 1.8, OUTLINE)
        c.polygon([(bx - 6, by + 9), (bx - 2, by + 9), (bx - 4, by + 14)], WHITE, OUTLINE, 1.2)
    elif kind == "fangs":
        c.polygon([(bx - 14, by - 4), (bx + 14, by - 8), (bx + 10, by + 12), (bx - 12, by + 10)], (120, 20, 40),
                  OUTLINE, OW)
        for i, x in enumerate((-10, -3, 4, 10)):
            t = by - 6 + i * -0.8
            c.polygon([(bx + x - 2.5, t), (bx + x + 2.5, t - 0.5), (bx + x, t + 8)], WHITE, OUTLINE, 1)
            c.polygon([(bx + x - 2.2, by + 10), (bx + x + 2.2, by + 10), (bx + x + 0.5, by + 3)], WHITE, OUTLINE, 1)
    elif kind == "trunk":
        col = skin["body"]
        pts = [(bx - 8, by - 8), (bx + 10, by - 6), (bx + 20, by + 4), (bx + 22, by + 18), (bx + 15, by + 20),
               (bx + 13, by + 9), (bx + 6, by + 4), (bx - 8, by + 8)]
        c.polygon(pts, col, OUTLINE, OW)
        for t in (0, 5, 10):
            c.line([(bx + 4 + t * 0.9, by - 4 + t * 0.9), (bx + 2 + t * 0.9, by + 3 + t * 0.9)], shade(col, 0.75), 1.3)
        c.polygon([(bx - 10, by + 8), (bx + 2, by + 10), (bx - 8, by + 13)], WHITE, OUTLINE, 1.5)
    elif kind == "grill":
        c.rounded_rect(bx - 20, by + 2, bx - 2, by + 10, 2, (60, 70, 80), OUTLINE, 1.6)
        for x in (-16, -11, -6):
            c.line([(bx + x, by + 4), (bx + x, by + 8)], (180, 190, 200), 1.2, round_caps=False)


# ---------------------------------------------------------------- extras

def extra_back(c, skin, name):
    """Features drawn behind the body."""
    b = skin["body"]
    if name == "spines":
        for ang in (150, 180, 205, 230):
            a = math.radians(ang)
            x, y = CX + R * math.cos(a), CY - R * math.sin(a)
            nx, ny = math.cos(a), -math.sin(a)
            tx, ty = -ny, nx
            c.polygon([(x - tx * 6, y - ty * 6), (x + nx * 12, y + ny * 12), (x + tx * 6, y + ty * 6)],
                      (214, 70, 62), OUTLINE, 2)
    elif name == "cape":
        c.polygon([(CX - 30, CY - 6), (CX - 50, CY + 36), (CX - 30, CY + 30), (CX - 20, CY + 42), (CX + 10, CY + 30),
                   (CX + 20, CY - 4)], (140, 20, 40), OUTLINE, OW)
    elif name == "dorsal":
        c.polygon([(CX - 24, CY - 28), (CX - 26, CY - 50), (CX - 2, CY - 40), (CX + 6, CY - 36)], shade(b, 0.8), OUTLINE, OW)
    elif name == "princess_hair":
        c.ellipse(CX - 30, CY - 6, 16, 30, (250, 200, 90), OUTLINE, OW)
    elif name == "witch_hair":
        for i in range(4):
            c.polygon([(CX - 20, CY - 28 + i * 6), (CX - 50, CY - 8 + i * 12), (CX - 24, CY - 10 + i * 8)],
                      (150, 60, 160), OUTLINE, 2)
    elif name == "nemes":
        c.polygon([(CX - 36, CY - 26), (CX - 50, CY + 30), (CX - 24, CY + 30), (CX + 4, CY - 10)], (250, 210, 80),
                  OUTLINE, OW)
        for i in range(4):
            y = CY - 12 + i * 11
            c.line([(CX - 44 + i * 1.5, y), (CX - 26 + i * 3, y)], (40, 70, 170), 4, round_caps=False)


def extra_front(c, skin, name):
    b = skin["body"]
    top = CY - R
    if name == "tuft":
        for dx, h, a in ((-4, 12, 15), (3, 14, -5), (10, 10, -25)):
            pts = place([(-3, 0), (0, -h), (3, 0)], CX + dx, top + 4, a)
            c.polygon(pts, shade(b, 0.9), OUTLINE, 2)
    elif name == "antennae":
        for sx, tip in ((-8, (CX - 20, top - 14)), (12, (CX + 22, top - 16))):
            c.line([(CX + sx, top + 3), tip], OUTLINE, 2.4)
            c.circle(tip[0], tip[1], 5, (255, 120, 200), OUTLINE, 2)
    elif name == "spots":
        for dx, dy, r in ((-24, 4, 4), (-18, 18, 3), (-10, -26, 3)):
            c.circle(CX + dx, CY + dy, r, shade(b, 0.78))
    elif name == "dragon_horns":
        for dx, lean in ((-8, -1), (14, 1)):
            c.polygon([(CX + dx - 6, top + 8), (CX + dx + lean * 4, top - 12), (CX + dx + lean * 10, top - 16),
                       (CX + dx + 6, top + 8)], (235, 220, 190), OUTLINE, 2)
    elif name == "penguin_face":
        c.ellipse(CX + 14, CY - 10, 20, 16, WHITE)
    elif name == "mane":
        cols = [(255, 110, 130), (255, 190, 90), (120, 220, 140), (110, 170, 255), (190, 130, 255)]
        for i, col in enumerate(cols):
            a = math.radians(100 + i * 26)
            c.circle(CX + (R - 4) * math.cos(a), CY - (R - 4) * math.sin(a), 10, col, OUTLINE, 2)
    elif name == "uni_horn":
        c.polygon([(CX + 6, top + 6), (CX + 18, top - 22), (CX + 18, top + 8)], (255, 210, 80), OUTLINE, 2)
        c.line([(CX + 10, top - 2), (CX + 17, top - 4)], (220, 160, 40), 1.4)
        c.line([(CX + 13, top - 10), (CX + 18, top - 12)], (220, 160, 40), 1.4)
    elif name == "santa_hat":
        c.polygon([(CX - 30, top + 14), (CX - 18, top - 10), (CX - 2, top - 20), (CX - 26, top - 24),
                   (CX - 44, top - 6), (CX - 46, top + 6), (CX - 34, top - 10), (CX + 30, top + 12)],
                  (220, 40, 40), OUTLINE, OW)
        c.rounded_rect(CX - 34, top + 6, CX + 34, top + 18, 6, WHITE, OUTLINE, 2)
        c.circle(CX - 46, top + 8, 7, WHITE, OUTLINE, 2)
    elif name == "beard":
        for dx, dy, r in ((12, 10, 9), (24, 8, 9), (34, 4, 7), (6, 20, 8), (18, 22, 9), (30, 16, 8), (14, 32, 7)):
            c.circle(CX + dx, CY + dy, r, WHITE, OUTLINE, 2)
        for dx, dy, r in ((12, 10, 7), (24, 8, 7), (34, 4, 5), (6, 20, 6), (18, 22, 7), (30, 16, 6), (14, 32, 5)):
            c.circle(CX + dx, CY + dy, r, WHITE)
    elif name == "horn_nubs":
        for dx in (-14, 14):
            c.polygon([(CX + dx - 6, top + 6), (CX + dx, top - 8), (CX + dx + 6, top + 6)], (255, 230, 160), OUTLINE, 2)
    elif name == "witch_hat":
        c.polygon([(CX - 20, top + 6), (CX + 2, top - 22), (CX + 18, top - 18), (CX + 8, top - 16), (CX + 24, top + 6)],
                  (50, 40, 70), OUTLINE, OW)
        c.rounded_rect(CX - 38, top + 2, CX + 40, top + 12, 5, (50, 40, 70), OUTLINE, 2)
        c.polygon([(CX - 19, top + 0), (CX + 23, top + 0), (CX + 21, top - 6), (CX - 17, top - 6)], (160, 70, 200))
    elif name == "lure":
        c.line([(CX + 10, top + 2), (CX + 24, top - 16), (CX + 40, top - 12)], OUTLINE, 2.4, round_caps=False)
        c.circle(CX + 40, top - 8, 6, (255, 250, 160), OUTLINE, 2)
    elif name == "elf_ears":
        c.polygon([(CX - 4, CY - 20), (CX - 34, CY - 34), (CX - 12, CY - 8)], b, OUTLINE, 2)
    elif name == "leaf_cap":
        c.polygon([(CX - 26, top + 14), (CX - 4, top - 10), (CX + 26, top + 12), (CX, top + 4)], (60, 160, 70), OUTLINE, OW)
        c.line([(CX - 4, top - 10), (CX - 8, top - 18)], OUTLINE, 2.2)
    elif name == "plume":
        c.ellipse(CX - 8, top - 6, 18, 9, (220, 50, 60), OUTLINE, 2)
        c.ellipse(CX - 20, top - 2, 10, 7, (220, 50, 60), OUTLINE, 2)
    elif name == "helmet_ridge":
        c.rounded_rect(CX - 4, top - 2, CX + 4, top + 20, 3, shade(b, 0.8), OUTLINE, 1.6)
    elif name == "wizard_hat":
        c.polygon([(CX - 24, top + 8), (CX - 14, top - 20), (CX - 30, top - 24), (CX - 4, top - 20), (CX + 26, top + 8)],
                  (50, 60, 170), OUTLINE, OW)
        c.rounded_rect(CX - 40, top + 2, CX + 40, top + 12, 5, (50, 60, 170), OUTLINE, 2)
        c.star(CX - 2, top - 4, 5.5, 2.4, (255, 230, 90))
        c.star(CX + 12, top + 0, 3.6, 1.6, (255, 230, 90))
    elif name == "wiz_beard":
        pts = [(CX + 8, CY + 4), (CX + 38, CY + 2), (CX + 34, CY + 22), (CX + 24, CY + 44), (CX + 18, CY + 30),
               (CX + 10, CY + 36), (CX + 8, CY + 20)]
        c.polygon(pts, (240, 240, 250), OUTLINE, OW)
        c.line([(CX + 20, CY + 12), (CX + 22, CY + 30)], (200, 200, 215), 1.6)
    elif name == "gem":
        c.polygon([(CX - 2, CY - 34), (CX + 4, CY - 40), (CX + 10, CY - 34), (CX + 4, CY - 26)], (120, 240, 255), OUTLINE, 1.8)
    elif name == "crown":
        pts = [(CX - 20, top + 6), (CX - 22, top - 14), (CX - 11, top - 4), (CX, top - 18), (CX + 11, top - 4),
               (CX + 22, top - 14), (CX + 20, top + 6)]
        c.polygon(pts, (255, 210, 60), OUTLINE, 2.2)
        c.circle(CX, top - 1, 3, (240, 60, 120))
    elif name == "halo":
        c.d.ellipse(c.box(CX - 19, top - 17, CX + 19, top - 1), outline=rgba(OUTLINE), width=int(6.5 * SS))
        c.d.ellipse(c.box(CX - 17.5, top - 15.5, CX + 17.5, top - 2.5), outline=rgba((255, 220, 80)), width=int(3.5 * SS))
    elif name == "laurel":
        for i in range(5):
            a = math.radians(160 - i * 18)
            x, y = CX + (R - 6) * math.cos(a), CY - (R - 6) * math.sin(a)
            c.ellipse(x, y, 6, 3.5, (120, 190, 90), OUTLINE, 1.4)
    elif name == "bolt":
        c.polygon([(CX - 14, CY + 6), (CX - 2, CY + 6), (CX - 8, CY + 16), (CX + 4, CY + 16), (CX - 14, CY + 34),
                   (CX - 10, CY + 22), (CX - 20, CY + 22)], (255, 220, 60), OUTLINE, 1.8)
    elif name == "speed_lines":
        for dy in (-14, 0, 14):
            c.line([(CX - R - 16, CY + dy), (CX - R - 4, CY + dy)], (255, 255, 255), 3)
            c.line([(CX - R - 16, CY + dy), (CX - R - 4, CY + dy)], OUTLINE, 1)
    elif name == "bolts":
        for dx, dy in ((-26, -16), (-30, 10), (-14, 30)):
            c.circle(CX + dx, CY + dy, 3, (100, 120, 130), OUTLINE, 1)
    elif name == "robo_antenna":
        c.line([(CX, top + 2), (CX, top - 14)], OUTLINE, 3)
        c.circle(CX, top - 16, 5, (255, 80, 80), OUTLINE, 2)
    elif name == "pharaoh_beard":
        c.rounded_rect(CX + 20, CY + 12, CX + 28, CY + 32, 3, (40, 70, 170), OUTLINE, 1.8)
    elif name == "nemes":
        c.polygon([(CX - 30, top + 18), (CX - 24, top + 2), (CX, top - 4), (CX + 24, top + 2), (CX + 34, top + 18),
                   (CX + 24, top + 14), (CX - 20, top + 16)], (250, 210, 80), OUTLINE, OW)
        for dx in (-14, -2, 10, 22):
            c.line([(CX + dx, top + 0), (CX + dx + 2, top + 14)], (40, 70, 170), 3.4, round_caps=False)
        c.polygon([(CX + 4, top - 2), (CX + 10, top - 10), (CX + 14, top - 2)], (60, 160, 80), OUTLINE, 1.4)
    elif name == "widow_peak":
        c.polygon([(CX - 34, top + 20), (CX - 20, top + 4), (CX, top), (CX + 20, top + 4), (CX + 30, top + 14),
                   (CX + 6, top + 10), (CX - 2, top + 18), (CX - 12, top + 10)], (40, 30, 50), OUTLINE, 2)
    elif name == "clock_face":
        fx, fy = CX + 10, CY + 14
        c.circle(fx, fy, 15, WHITE, OUTLINE, 2.2)
        for i in range(12):
            a = math.radians(i * 30)
            c.line([(fx + 10.5 * math.cos(a), fy + 10.5 * math.sin(a)), (fx + 12.5 * math.cos(a), fy + 12.5 * math.sin(a))],
                   OUTLINE, 1.2)
        c.line([(fx, fy), (fx, fy - 9)], OUTLINE, 2)
        c.line([(fx, fy), (fx + 7, fy + 3)], (200, 40, 40), 2)
        c.circle(fx, fy, 2, OUTLINE)
    elif name == "bells":
        for dx in (-20, 20):
            c.line([(CX + dx * 0.6, top + 10), (CX + dx, top - 2)], OUTLINE, 2.4)
            c.ellipse(CX + dx, top - 6, 10, 8, (230, 180, 60), OUTLINE, 2)
        c.line([(CX - 24, top - 16), (CX + 24, top - 16)], OUTLINE, 2)
        c.circle(CX, top - 18, 3.5, (230, 180, 60), OUTLINE, 1.5)


BACK_EXTRAS = {"spines", "cape", "dorsal", "princess_hair", "witch_hair"}
NEMES_BACK = "nemes"


def draw_body(c, skin):
    # feet first: they hang under the body down to the anchor row
    foot = (255, 150, 40) if skin["name"] not in ("Robot", "Knight") else (110, 120, 135)
    for fx in (CX - 11, CX + 9):
        c.line([(fx, CY + R - 8), (fx, SOLE_Y - 3)], OUTLINE, 6)
        c.line([(fx, CY + R - 8), (fx, SOLE_Y - 3)], foot, 3.2)
        c.ellipse(fx + 3.5, SOLE_Y - 3.4, 7.5, 3.4, foot, OUTLINE, 1.8)
    c.circle(CX, CY, R, skin["body"], OUTLINE, OW)
    # belly, kept inside the body circle
    c.ellipse(CX + 6, CY + 14, 24, 20, skin["belly"])
    # soft top highlight
    c.ellipse(CX - 14, CY - 24, 10, 6, shade(skin["body"], 1.35))


def paint(skin, pose, exploration=False, supersampled=False):
    """One picture of a skin facing right; pose is a wing key of WING_POSES. `supersampled` keeps
    the drawing at SS times the size (the icons start from it)."""
    c = Canvas(W, H)
    s = dict(skin)
    if exploration:
        s["body"] = shade(skin["body"], 1.12) if sum(skin["body"][:3]) < 600 else skin["body"]
    extras = s.get("extras", [])
    for e in extras:
        if e in BACK_EXTRAS:
            extra_back(c, s, e)
    if "nemes" in extras:
        extra_back(c, s, "nemes")
    if s["wing"] in ("bat", "fairy", "angel"):
        draw_wing(c, s, pose)
    draw_body(c, s)
    if "hood" in extras:
        # drawn over the body and no larger than it: the hood must not make the bird look bigger
        # than it hits; then the face opening
        c.ellipse(CX - 1, CY - 1, R + 1.5, R + 1.5, (150, 40, 80), OUTLINE, OW)
        c.ellipse(CX + 10, CY - 4, 27, 28, s["body"])
    draw_eye(c, s)
    draw_mouth(c, s)
    if s.get("eye", "normal") in ("normal", "lash", "angry", "kohl", "red", "fish"):
        c.ellipse(CX + 22, CY + 10, 6, 3.5, PINK + (150,))
    for e in extras:
        if e not in BACK_EXTRAS:
            extra_front(c, s, e)
    if s["wing"] not in ("bat", "fairy", "angel"):
        draw_wing(c, s, pose)
    if exploration:
        c.silhouette_outline((255, 246, 200, 255), 1.6)
        c.silhouette_outline((255, 220, 120, 150), 3.2, blur=1.6)
    else:
        c.silhouette_outline(OUTLINE, 0.8)
    return c.img if supersampled else c.final()


def paint_trail(skin):
    c = Canvas(32, 32)
    col = skin["body"]
    c.polygon([(16, 2), (24, 12), (22, 24), (16, 30), (10, 24), (8, 12)], col, OUTLINE, 2)
    c.line([(16, 6), (16, 27)], shade(col, 0.7), 1.5)
    c.ellipse(13, 12, 2.5, 4, shade(col, 1.4))
    return c.final()


def paint_portrait(skin, standing):
    c = Canvas(120, 120)
    c.circle(60, 60, 56, (255, 247, 225), OUTLINE, 3)
    c.circle(60, 60, 48, shade(skin["belly"], 1.1))
    big = standing.resize((int(W * 0.86 * SS), int(H * 0.86 * SS)), Image.LANCZOS)
    c.paste(big, 60 - W * 0.43, 60 - H * 0.43 - 2)
    return c.final()


def render(i):
    """All pictures of skin i, as (name, image, size) in a fixed order."""
    skin = SKINS[i]
    items = []
    for sset, expl in ((1, False), (3, True)):
        frames = {pose: paint(skin, pose, expl) for pose in (1, 2, 3, 4, 9)}
        for n in (1, 2, 3, 4, 9):
            items.append(("skinani%d_%d_%d.png" % (i, sset, n), frames[n], (W, H)))
        items.append(("skinani%d_%d_10.png" % (i, sset), mirror(frames[9]), (W, H)))
        if sset == 1:
            items.append(("skinani%d_1_7.png" % i, paint_trail(skin), (32, 32)))
            items.append(("skinani%d_1_11.png" % i, paint_portrait(skin, frames[9]), (120, 120)))
    return items


def generate(out):
    # Each skin renders in its own process; saving stays in order, so the output is the same.
    with multiprocessing.Pool(min(len(SKINS), os.cpu_count() or 1)) as pool:
        for items in pool.map(render, range(len(SKINS))):
            for name, img, size in items:
                out.png(name, img, "roles", fixed=size)


def names():
    return [s["name"] for s in SKINS]
