# Pictures of the screens: title logo, menu buttons, ready pages' lights, game-over pieces, the
# rating prompt and the shop's buttons. Labels drawn by the game sit on some of them, so those
# stay free of text.
import math

from PIL import Image, ImageFilter

from canvas import OUTLINE, SS, Canvas, rgba, shade, text

BROWN = (72, 38, 26)


def logo():
    """Title logo, 560 x 220, dropped in at the top of the screen."""
    c = Canvas(560, 220)
    # a hopping bird between the two words
    cols = [(255, 110, 90), (255, 180, 60), (255, 214, 64), (120, 210, 110), (90, 180, 240), (170, 130, 240)]
    x = 52
    for i, ch in enumerate("WALL"):
        text(c, x + i * 64, 62, ch, 78, cols[i % 6], OUTLINE, 7)
    x = 34
    for i, ch in enumerate("HOPPERS"):
        text(c, x + i * 70, 160, ch, 78, cols[(i + 2) % 6], (255, 255, 255), 0)
    # draw the outlined word again so each letter has the same rim as the first line
    c2 = Canvas(560, 220)
    for i, ch in enumerate("HOPPERS"):
        text(c2, x + i * 70, 160, ch, 78, cols[(i + 2) % 6], OUTLINE, 7)
    c.paste(c2.img, 0, 0)
    c.circle(440, 64, 34, (255, 214, 64), OUTLINE, 4)
    c.ellipse(452, 56, 8, 9, (255, 255, 255), OUTLINE, 2.5)
    c.circle(455, 57, 4, OUTLINE)
    c.polygon([(472, 62), (492, 70), (472, 78)], (255, 150, 40), OUTLINE, 3)
    c.polygon([(420, 66), (394, 52), (400, 80)], (240, 180, 40), OUTLINE, 3)
    for dx in (-14, 6):
        c.line([(440 + dx, 30), (446 + dx, 16)], (255, 255, 255), 3)
    c.silhouette_outline((255, 255, 255, 255), 3)
    return c


def round_button(col, draw_icon, size=104):
    c = Canvas(size, size)
    r = size / 2.0 - 3
    m = size / 2.0
    c.circle(m, m + 3, r, shade(col, 0.6), OUTLINE, 3)
    c.circle(m, m - 1, r - 1, col, OUTLINE, 3)
    c.ellipse(m - r * 0.35, m - r * 0.5, r * 0.35, r * 0.2, shade(col, 1.45))
    draw_icon(c, m, m - 1)
    return c


def icon_lantern(c, x, y):
    c.line([(x - 10, y - 24), (x, y - 32), (x + 10, y - 24)], OUTLINE, 3)
    c.rounded_rect(x - 14, y - 24, x + 14, y + 20, 6, (255, 230, 120), OUTLINE, 3)
    c.ellipse(x, y - 2, 6, 10, (255, 160, 40))
    c.rounded_rect(x - 18, y + 18, x + 18, y + 26, 3, (90, 70, 60), OUTLINE, 2)


def icon_rocket(c, x, y):
    for dy in (10, -8):
        c.polygon([(x, y + dy - 22), (x + 20, y + dy - 2), (x + 9, y + dy - 2), (x + 9, y + dy + 10),
                   (x - 9, y + dy + 10), (x - 9, y + dy - 2), (x - 20, y + dy - 2)], (255, 255, 255), OUTLINE, 2.5)


def icon_star(c, x, y):
    c.star(x, y + 2, 28, 12, (255, 255, 255), OUTLINE, 2.5)


def icon_share(c, x, y):
    pts = [(x + 16, y - 16), (x - 16, y), (x + 16, y + 16)]
    c.line(pts, OUTLINE, 7)
    c.line(pts, (255, 255, 255), 3.5)
    for px, py in pts:
        c.circle(px, py, 9, (255, 255, 255), OUTLINE, 2.5)


