# Everything the bird meets in the shaft: spikes and vines on the walls, the bee, the leaf, the
# launcher pen, coin flowers with their burst, the three pickups with their halo and PropC's burst.
# Shapes follow the outlines the collision tests use, so what the player sees is what hits.
import math

from canvas import OUTLINE, Canvas, shade

# ---------------------------------------------------------------- helpers

def centred(w, h):
    """A canvas whose coordinates are offsets from the picture centre, y up (the game's offsets)."""
    c = Canvas(w, h)
    return c


def clipped(c, pts, draw):
    """Run `draw` on a scratch canvas and keep only what falls inside the polygon `pts`."""
    from PIL import Image, ImageChops, ImageDraw
    tmp = Canvas(c.w, c.h)
    draw(tmp)
    mask = Image.new("L", tmp.img.size, 0)
    ImageDraw.Draw(mask).polygon(tmp.pts(pts), fill=255)
    tmp.img.putalpha(ImageChops.multiply(tmp.img.getchannel("A"), mask))
    c.paste(tmp.img, 0, 0)


def to_px(w, h, pts):
    """Offsets from the centre, y up -> picture pixels, y down."""
    return [(w / 2.0 + x, h / 2.0 - y) for x, y in pts]


# ---------------------------------------------------------------- wall spike

SPIKE_W, SPIKE_H = 72, 80
# tip and the two wall-side corners, around the piece's position (the picture centre), y up
SPIKE = [(-32, 4), (28, 36), (28, -38)]


def spike():
    c = Canvas(SPIKE_W, SPIKE_H)
    tip, b, cc = to_px(SPIKE_W, SPIKE_H, SPIKE)
    # base plate that sinks into the wall
    c.rounded_rect(b[0] - 2, b[1] - 2, SPIKE_W + 4, cc[1] + 2, 4, (150, 110, 80), OUTLINE, 2)
    mid = ((b[0] + cc[0]) / 2.0, (b[1] + cc[1]) / 2.0)
    c.polygon([tip, b, mid], (238, 242, 248))
    c.polygon([tip, mid, cc], (176, 186, 204))
    c.line([tip, (mid[0] - 4, mid[1])], (255, 255, 255), 1.4)
    c.polygon([tip, b, cc], None, OUTLINE, 2.4)
    return c


# ---------------------------------------------------------------- vines

VINE_W = 160
# One outline per animation frame, keyed by the frame's picture height. Points are offsets from
# the frame's centre, y up, on the right wall (the shaft to the left). Each polygon runs from the
# reaching tip along the top edge to the wall and back along the bottom edge.
VINE_FRAMES = [
    (72, [(-72.5, 3), (-16.5, 36), (72.5, 17), (72.5, -26)]),
    (60, [(-72, 8), (-36, 30), (72, 24), (72, -23)]),
    (64, [(-76, 21), (-17, 11), (-17, 21), (76, 20), (76, -24), (-25, -16)]),
    (66, [(-76, 6), (5, 23), (76, 21), (76, -21), (-42, -19)]),
    (63, [(-76, 0), (6, 16), (76, 19), (76, -16), (-15, -18)]),
    (67, [(-76, -17), (-22, 19), (76, 21), (76, -26), (-9, -9)]),
]
VINE_GREEN = (92, 178, 74)


def vine(index):
    h, poly = VINE_FRAMES[index]
    c = Canvas(VINE_W, h)
    pts = to_px(VINE_W, h, poly)
    c.polygon(pts, VINE_GREEN)
    tip = pts[0]
    wall = [p for p in pts if p[0] > VINE_W - 12]
    wall_mid = (wall[0][0], sum(p[1] for p in wall) / len(wall))
    # a darker lower band: the shape itself, lowered, kept inside the shape
    clipped(c, pts, lambda t: t.polygon([(x, y + 7) for x, y in pts], shade(VINE_GREEN, 0.78)))
    clipped(c, pts, lambda t: t.polygon([(x, y + 12) for x, y in pts], shade(VINE_GREEN, 0.62)))
    # twisted strands: diagonal stripes inside the shape
    def strands(t):
        for x in range(-40, VINE_W + 40, 14):
            t.line([(x + index * 2, -4), (x + index * 2 + 22, h + 4)], shade(VINE_GREEN, 0.7), 3, round_caps=False)
    clipped(c, pts, strands)
    # a lighter rim along the top edge, then leaves and thorn marks along the stem
    clipped(c, pts, lambda t: t.line(pts[:-1 if len(pts) == 4 else -2], shade(VINE_GREEN, 1.35), 5))
    for k, tt in enumerate((0.25, 0.5, 0.75)):
        x = wall_mid[0] + (tip[0] - wall_mid[0]) * tt
        y = wall_mid[1] + (tip[1] - wall_mid[1]) * tt
        flip = -1 if (k + index) % 2 else 1
        clipped(c, pts, lambda t, x=x, y=y, flip=flip: (
            t.polygon([(x - 9, y), (x, y - 7 * flip), (x + 9, y), (x, y + 3 * flip)], (150, 222, 100), OUTLINE, 1.4),
            t.line([(x - 7, y), (x + 7, y)], (90, 160, 70), 1.0)))
    c.polygon(pts, None, OUTLINE, 2.4)
    return c


