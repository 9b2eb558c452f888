#!/usr/bin/env python3
"""Composes Brak's face layers the way the editor paints them, to look at the art as a user would.

    python3 tools/art/compose_preview.py                       (art of the repository, 1x and 2x)
    python3 tools/art/compose_preview.py --tear 100 --hang 100  (the mouth torn wide, tongue out)
    python3 tools/art/compose_preview.py --art /tmp/artout --out /tmp/preview

Back to front: the panel; the panel's rip region warped by the Tear setting; the cone (warped
the same way) with the pupil and the tongue riding the lower jaw and stretched by Hang; the fixed
front; a few paper scraps in flight; the two knob pictures turned to their values in their design
places; the logo badge. The warp follows the editor's mouth-rip law, so a Tear of 35 % (the
default) shows the layers exactly as drawn. Writes brak_preview_1x.png and brak_preview_2x.png
into --out (default /tmp). Not part of the build.
"""

import argparse
import json
import math
import os
import sys

try:
    import cairo
except ImportError:
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("compose_preview.py needs the cairo bindings for python3 (Debian package python3-cairo)")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


class Face:
    def __init__(self, art_json):
        with open(art_json, "rb") as f:
            doc = json.loads(f.read().decode("ascii"))
        self.design = (doc["design"]["width"], doc["design"]["height"])
        self.L = doc["layout"]
        self.mouth = []
        i = 0
        while "mouth%d" % i in self.L:
            self.mouth.append(tuple(float(v) for v in self.L["mouth%d" % i][:3]))
            i += 1
        self.fall = self.rect("ripFall")[:2]
        self.fade = self.rect("ripFade")
        self.shape = self.rect("ripShape")[:2]
        self.area = self.rect("rip")

    def rect(self, name, fallback=(0, 0, 0, 0)):
        v = self.L.get(name)
        return tuple(float(x) for x in v[:4]) if v and len(v) >= 4 else fallback

    @staticmethod
    def rip_amount(t):
        return 0.25 + t * 0.75 / 0.35 if t <= 0.35 else 1 + (t - 0.35) * 0.9 / 0.65

    @staticmethod
    def tongue_stretch(h):
        return 0.75 + 0.25 * h / 0.4 if h <= 0.4 else 1 + (h - 0.4) / 0.6 * 0.45

    def rip_shift(self, a, x, y):
        pts = self.mouth
        if not pts:
            return 0.0
        if x >= pts[-1][0]:
            cy, hh = pts[-1][1], pts[-1][2]
        elif x <= pts[0][0]:
            cy, hh = pts[0][1], pts[0][2]
        else:
            i = 1
            while pts[i][0] <= x:
                i += 1
            p, q = pts[i - 1], pts[i]
            t = (x - p[0]) / (q[0] - p[0])
            cy, hh = p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t
        dy = y - cy
        above = dy < 0
        f = (a - 1) * hh
        if a > 1:
            f *= self.shape[1] if above else 2 - self.shape[1]
        m = abs(dy) / max(0.001, hh)
        g = clamp((a - 1) / 0.29999995, 0, 1)
        t = g * g * (3 - 2 * g)
        if m <= 1:
            prof = math.sin(min(1, m / self.shape[0]) * 1.5707964) * t + (1 - t) * m
        else:
            fall = self.fall[0] if above else self.fall[1]
            u = clamp(1 - (abs(dy) - hh) / fall, 0, 1)
            prof = u * u * (3 - 2 * u)
        x0, x1, x2, x3 = self.fade
        wa = clamp((x - x0) / (x1 - x0), 0, 1)
        wb = clamp((x - x2) / (x3 - x2), 0, 1)
        fade = (1 - wb * wb * (3 - 2 * wb)) * (wa * wa * (3 - 2 * wa))
        sign = 1 if dy > 0 else -1 if dy < 0 else 0
        return sign * f * prof * fade

    def warp(self, src, amount, region):
        """The warped copy of a layer: the whole layer, or (region=True) only the rip area."""
        W, H = src.get_width(), src.get_height()
        d = W / self.design[0]
        rx, ry, rw, rh = self.area
        x0 = clamp(int(math.floor(d * rx)), 0, W)
        y0 = clamp(int(math.floor(d * ry)), 0, H)
        x1 = min(max(int(math.ceil((rx + rw) * d)), x0), W)
        y1 = min(max(int(math.ceil((ry + rh) * d)), y0), H)
        stride = src.get_stride()
        sdata = bytes(src.get_data())
        if region:
            out = cairo.ImageSurface(cairo.FORMAT_ARGB32, x1 - x0, y1 - y0)
            ox, oy = x0, y0
        else:
            out = cairo.ImageSurface(cairo.FORMAT_ARGB32, W, H)
            out.get_data()[:] = sdata
            ox, oy = 0, 0
        out.flush()
        dstride = out.get_stride()
        dbuf = out.get_data()
        n = y1 - y0
        for c in range(x0, x1):
            X = (c + 0.5) / d
            table = [y0 + j + 0.5 + d * self.rip_shift(amount, X, (y0 + j + 0.5) / d) for j in range(n)]
            k = 0
            for r in range(y0, y1):
                M = r + 0.5
                if table[0] < M < table[n - 1]:
                    while M >= table[k + 1]:
                        k += 1
                    frac = (M - table[k]) / (table[k + 1] - table[k]) if table[k + 1] > table[k] else 0
                    s = (y0 + k + 0.5 + frac) - 0.5
                else:
                    s = r
                s = clamp(s, y0, y1 - 1)
                r0 = int(s)
                r1 = min(r0 + 1, y1 - 1)
                w = int(round((s - r0) * 255))
                a = sdata[r0 * stride + 4 * c:r0 * stride + 4 * c + 4]
                b = sdata[r1 * stride + 4 * c:r1 * stride + 4 * c + 4]
                px = bytes(((a[i] * (255 - w) + b[i] * w) // 255) for i in range(4))
                o = (r - oy) * dstride + 4 * (c - ox)
                dbuf[o:o + 4] = px
        out.mark_dirty()
        area = (x0 / d, y0 / d, (x1 - x0) / d, (y1 - y0) / d) if region else (0, 0, W / d, H / d)
        return out, area


def load(art, base, scale):
    for s in (scale, 1):
        path = os.path.join(art, "%s@%dx.png" % (base, s))
        if os.path.exists(path):
            return cairo.ImageSurface.create_from_png(path)
    return None


def draw_into(ctx, img, x, y, w, h):
    ctx.save()
    ctx.translate(x, y)
    ctx.scale(w / img.get_width(), h / img.get_height())
    ctx.set_source_surface(img, 0, 0)
    ctx.get_source().set_filter(cairo.FILTER_GOOD)
    ctx.paint()
    ctx.restore()


def guides(ctx, face, s, amount):
    """The layout drawn over the picture: rectangles, the tongue's pivot and the mouth's lips."""
    ctx.save()
    ctx.scale(s, s)
    ctx.set_line_width(0.6)
    for name, col in (("cone", (0, 1, 1)), ("eye", (0, 1, 0)), ("pupil", (1, 1, 0)), ("tongue", (1, 0, 1)),
                      ("tearMouth", (1, 0.5, 0)), ("tear", (0.4, 0.6, 1)), ("hang", (0.4, 0.6, 1)),
                      ("logo", (0.4, 0.6, 1)), ("rip", (1, 1, 1))):
        x, y, w, h = face.rect(name)
        ctx.set_source_rgba(*col, 0.8)
        if name in ("cone", "eye"):
            ctx.save()
            ctx.translate(x + w / 2, y + h / 2)
            ctx.scale(w / 2, h / 2)
            ctx.arc(0, 0, 1, 0, 2 * math.pi)
            ctx.restore()
        else:
            ctx.rectangle(x, y, w, h)
        ctx.stroke()
    px, py = face.rect("tonguePivot")[:2]
    ctx.arc(px, py, 1.5, 0, 2 * math.pi)
    ctx.set_source_rgb(1, 0, 1)
    ctx.fill()
    for k, col in ((-1, (0, 1, 0)), (1, (0, 1, 0)), (0, (1, 0, 0))):
        for i, (x, cy, hh) in enumerate(face.mouth):
            y = cy + k * hh
            y += face.rip_shift(amount, x, y)
            (ctx.move_to if i == 0 else ctx.line_to)(x, y)
        ctx.set_source_rgba(*col, 0.9)
        ctx.stroke()
    ctx.restore()


def compose(face, art, common, scale, tear, hang, scraps, out_path, show_guides=False):
    W, H = face.design
    s = float(scale)
    surf = cairo.ImageSurface(cairo.FORMAT_ARGB32, int(W * s), int(H * s))
    ctx = cairo.Context(surf)
    ctx.set_source_rgb(0x1f / 255, 0x1d / 255, 0x1b / 255)
    ctx.paint()
    panel = load(art, "panel", scale)
    cone = load(art, "cone", scale)
    amount = Face.rip_amount(tear)
    warp_on = bool(face.mouth) and face.area[2] > 0 and face.area[3] > 0
    draw_into(ctx, panel, 0, 0, W * s, H * s)
    cone_img, cone_area = cone, (0, 0, W, H)
    if warp_on and amount != 1:
        pw, (ax, ay, aw, ah) = face.warp(panel, amount, True)
        draw_into(ctx, pw, ax * s, ay * s, aw * s, ah * s)
        cone_img, cone_area = face.warp(cone, amount, False)
    draw_into(ctx, cone_img, cone_area[0] * s, cone_area[1] * s, cone_area[2] * s, cone_area[3] * s)
    pupil = load(art, "pupil", scale)
    x, y, w, h = face.rect("pupil")
    draw_into(ctx, pupil, x * s, y * s, w * s, h * s)
    tongue = load(art, "tongue", scale)
    px, py = face.rect("tonguePivot")[:2]
    shift = face.rip_shift(amount, px, py) if warp_on else 0.0
    x, y, w, h = face.rect("tongue")
    k = Face.tongue_stretch(hang)
    ctx.save()
    ctx.translate(px * s, (py + shift) * s)
    ctx.scale(1, k)
    ctx.translate(-px * s, -(py + shift) * s)
    draw_into(ctx, tongue, x * s, (y + shift) * s, w * s, h * s)
    ctx.restore()
    front = load(art, "front", scale)
    draw_into(ctx, front, 0, 0, W * s, H * s)
    for (i, sx, sy, size, angle, opacity) in scraps:
        img = load(art, "scrap%d" % i, scale)
        _, _, w, h = face.rect("scrap%d" % i)
        w, h = w * size * s, h * size * s
        ctx.save()
        ctx.translate(sx * s, sy * s)
        ctx.rotate(angle)
        ctx.push_group()
        draw_into(ctx, img, -w / 2, -h / 2, w, h)
        ctx.pop_group_to_source()
        ctx.paint_with_alpha(opacity)
        ctx.restore()
    for base, name, value in (("tearKnob", "tear", tear), ("hangKnob", "hang", hang)):
        img = load(art, base, scale)
        x, y, w, h = face.rect(name)
        ang = math.radians(-150 + 300 * value)
        ctx.save()
        ctx.translate((x + w / 2) * s, (y + h / 2) * s)
        ctx.rotate(ang)
        draw_into(ctx, img, -w / 2 * s, -w / 2 * s, w * s, w * s * img.get_height() / img.get_width())
        ctx.restore()
    logo = load(common, "logo", scale if scale < 3 else 3)
    x, y, w, h = face.rect("logo")
    draw_into(ctx, logo, x * s, y * s, w * s, h * s)
    if show_guides:
        guides(ctx, face, s, amount)
    surf.write_to_png(out_path)
    print(out_path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--art", default=os.path.join(ROOT, "art"), help="folder of the layer PNGs")
    ap.add_argument("--common", default=None, help="folder of the logo PNGs (default: beside --art, or common/art)")
    ap.add_argument("--tear", type=float, default=35.0, help="Tear in percent (35: as drawn)")
    ap.add_argument("--hang", type=float, default=40.0, help="Hang in percent (40: as drawn)")
    ap.add_argument("--out", default="/tmp", help="folder for the preview pictures")
    ap.add_argument("--name", default="brak_preview", help="file name stem")
    ap.add_argument("--scales", default="1,2")
    ap.add_argument("--no-scraps", action="store_true")
    ap.add_argument("--guides", action="store_true", help="draw the layout's rectangles and lips over the picture")
    args = ap.parse_args()
    common = args.common
    if common is None:
        common = args.art if os.path.exists(os.path.join(args.art, "logo@1x.png")) else os.path.join(ROOT, "common", "art")
    face = Face(os.path.join(ROOT, "art", "art.json"))
    scraps = [] if args.no_scraps else [
        (0, 60.0, 250.0, 0.8, 0.6, 1.0),
        (2, 38.0, 228.0, 0.6, 2.2, 1.0),
        (1, 22.0, 290.0, 0.7, -0.9, 0.6),
        (3, 70.0, 300.0, 0.45, 1.4, 1.0),
    ]
    for sc in (int(v) for v in args.scales.split(",")):
        compose(face, args.art, common, sc, clamp(args.tear / 100, 0, 1), clamp(args.hang / 100, 0, 1),
                scraps, os.path.join(args.out, "%s_%dx.png" % (args.name, sc)), args.guides)


if __name__ == "__main__":
    main()
