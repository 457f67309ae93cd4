# Drawing helpers shared by every picture module: a 4x supersampled canvas in design points,
# outlined shapes, and the output registry that writes PNGs and feeds the manifest.
import math
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter

SS = 4  # supersampling factor: draw at 4x, downsample once for smooth edges

OUTLINE = (58, 34, 28, 255)  # the dark warm outline used across the art
GLOW = (255, 236, 170, 255)  # light outline of the exploration pictures


def rgba(c, a=255):
    if len(c) == 4:
        return tuple(c)
    return (c[0], c[1], c[2], a)


def shade(c, f):
    """Darken (f < 1) or lighten (f > 1) a colour, keeping its alpha."""
    a = c[3] if len(c) == 4 else 255
    if f <= 1:
        return (int(c[0] * f), int(c[1] * f), int(c[2] * f), a)
    t = f - 1
    return (int(c[0] + (255 - c[0]) * t), int(c[1] + (255 - c[1]) * t), int(c[2] + (255 - c[2]) * t), a)


class Canvas:
    """An RGBA picture of w x h pixels drawn at SS times the size. Coordinates are in final pixels
    with y down; (ox, oy) shifts the origin so callers can draw around a chosen centre."""

    def __init__(self, w, h, ox=0.0, oy=0.0):
        self.w, self.h = w, h
        self.ox, self.oy = ox, oy
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    # coordinate helpers
    def p(self, x, y):
        return ((x + self.ox) * SS, (y + self.oy) * SS)

    def pts(self, points):
        return [self.p(x, y) for x, y in points]

    def box(self, x0, y0, x1, y1):
        a = self.p(x0, y0)
        b = self.p(x1, y1)
        return [min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1])]

    # shapes; `ow` is the outline width in final pixels
    def ellipse(self, cx, cy, rx, ry, fill, outline=None, ow=2.0):
        bb = self.box(cx - rx, cy - ry, cx + rx, cy + ry)
        if outline is not None:
            self.d.ellipse(bb, fill=rgba(outline))
            k = ow * SS
            bb = [bb[0] + k, bb[1] + k, bb[2] - k, bb[3] - k]
        if fill is not None and bb[2] > bb[0] and bb[3] > bb[1]:
            self.d.ellipse(bb, fill=rgba(fill))

    def circle(self, cx, cy, r, fill, outline=None, ow=2.0):
        self.ellipse(cx, cy, r, r, fill, outline, ow)

    def ring(self, cx, cy, r, colour, width):
        self.d.ellipse(self.box(cx - r, cy - r, cx + r, cy + r), outline=rgba(colour), width=max(1, int(width * SS)))

    def polygon(self, points, fill, outline=None, ow=2.0):
        pp = self.pts(points)
        if fill is not None:
            self.d.polygon(pp, fill=rgba(fill))
        if outline is not None:
            self.line(points + [points[0]], outline, ow)

    def line(self, points, colour, width, round_caps=True):
        pp = self.pts(points)
        wpx = max(1, int(round(width * SS)))
        self.d.line(pp, fill=rgba(colour), width=wpx, joint="curve")
        if round_caps:
            r = wpx / 2.0
            for x, y in (pp[0], pp[-1]):
                self.d.ellipse([x - r, y - r, x + r, y + r], fill=rgba(colour))

    def rounded_rect(self, x0, y0, x1, y1, radius, fill, outline=None, ow=2.0):
        bb = self.box(x0, y0, x1, y1)
        r = radius * SS
        if outline is not None:
            self.d.rounded_rectangle(bb, r, fill=rgba(outline))
            k = ow * SS
            bb = [bb[0] + k, bb[1] + k, bb[2] - k, bb[3] - k]
            r = max(0, r - k)
        if fill is not None:
            self.d.rounded_rectangle(bb, r, fill=rgba(fill))

    def pie(self, cx, cy, r, a0, a1, fill):
        self.d.pieslice(self.box(cx - r, cy - r, cx + r, cy + r), a0, a1, fill=rgba(fill))

    def arc(self, cx, cy, r, a0, a1, colour, width):
        self.d.arc(self.box(cx - r, cy - r, cx + r, cy + r), a0, a1, fill=rgba(colour), width=max(1, int(width * SS)))

    def star(self, cx, cy, r_out, r_in, fill, outline=None, ow=2.0, n=5, rot=-90):
        pts = []
        for i in range(2 * n):
            r = r_out if i % 2 == 0 else r_in
            a = math.radians(rot + i * 180.0 / n)
            pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
        self.polygon(pts, fill, outline, ow)

    def paste(self, other, x=0, y=0):
        """Composite another supersampled canvas (or RGBA image at SS scale) at final-pixel (x, y)."""
        src = other.img if isinstance(other, Canvas) else other
        layer = Image.new("RGBA", self.img.size, (0, 0, 0, 0))
        layer.paste(src, (int(round((x + self.ox) * SS)), int(round((y + self.oy) * SS))))
        self.img = Image.alpha_composite(self.img, layer)
        self.d = ImageDraw.Draw(self.img)

    def under(self, layer_img):
        """Put a full-size SS image beneath what is drawn so far."""
        self.img = Image.alpha_composite(layer_img, self.img)
        self.d = ImageDraw.Draw(self.img)

    def silhouette_outline(self, colour, width, blur=0.0):
        """Add an outline of the whole drawn shape (its alpha grown by `width` final pixels) behind it."""
        a = self.img.getchannel("A").point(lambda v: 255 if v > 8 else 0)
        k = int(round(width * SS)) * 2 + 1
        grown = a.filter(ImageFilter.MaxFilter(k))
        if blur > 0:
            grown = grown.filter(ImageFilter.GaussianBlur(blur * SS))
        layer = Image.new("RGBA", self.img.size, rgba(colour))
        layer.putalpha(ImageChops.multiply(grown, Image.new("L", grown.size, rgba(colour)[3])))
        self.under(layer)

    def final(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def text(c, x, y, s, size, fill, outline=OUTLINE, ow=0.0, anchor="mm"):
    """Text drawn with DejaVu Sans Bold at (x, y) on a Canvas, with an optional rounded outline."""
    from PIL import ImageFont
    font = ImageFont.truetype(FONT_BOLD, int(size * SS))
    kw = {}
    if ow > 0:
        kw = dict(stroke_width=int(ow * SS), stroke_fill=rgba(outline))
    c.d.text(c.p(x, y), s, font=font, fill=rgba(fill), anchor=anchor, **kw)


def mirror(img):
    return img.transpose(Image.FLIP_LEFT_RIGHT)


class Output:
    """Writes the generated files under Resources/ and records the manifest."""

    def __init__(self, root):
        self.root = root
        self.entries = []  # (name, folder, size or None)
        self.names = set()
        self.pictures = []  # paths of the PNGs written, for shrink.py

    def _path(self, folder, name):
        path = os.path.join(self.root, folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        return path

    def png(self, name, img, folder="res", fixed=None, manifest=True):
        """Save a picture. `fixed` is the size the game logic relies on; it is checked here and
        written to the manifest so the tests hold the art to it."""
        if isinstance(img, Canvas):
            img = img.final()
        if img.mode != "RGBA":
            img = img.convert("RGBA")
        if fixed is not None and tuple(img.size) != tuple(fixed):
            raise ValueError("%s is %dx%d, the game needs %dx%d" % (name, img.size[0], img.size[1], fixed[0], fixed[1]))
        self._register(name, folder, tuple(img.size) if fixed is not None else None, manifest)
        # No text chunks and no timestamp: the same pixels give the same bytes.
        path = self._path(folder, name)
        img.save(path, "PNG", optimize=True)
        self.pictures.append(path)

    def file(self, name, data, folder="res", manifest=True):
        self._register(name, folder, None, manifest)
        mode = "wb" if isinstance(data, (bytes, bytearray)) else "w"
        with open(self._path(folder, name), mode) as f:
            f.write(data)

    def existing(self, name, folder, manifest=True):
        """Register a file some other step (sox, lame) wrote itself."""
        self._register(name, folder, None, manifest)
        return self._path(folder, name)

    def _register(self, name, folder, size, manifest):
        if name in self.names:
            raise ValueError("asset %s generated twice" % name)
        self.names.add(name)
        if manifest:
            self.entries.append((name, folder, size))

    def manifest_text(self):
        lines = []
        for name, _folder, size in sorted(self.entries):
            lines.append(name if size is None else "%s %d %d" % (name, size[0], size[1]))
        return "\n".join(lines) + "\n"