# ---------------------------------------------------------------- bee

BEE_W, BEE_H = 150, 150
# Drawn 10 points (12.5 pixels at the sprite's 0.8 scale) below the picture centre: the sprite bobs
# up to 20 points above the node, so the bee stays centred on its deadly disc on average.
BEE_DY = 12.5


def bee(frame):
    c = Canvas(BEE_W, BEE_H)
    cx, cy = BEE_W / 2.0, BEE_H / 2.0 + BEE_DY
    # Everything stays within 60 pixels (48 points) of the body's centre: the reach of the deadly disc
    # less the bird's body radius, so the bird dies when it touches what it sees.
    flap = [18, 8, -6, -14, -4, 10][frame - 1]
    # body with stripes kept inside it, then the wings on its back, then the face
    body = []
    for i in range(48):
        a = i * math.pi * 2 / 48
        body.append((cx + 59 * math.cos(a), cy + 58 * math.sin(a)))
    c.ellipse(cx, cy, 59, 58, (255, 204, 40))
    clipped(c, body, lambda t: [t.rounded_rect(cx + dx - 9, cy - 60, cx + dx + 9, cy + 60, 4, (70, 46, 34))
                                for dx in (-34, 28)])
    c.d.ellipse(c.box(cx - 59, cy - 58, cx + 59, cy + 58), outline=OUTLINE, width=12)
    c.polygon([(cx + 50, cy + 6), (cx + 59, cy + 11), (cx + 50, cy + 16)], (60, 40, 30), OUTLINE, 2)
    for side in (-1, 1):
        wing = Canvas(BEE_W, BEE_H)
        wing.ellipse(cx + side * 40, cy - 28, 9, 14, (225, 245, 255, 235), OUTLINE, 2.4)
        wing.ellipse(cx + side * 39, cy - 31, 3, 7, (255, 255, 255, 210))
        from PIL import Image
        rotated = wing.img.rotate(-side * flap, resample=Image.BICUBIC,
                                  center=((cx + side * 34) * 4, (cy - 16) * 4))
        c.paste(rotated, 0, 0)
    c.ellipse(cx - 10, cy - 10, 12, 13, (255, 255, 255), OUTLINE, 2.2)
    c.ellipse(cx + 18, cy - 10, 12, 13, (255, 255, 255), OUTLINE, 2.2)
    c.circle(cx - 7, cy - 8, 6, OUTLINE)
    c.circle(cx + 21, cy - 8, 6, OUTLINE)
    c.circle(cx - 9, cy - 11, 2.2, (255, 255, 255))
    c.circle(cx + 19, cy - 11, 2.2, (255, 255, 255))
    # angry brows: it is the deadly one
    c.line([(cx - 22, cy - 28), (cx - 2, cy - 22)], OUTLINE, 3)
    c.line([(cx + 30, cy - 28), (cx + 10, cy - 22)], OUTLINE, 3)
    c.arc(cx + 4, cy + 18, 8, 200, 340, OUTLINE, 2.4)
    for side in (-1, 1):
        c.line([(cx + side * 8, cy - 44), (cx + side * 14, cy - 52)], OUTLINE, 2.4)
        c.circle(cx + side * 14, cy - 53, 3.5, OUTLINE)
    c.ellipse(cx + 26, cy + 30, 8, 4, (255, 170, 40))
    return c


# ---------------------------------------------------------------- leaf

LEAF_W, LEAF_H = 60, 310
# tip, left bulge, foot, right bulge (offsets from the node, y up): the sides the bird bounces off
LEAF = [(4, 150.5), (-15, -39.5), (2, -148.5), (26, -34.5)]


def leaf(frame):
    c = Canvas(LEAF_W, LEAF_H)
    # the hit animation bends the tip a little; the outline stays within a few points of the test
    bend = [0, -2, 1.5, -1][frame - 1]
    tip, left, foot, right = to_px(LEAF_W, LEAF_H, LEAF)
    tip = (tip[0] + bend, tip[1])
    green, dark = (120, 200, 80), (80, 150, 56)
    c.polygon([tip, left, foot], green)
    c.polygon([tip, right, foot], dark)
    vein = [tip, ((tip[0] + foot[0]) / 2.0 + 2, (tip[1] + foot[1]) / 2.0), foot]
    c.line(vein, (220, 250, 190), 2.4)
    # side veins, kept inside the outline the bird bounces off
    def sprigs(t_canvas):
        for t in (0.2, 0.35, 0.5, 0.65, 0.8):
            y = tip[1] + (foot[1] - tip[1]) * t
            x = tip[0] + (foot[0] - tip[0]) * t + 1
            t_canvas.line([(x, y), (x - 8, y - 14)], (180, 235, 150), 1.6)
            t_canvas.line([(x, y), (x + 10, y - 16)], (160, 215, 130), 1.6)
    clipped(c, [tip, left, foot, right], sprigs)
    c.polygon([tip, left, foot, right], None, OUTLINE, 2.4)
    return c


