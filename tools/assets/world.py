# The shaft itself and the round's effects: backdrop, start line, wall tile, the darkness and its
# light cone, wall-contact puffs, the death burst, the ghost, the chaser and the power-up effects.
import math
import random

from PIL import Image, ImageDraw, ImageFilter

from canvas import OUTLINE, SS, Canvas, rgba, shade

SKY_TOP = (150, 218, 238)
SKY_BOTTOM = (252, 244, 218)
WALL = (206, 150, 92)
WALL_DARK = (160, 104, 62)


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def background():
    """640 x 1136, drawn at the design centre: a soft sky that keeps the dark labels readable."""
    w, h = 640, 1136
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        # banded in 4 px steps: invisible on screen, much smaller as a PNG
        t = (y // 4 * 4) / (h - 1)
        d.line([(0, y), (w, y)], fill=rgba(lerp(SKY_TOP, SKY_BOTTOM, t)))
    c = Canvas(w, h)
    rng = random.Random(7)
    for cx, cy, s in ((130, 170, 1.0), (500, 330, 0.8), (200, 560, 0.7), (470, 760, 0.9), (150, 960, 0.6)):
        col = (255, 255, 255, 150)
        for dx, dy, r in ((-40, 8, 30), (0, -6, 42), (42, 6, 32), (80, 14, 22), (-74, 16, 20)):
            c.circle(cx + dx * s, cy + dy * s, r * s, col)
        c.rounded_rect(cx - 90 * s, cy + 4 * s, cx + 100 * s, cy + 36 * s, 16 * s, col)
    for _ in range(40):
        x, y = rng.uniform(40, 600), rng.uniform(20, 1100)
        c.circle(x, y, rng.uniform(1.5, 3.5), (255, 255, 255, 110))
    layer = c.final()
    img = Image.alpha_composite(img, layer)
    return img


def start_line():
    """640 x 10 centred 5 points above the bird's floor: the bird's soles rest on its top edge."""
    c = Canvas(640, 10)
    c.rounded_rect(0, 0, 640, 10, 5, (255, 255, 255), OUTLINE, 2)
    for i in range(0, 640, 40):
        c.rounded_rect(i + 2, 2, i + 20, 8, 2, (240, 110, 80))
    return c.final()


def wall_tile():
    """The right wall, 24 x 1136, anchored bottom-right; mirrored it is the left wall. The face
    sits 18 points from the screen edge, where a bird bouncing 50 points out shows its body edge.
    Bricks repeat every 71 points so the tile period 1136 = 16 x 71 stays seamless."""
    w, h = 24, 1136
    c = Canvas(w, h)
    face = 6  # x of the inner face in the picture
    c.d.rectangle(c.box(face, -2, w, h + 2), fill=rgba(WALL))
    for row in range(17):
        y0 = row * 71
        c.d.rectangle(c.box(face, y0 - 1.5, w, y0 + 1.5), fill=rgba(WALL_DARK))
        xs = face + (9 if row % 2 else 4)
        c.d.rectangle(c.box(xs, y0, xs + 2.5, y0 + 71), fill=rgba(WALL_DARK))
        c.d.rectangle(c.box(face + 3, y0 + 5, face + 5, y0 + 40), fill=rgba(shade(WALL, 1.3)))
    # shadow on the shaft side, then the dark face line
    for i in range(6):
        c.d.rectangle(c.box(face - i - 1, -2, face - i, h + 2), fill=(30, 20, 20, 60 - i * 10))
    c.d.rectangle(c.box(face, -2, face + 2.5, h + 2), fill=rgba(OUTLINE))
    return c.final()


def darkness():
    """Full-screen dark picture of the exploration mode, shown everywhere except in the cone."""
    w, h = 640, 1136
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = (y // 8 * 8) / (h - 1)
        d.line([(0, y), (w, y)], fill=rgba(lerp((14, 16, 34), (28, 20, 40), t)))
    return img


CONE_W, CONE_H = 520, 440


def cone(alpha_fn):
    """The light cone, apex at its middle right (its anchor), opening to the left."""
    c = Canvas(CONE_W, CONE_H)
    apex = (CONE_W, CONE_H / 2)
    pts = [apex, (24, 10), (0, CONE_H / 2), (24, CONE_H - 10)]
    big = Image.new("L", c.img.size, 0)
    ImageDraw.Draw(big).polygon(c.pts(pts), fill=255)
    big = big.filter(ImageFilter.GaussianBlur(10 * SS))
    return big, c


def cone_stencil():
    big, c = cone(None)
    mask = big.point(lambda v: 255 if v > 90 else 0)
    layer = Image.new("RGBA", c.img.size, (255, 255, 255, 255))
    layer.putalpha(mask)
    return layer.resize((CONE_W, CONE_H), Image.LANCZOS)


def cone_light():
    big, c = cone(None)
    w, h = big.size
    # brighter near the apex, fading towards the open end
    fade = Image.linear_gradient("L").rotate(90, expand=True).resize((w, h))
    fade = fade.point(lambda v: int(40 + 60 * (255 - v) / 255))
    alpha = Image.composite(fade, Image.new("L", (w, h), 0), big)
    layer = Image.new("RGBA", (w, h), (255, 236, 160, 255))
    layer.putalpha(alpha)
    return layer.resize((CONE_W, CONE_H), Image.LANCZOS)


def puff(frame):
    """Wall-contact puff 1..3: an impact burst on the right of the centre, where the right wall is;
    the game mirrors it for the left wall."""
    c = Canvas(96, 96)
    cx, cy = 66, 48
    alpha = [255, 220, 150][frame - 1]
    r_out = [22, 30, 36][frame - 1]
    if frame < 3:
        c.star(cx, cy, r_out, r_out * 0.55, (255, 255, 255, alpha), OUTLINE[:3] + (alpha,), 2.2, n=8, rot=frame * 11)
        c.star(cx, cy, r_out * 0.55, r_out * 0.3, (255, 236, 140, alpha), None, n=8, rot=frame * 11)
    for i, ang in enumerate((-70, -35, 0, 35, 70)):
        a = math.radians(180 + ang)
        d = 10 + frame * 12
        x, y = cx - 26 + d * math.cos(a) * -1, cy + d * math.sin(a)
        r = 7 - frame * 1.5
        c.circle(x, y, r, (255, 255, 255, alpha), OUTLINE[:3] + (alpha,), 1.6)
    return c


def death(frame):
    """Death burst 1..10, 240 x 320. The sprite is centred on the bird's feet; the burst is
    centred 48 points higher, on the body."""
    c = Canvas(240, 320)
    cx, cy = 120, 160 - 48
    t = (frame - 1) / 9.0
    rng = random.Random(11)
    fade = 1.0 - max(0.0, (t - 0.55) / 0.45)
    if frame <= 4:
        r = 28 + frame * 14
        a = int(240 * (1 - frame / 5.0))
        c.star(cx, cy, r * 1.25, r * 0.8, (255, 255, 255, a), OUTLINE[:3] + (a,), 2.5, n=10, rot=frame * 9)
    ring = 30 + t * 80
    c.d.ellipse(c.box(cx - ring, cy - ring, cx + ring, cy + ring), outline=(255, 220, 90, int(230 * fade)),
                width=max(1, int((7 - 5 * t) * SS)))
    for i in range(12):
        a = math.radians(i * 30 + rng.uniform(-8, 8))
        dist = 24 + t * (70 + rng.uniform(0, 25))
        x, y = cx + dist * math.cos(a), cy + dist * math.sin(a) + t * t * 30
        size = (13 - 5 * t) * (1.2 if i % 3 == 0 else 0.9)
        if i % 2 == 0:
            c.star(x, y, size * 1.3, size * 0.55, (255, 214, 60, int(255 * fade)), OUTLINE + (int(255 * fade),), 1.6,
                   rot=-90 + frame * 12)
        else:
            pts = [(x, y - size), (x + size * 0.6, y), (x, y + size * 1.2), (x - size * 0.6, y)]
            c.polygon(pts, (255, 255, 255, int(255 * fade)), OUTLINE[:3] + (int(255 * fade),), 1.6)
    return c


def zuno():
    """Splash logo."""
    c = Canvas(420, 300)
    c.rounded_rect(20, 20, 400, 280, 48, (255, 214, 64), OUTLINE, 5)
    c.rounded_rect(34, 34, 386, 150, 36, (255, 232, 130))
    # a small hopping bird
    c.circle(210, 118, 44, (240, 90, 70), OUTLINE, 4)
    c.ellipse(222, 132, 24, 18, (255, 200, 170))
    c.ellipse(228, 104, 9, 11, (255, 255, 255), OUTLINE, 2.5)
    c.circle(231, 105, 4.5, OUTLINE)
    c.polygon([(250, 112), (272, 120), (250, 128)], (255, 160, 40), OUTLINE, 3)
    c.polygon([(196, 116), (160, 100), (166, 130)], (200, 60, 50), OUTLINE, 3)
    for x in (190, 224):
        c.line([(x, 60), (x + 6, 46)], (255, 255, 255), 4)
    return c


def ghost(frame):
    """Ghost of the last death, 100 x 110, drawn at half opacity by the game."""
    c = Canvas(100, 110)
    bob = [0, -2, -3, -2][frame - 1]
    cx, top = 50, 12 + bob
    wave = [(cx + 40 - i * 10, 96 + bob + (6 if i % 2 else 0) + (frame % 2) * (-3 if i % 2 else 3)) for i in range(9)]
    pts = [(cx - 40, 56 + bob)] + [(cx - 40 + 80 * (1 - math.cos(math.radians(a))) / 2,
                                   56 + bob - 44 * math.sin(math.radians(a))) for a in range(0, 181, 15)]
    pts = pts + [(cx + 40, 96 + bob)] + wave[1:] + [(cx - 40, 96 + bob)]
    c.polygon(pts, (240, 246, 255), OUTLINE, 3)
    c.ellipse(cx - 14, 50 + bob, 6, 8, OUTLINE)
    c.ellipse(cx + 14, 50 + bob, 6, 8, OUTLINE)
    c.ellipse(cx, 70 + bob, 7, 5 + (frame % 2), OUTLINE)
    c.ellipse(cx - 24, 64 + bob, 6, 3.5, (255, 170, 190))
    c.ellipse(cx + 24, 64 + bob, 6, 3.5, (255, 170, 190))
    return c


def chaser(frame):
    """The rising goo of the classic mode, 640 x 84, anchored at its middle bottom. Six frames of a
    wave that loops."""
    w, h = 640, 84
    c = Canvas(w, h)
    ph = (frame - 1) / 6.0 * 2 * math.pi
    pts = [(0, h + 4)]
    for x in range(0, w + 1, 8):
        y = 30 + 7 * math.sin(x / 640.0 * 2 * math.pi * 4 + ph) + 4 * math.sin(x / 640.0 * 2 * math.pi * 9 - ph * 2)
        pts.append((x, y))
    pts.append((w, h + 4))
    goo = (150, 80, 200)
    c.polygon(pts, goo, OUTLINE, 3)
    c.polygon([(x, y + 14) for x, y in pts[1:-1]] + [(w, h + 4), (0, h + 4)], shade(goo, 0.8))
    rng = random.Random(3)
    for i in range(14):
        x = rng.uniform(20, 620)
        y = 52 + rng.uniform(-8, 20) - (frame * 3 + i * 7) % 18
        c.circle(x, y, rng.uniform(3, 7), shade(goo, 1.4), OUTLINE, 1.5)
    for ex in (180, 460):
        ey = 50 + 3 * math.sin(ph + ex)
        c.ellipse(ex - 12, ey, 9, 10, (255, 255, 255), OUTLINE, 2.5)
        c.ellipse(ex + 12, ey, 9, 10, (255, 255, 255), OUTLINE, 2.5)
        c.circle(ex - 10, ey + 2, 4, OUTLINE)
        c.circle(ex + 14, ey + 2, 4, OUTLINE)
        c.line([(ex - 22, ey - 14), (ex - 4, ey - 8)], OUTLINE, 3)
        c.line([(ex + 22, ey - 14), (ex + 4, ey - 8)], OUTLINE, 3)
    return c


def dash_flame(frame):
    """speed1..9: the dash's trail, hung by its middle top from the bird's centre, behind it."""
    w, h = 110, 220
    c = Canvas(w, h)
    rng = random.Random(frame)
    flick = [0, 8, 14, 6, -4, 10, 16, 4, -2][frame - 1]
    for i, (col, sc) in enumerate((((255, 120, 60, 200), 1.0), ((255, 200, 80, 220), 0.7), ((255, 255, 230, 240), 0.4))):
        hw = 42 * sc
        ln = (170 + flick) * (0.55 + 0.45 * sc)
        pts = [(55 - hw, 30), (55 + hw, 30)]
        for k in range(6):
            t = k / 5.0
            pts.append((55 + hw * (1 - t) * 0.9 + rng.uniform(-3, 3), 30 + ln * (0.4 + 0.6 * t)))
        pts.append((55, 30 + ln + 6))
        for k in range(5, -1, -1):
            t = k / 5.0
            pts.append((55 - hw * (1 - t) * 0.9 + rng.uniform(-3, 3), 30 + ln * (0.4 + 0.6 * t)))
        c.polygon(pts, col)
    for k in range(4):
        x = rng.uniform(20, 90)
        c.line([(x, 60 + k * 30), (x, 100 + k * 30 + flick)], (255, 255, 255, 200), 2.5)
    return c


def bubble(frame):
    """bubble1..5: the shield around the bird (drawn at 1.25 x the bird's scale)."""
    s = 120
    c = Canvas(s, s)
    cx = cy = s / 2.0
    wob = [0, 1.5, 2.5, 1.5, 0][frame - 1]
    c.ellipse(cx, cy, 55 + wob, 55 - wob, (170, 225, 255, 70))
    c.d.ellipse(c.box(cx - 55 - wob, cy - 55 + wob, cx + 55 + wob, cy + 55 - wob), outline=(120, 200, 255, 220),
                width=int(3.5 * SS))
    a = math.radians(-130 + frame * 8)
    c.ellipse(cx + 36 * math.cos(a), cy + 36 * math.sin(a), 11, 6, (255, 255, 255, 220))
    c.circle(cx + 26 * math.cos(a + 0.5), cy + 26 * math.sin(a + 0.5), 3.5, (255, 255, 255, 200))
    return c


def bubble_pop(frame):
    """qiqiu1..11: the shield wobbles, then bursts into droplets."""
    s = 120
    c = Canvas(s, s)
    cx = cy = s / 2.0
    if frame <= 5:
        wob = [3, -4, 5, -6, 7][frame - 1]
        c.ellipse(cx, cy, 55 + wob, 55 - wob, (170, 225, 255, 70 + frame * 10))
        c.d.ellipse(c.box(cx - 55 - wob, cy - 55 + wob, cx + 55 + wob, cy + 55 - wob),
                    outline=(120, 200, 255, 230), width=int(3.5 * SS))
    else:
        t = (frame - 6) / 5.0
        alpha = int(230 * (1 - t))
        for i in range(10):
            a = math.radians(i * 36 + 10)
            d = 50 + 18 * t
            c.circle(cx + d * math.cos(a), cy + d * math.sin(a), 5 - 3 * t, (150, 215, 255, alpha))
        if frame == 6:
            c.d.ellipse(c.box(cx - 58, cy - 58, cx + 58, cy + 58), outline=(255, 255, 255, 200), width=int(2 * SS))
    return c


def generate(out):
    from canvas import text
    out.png("background.png", background(), fixed=(640, 1136))
    out.png("line.png", start_line(), fixed=(640, 10))
    out.png("edge1.png", wall_tile(), fixed=(24, 1136))
    for i in range(1, 4):
        out.png("collision%d.png" % i, puff(i), fixed=(96, 96))
    for i in range(1, 11):
        out.png("death%d.png" % i, death(i), fixed=(240, 320))
    out.png("back1.png", darkness(), fixed=(640, 1136))
    out.png("triangle1.png", cone_stencil(), fixed=(CONE_W, CONE_H))
    out.png("triangle.png", cone_light(), fixed=(CONE_W, CONE_H))
    for i in range(1, 5):
        out.png("ghost%d.png" % i, ghost(i))
    for i in range(1, 7):
        out.png("bottomBlock%d.png" % i, chaser(i), fixed=(640, 84))
    for i in range(1, 10):
        out.png("speed%d.png" % i, dash_flame(i))
    for i in range(1, 6):
        out.png("bubble%d.png" % i, bubble(i))
    for i in range(1, 12):
        out.png("qiqiu%d.png" % i, bubble_pop(i))
    z = zuno()
    text(z, 210, 222, "WALLHOPPERS", 40, (255, 255, 255), OUTLINE, 4)
    out.png("zuno.png", z)