def speaker(c, x, y):
    c.polygon([(x - 24, y - 8), (x - 14, y - 8), (x, y - 20), (x, y + 20), (x - 14, y + 8), (x - 24, y + 8)],
              (255, 255, 255), OUTLINE, 2.5)


def icon_sound_on(c, x, y):
    speaker(c, x - 2, y)
    for r in (10, 18):
        c.arc(x + 2, y, r, -50, 50, OUTLINE, 6)
        c.arc(x + 2, y, r, -48, 48, (255, 255, 255), 3)


def icon_sound_off(c, x, y):
    speaker(c, x - 2, y)
    for a, b in (((x + 6, y - 10), (x + 22, y + 10)), ((x + 6, y + 10), (x + 22, y - 10))):
        c.line([a, b], OUTLINE, 7)
        c.line([a, b], (255, 255, 255), 3.5)


def icon_shirt(c, x, y):
    c.polygon([(x - 10, y - 22), (x - 28, y - 12), (x - 20, y), (x - 14, y - 4), (x - 14, y + 22), (x + 14, y + 22),
               (x + 14, y - 4), (x + 20, y), (x + 28, y - 12), (x + 10, y - 22), (x, y - 14)], (255, 255, 255),
              OUTLINE, 2.5)
    c.star(x, y + 6, 7, 3, (255, 120, 160))


def icon_more(c, x, y):
    for dx in (-12, 12):
        for dy in (-12, 12):
            c.rounded_rect(x + dx - 9, y + dy - 9, x + dx + 9, y + dy + 9, 4, (255, 255, 255), OUTLINE, 2.5)


MENU = [
    ("button1.png", (60, 70, 140), icon_lantern),      # exploration mode
    ("button2.png", (255, 140, 60), icon_rocket),      # advance mode
    ("button4.png", (255, 200, 50), icon_star),        # rate
    ("button5.png", (90, 200, 110), icon_share),       # share
    ("button6.png", (80, 180, 240), icon_sound_on),    # sound on
    ("button61.png", (150, 160, 175), icon_sound_off),  # sound off
    ("button7.png", (250, 120, 170), icon_shirt),      # skin shop
    ("button8.png", (160, 120, 230), icon_more),       # more games
]


def return_button():
    def arrow(c, x, y):
        c.polygon([(x - 20, y), (x, y - 18), (x, y - 8), (x + 18, y - 8), (x + 18, y + 8), (x, y + 8), (x, y + 18)],
                  (255, 255, 255), OUTLINE, 2.5)
    return round_button((255, 170, 60), arrow, 90)


def pill(w, h, col):
    c = Canvas(w, h)
    c.rounded_rect(3, 7, w - 3, h - 2, (h - 9) / 2.0, shade(col, 0.6), OUTLINE, 3)
    c.rounded_rect(3, 2, w - 3, h - 7, (h - 9) / 2.0, col, OUTLINE, 3)
    c.rounded_rect(18, 8, w - 18, h * 0.36, h * 0.12, shade(col, 1.3))
    return c


def confirm_button():
    c = pill(220, 92, (100, 200, 90))
    pts = [(84, 44), (102, 62), (138, 24)]
    c.line(pts, OUTLINE, 14)
    c.line(pts, (255, 255, 255), 8)
    return c


def reset_button():
    c = pill(240, 104, (255, 150, 50))
    x, y, r = 120, 50, 26
    c.arc(x, y, r, 40, 330, OUTLINE, 12)
    c.arc(x, y, r, 42, 328, (255, 255, 255), 6.5)
    a = math.radians(330)
    ex, ey = x + r * math.cos(a), y + r * math.sin(a)
    c.polygon([(ex - 6, ey - 14), (ex + 14, ey - 4), (ex - 4, ey + 10)], (255, 255, 255), OUTLINE, 2.5)
    return c


def new_badge():
    c = Canvas(112, 64)
    c.star(56, 32, 30, 26, (240, 60, 70), OUTLINE, 3, n=12)
    c.rounded_rect(10, 16, 102, 48, 14, (240, 60, 70), OUTLINE, 3)
    text(c, 56, 32, "NEW!", 28, (255, 255, 255), OUTLINE, 2)
    img = c.final().rotate(12, resample=Image.BICUBIC)
    return img