# ---------------------------------------------------------------- launcher pen

PEN_W, PEN_H = 110, 100


def pen(frame):
    """The pen stands on its bottom edge (anchor (0.5, 0)). Frame 1 is the standing pen whose box
    catches the bird; 2 to 7 squash it, spring it up and settle it."""
    c = Canvas(PEN_W, PEN_H)
    squash = [0, 8, 14, -1, 0, 3, 0][frame - 1]
    cx = PEN_W / 2.0
    base_top = PEN_H - 20
    # the rim of the standing cup is the top of the box that catches the bird
    cup_top = 9 + squash
    cup_bot = cup_top + 34
    # spring coil from the base up to the cup
    n = 4
    for i in range(n + 1):
        y = base_top - i * (base_top - cup_bot) / float(n)
        c.d.ellipse(c.box(cx - 18, y - 3.5, cx + 18, y + 3.5), outline=OUTLINE, width=16)
        c.d.ellipse(c.box(cx - 17, y - 2.5, cx + 17, y + 2.5), outline=(190, 196, 210, 255), width=8)
    c.rounded_rect(cx - 46, base_top, cx + 46, PEN_H - 2, 8, (96, 160, 220), OUTLINE, 2.5)
    c.rounded_rect(cx - 30, base_top + 5, cx + 10, base_top + 9, 2, (160, 205, 245))
    # the cup that catches the bird
    c.polygon([(cx - 46, cup_top), (cx + 46, cup_top), (cx + 32, cup_bot), (cx - 32, cup_bot)], (250, 110, 90),
              OUTLINE, 2.5)
    c.rounded_rect(cx - 52, cup_top - 7, cx + 52, cup_top + 7, 6, (255, 150, 120), OUTLINE, 2.5)
    c.ellipse(cx, cup_top, 42, 3, (150, 50, 50))
    c.star(cx, cup_top + 20, 8, 3.5, (255, 230, 90), OUTLINE, 1.4)
    if frame in (4, 5):
        # the throw: sparkles on the cup (the box leaves no room above it)
        for dx in (-26, 26):
            c.star(cx + dx, cup_top + 16, 5, 2, (255, 255, 255), OUTLINE, 1.2)
    return c


# ---------------------------------------------------------------- coin flower and its burst

FLOWER = 72
GOLD = (255, 206, 48)


def flower(frame):
    c = Canvas(FLOWER, FLOWER)
    cx = cy = FLOWER / 2.0
    grow = [0, 1.5, 3][frame - 1]
    # a round bed under the petals: the flower is taken when the bird's body touches its rim
    c.circle(cx, cy, 34, (255, 196, 206), OUTLINE, 2)
    for i in range(6):
        a = math.radians(i * 60 + frame * 10)
        c.ellipse(cx + 20 * math.cos(a), cy + 20 * math.sin(a), 11 + grow * 0.5, 11 + grow * 0.5, (255, 140, 160),
                  OUTLINE, 2)
    coin(c, cx, cy, 17 + grow)
    return c


def coin(c, cx, cy, r):
    c.circle(cx, cy, r, GOLD, OUTLINE, 2.4)
    c.circle(cx, cy, r * 0.68, shade(GOLD, 0.86))
    c.rounded_rect(cx - r * 0.12, cy - r * 0.42, cx + r * 0.12, cy + r * 0.42, 2, (255, 240, 160))
    c.ellipse(cx - r * 0.45, cy - r * 0.45, r * 0.2, r * 0.12, (255, 255, 230))


def gold_piece(i):
    """Quarter i of a coin (1 lower left, 2 lower right, 3 upper left, 4 upper right: the way each
    piece flies), drawn where it sits in the whole coin so the four start as one."""
    size = 64
    c = Canvas(size, size)
    full = Canvas(size, size)
    coin(full, 32, 32, 27)
    img = full.img
    from PIL import Image
    mask = Image.new("L", img.size, 0)
    from PIL import ImageDraw
    s = img.size[0]
    half = s // 2
    gap = 3
    x0 = 0 if i in (1, 3) else half + gap
    y0 = half + gap if i in (1, 2) else 0
    ImageDraw.Draw(mask).rectangle([x0, y0, x0 + half - gap - 1, y0 + half - gap - 1], fill=255)
    piece = Image.new("RGBA", img.size, (0, 0, 0, 0))
    piece.paste(img, (0, 0), mask)
    c.img = piece
    c.silhouette_outline(OUTLINE, 1.2)
    return c