def paper():
    """The rating prompt's card: 520 x 560; texts and buttons are placed on it by the game."""
    c = Canvas(520, 560)
    c.rounded_rect(6, 12, 514, 554, 36, (214, 170, 110), OUTLINE, 4)
    c.rounded_rect(6, 6, 514, 546, 36, (255, 246, 222), OUTLINE, 4)
    c.rounded_rect(22, 22, 498, 530, 26, None, None)
    c.d.rounded_rectangle(c.box(24, 24, 496, 528), 26 * SS, outline=rgba((240, 210, 160)), width=4 * SS)
    return c


def stars_row():
    c = Canvas(340, 72)
    for i in range(5):
        c.star(36 + i * 67, 38, 32, 14, (255, 206, 48), OUTLINE, 3)
        c.ellipse(28 + i * 67, 30, 5, 3, (255, 245, 190))
    return c


def rate_close():
    c = Canvas(64, 64)
    c.circle(32, 32, 28, (240, 80, 80), OUTLINE, 3)
    for a, b in (((22, 22), (42, 42)), ((22, 42), (42, 22))):
        c.line([a, b], OUTLINE, 8)
        c.line([a, b], (255, 255, 255), 4.5)
    return c


def light_beam():
    """light3.png, 300 x 500: the ready page's lantern beam falling onto the bird. The beam fades
    out before every border of the picture, so it has no hard edge wherever it is drawn."""
    w, h = 300, 500
    c = Canvas(w, h)
    mask = Image.new("L", c.img.size, 0)
    from PIL import ImageDraw
    # Inset from the sides by more than the blur reaches.
    ImageDraw.Draw(mask).polygon(c.pts([(115, 0), (185, 0), (255, h), (45, h)]), fill=255)
    mask = mask.filter(ImageFilter.GaussianBlur(14 * SS))
    grad = Image.linear_gradient("L").resize(mask.size).point(lambda v: int(50 + 110 * v / 255))
    from PIL import ImageChops
    alpha = ImageChops.multiply(mask, grad)

    # Top and bottom: a smooth fall to nothing over the first 18 % and the last 22 % of the height.
    def smooth(t):
        t = min(1.0, max(0.0, t))
        return t * t * (3 - 2 * t)

    rows = mask.size[1]
    column = [int(round(255 * smooth(y / (0.18 * rows)) * smooth((rows - 1 - y) / (0.22 * rows))))
              for y in range(rows)]
    envelope = Image.new("L", (1, rows))
    envelope.putdata(column)
    alpha = ImageChops.multiply(alpha, envelope.resize(mask.size))
    layer = Image.new("RGBA", mask.size, (255, 236, 160, 255))
    layer.putalpha(alpha)
    c.img = layer
    return c


def light_glow():
    """light2.png, 300 x 300: a round glow at the beam's centre."""
    w = 300
    c = Canvas(w, w)
    for i in range(30):
        r = 150 - i * 4.5
        c.circle(150, 150, r, (255, 240, 180, 10))
    return c


def generate(out):
    # Drawn at 560 x 220 and shown at 458 x 180, so that on short screens it clears the top row of
    # menu buttons.
    out.png("LOGO.png", logo().img.resize((458, 180), Image.LANCZOS))
    for name, col, icon in MENU:
        out.png(name, round_button(col, icon))
    out.png("return.png", return_button())
    out.png("confirm.png", confirm_button())
    out.png("reset.png", reset_button())
    out.png("new.png", new_badge())
    out.png("paper3.png", paper())
    out.png("star.png", stars_row())
    out.png("ratebtn.png", pill(320, 96, (255, 160, 60)))
    out.png("rateclose.png", rate_close())
    out.png("light3.png", light_beam())
    out.png("light2.png", light_glow())