# ---------------------------------------------------------------- pickups

HALO = 64


def halo(frame):
    c = Canvas(HALO, HALO)
    cx = cy = HALO / 2.0
    c.circle(cx, cy, 30, (255, 250, 200, 70))
    c.circle(cx, cy, 24, (255, 250, 220, 60))
    c.d.ellipse(c.box(cx - 31, cy - 31, cx + 31, cy + 31), outline=(255, 220, 90, 235), width=14)
    for i in range(4):
        a = math.radians(i * 90 + frame * 22.5)
        c.star(cx + 27 * math.cos(a), cy + 27 * math.sin(a), 4.5, 1.8, (255, 255, 255, 230))
    return c


def icon_disc(c, cx, cy, col):
    c.circle(cx, cy, 36, col, OUTLINE, 3)
    c.circle(cx - 10, cy - 12, 12, shade(col, 1.35))


def item_push():
    c = Canvas(80, 80)
    icon_disc(c, 40, 40, (255, 140, 60))
    for dy in (8, -10):
        c.polygon([(40, 22 + dy - 8), (58, 42 + dy - 8), (48, 42 + dy - 8), (48, 52 + dy), (32, 52 + dy),
                   (32, 42 + dy - 8), (22, 42 + dy - 8)], (255, 255, 255), OUTLINE, 2.2)
    return c


def item_avoid():
    c = Canvas(80, 80)
    icon_disc(c, 40, 40, (90, 190, 250))
    c.polygon([(40, 18), (60, 26), (57, 46), (40, 62), (23, 46), (20, 26)], (255, 255, 255), OUTLINE, 2.4)
    c.polygon([(40, 25), (53, 30), (51, 44), (40, 55)], (170, 225, 255))
    return c


def item_remove():
    c = Canvas(80, 80)
    icon_disc(c, 40, 40, (150, 110, 230))
    # a spike pulled into a wall, with an arrow
    c.rounded_rect(52, 18, 62, 62, 3, (206, 150, 92), OUTLINE, 2)
    c.polygon([(30, 40), (52, 30), (52, 50)], (238, 242, 248), OUTLINE, 2)
    c.line([(20, 58), (40, 58)], (255, 255, 255), 4)
    c.polygon([(40, 52), (48, 58), (40, 64)], (255, 255, 255), OUTLINE, 1.4)
    return c


def absopt(frame):
    """PropC's burst, 6 frames: a ring of sparks opening up and fading."""
    c = Canvas(140, 140)
    cx = cy = 70
    t = (frame - 1) / 5.0
    alpha = int(255 * (1 - t * 0.8))
    r = 20 + 44 * t
    c.d.ellipse(c.box(cx - r, cy - r, cx + r, cy + r), outline=(190, 150, 255, alpha), width=int((8 - 5 * t) * 4))
    for i in range(8):
        a = math.radians(i * 45 + 22.5 * t)
        d = 16 + 48 * t
        c.star(cx + d * math.cos(a), cy + d * math.sin(a), 9 - 4 * t, 3.5 - t, (255, 240, 140, alpha),
               OUTLINE[:3] + (alpha,), 1.4)
    if frame <= 2:
        c.circle(cx, cy, 24 - frame * 6, (255, 255, 255, 200))
    return c


def generate(out):
    out.png("block.png", spike(), fixed=(SPIKE_W, SPIKE_H))
    for i, (h, _poly) in enumerate(VINE_FRAMES):
        out.png("tengman_%d.png" % (i + 1), vine(i), fixed=(VINE_W, h))
    for i in range(1, 7):
        out.png("bee_%d.png" % i, bee(i), fixed=(BEE_W, BEE_H))
    for i in range(1, 5):
        out.png("leaf%d.png" % i, leaf(i), fixed=(LEAF_W, LEAF_H))
    for i in range(1, 8):
        out.png("pen%d.png" % i, pen(i), fixed=(PEN_W, PEN_H))
    for i in range(1, 4):
        out.png("flower_%d.png" % i, flower(i), fixed=(FLOWER, FLOWER))
    for i in range(1, 5):
        out.png("gold_big%d.png" % i, gold_piece(i), fixed=(64, 64))
    for i in range(1, 5):
        out.png("%d.png" % i, halo(i), fixed=(HALO, HALO))
    out.png("push.png", item_push(), fixed=(80, 80))
    out.png("avoid.png", item_avoid(), fixed=(80, 80))
    out.png("remove.png", item_remove(), fixed=(80, 80))
    for i in range(1, 7):
        out.png("absopt%d.png" % i, absopt(i), fixed=(140, 140))
