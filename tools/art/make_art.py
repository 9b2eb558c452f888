#!/usr/bin/env python3
"""Draws Brak's face art: every PNG layer of art/ and the Quenwick logo of common/art.

    python3 tools/art/make_art.py            (writes art/*.png and common/art/logo@*.png)
    python3 tools/art/make_art.py --out DIR  (writes all files flat into DIR instead)

The layout comes from art/art.json, so every feature sits where the layout says: the cone,
the eye (the dust cap), the pupil, the mouth rip along layout.mouth0..mouth8 with its teeth
and throat, the tongue hanging from its pivot, the tear mouth, the scrap sizes, the knob
places and the logo place. Everything is drawn with cairo's vector drawing (paths, linear,
radial and mesh gradients) at each scale separately; 2x is drawn at 2x, never upscaled.
Random detail (paper fibres, torn edges, teeth) comes from fixed random streams, so the output is
the same on every run. Each PNG is 8-bit RGBA (colour type 6), not interlaced; the generator
writes the files itself, because cairo's own writer drops the alpha channel of an opaque
picture such as the panel (it would write colour type 2).

Needs python3 with the cairo bindings (Debian: python3-cairo).
"""

import argparse
import io
import json
import math
import os
import random
import struct
import sys
import zlib

try:
    import cairo
except ImportError:  # a python3 of its own (pyenv, venv) may lack Debian's bindings
    if os.path.exists("/usr/bin/python3") and os.path.realpath(sys.executable) != os.path.realpath("/usr/bin/python3"):
        os.execv("/usr/bin/python3", ["/usr/bin/python3"] + sys.argv)
    sys.exit("make_art.py needs the cairo bindings for python3 (Debian package python3-cairo)")

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

FONT = "DejaVu Sans"

# ---------------------------------------------------------------- palette


def argb(v):
    return ((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0


BACKGROUND = argb(0xff1f1d1b)
SURFACE = argb(0xff2a2724)
OUTLINE = argb(0xff4a453f)
TEXT = argb(0xfff2e9dc)
TEXT_DIM = argb(0xff9a918a)
ACCENT = argb(0xffff7a3d)
ACCENT_DARK = argb(0xff8a4a2a)

# materials, all tuned to sit with the palette
PAPER_LIGHT = (0.80, 0.66, 0.50)
PAPER_MID = (0.62, 0.48, 0.35)
PAPER_DARK = (0.30, 0.22, 0.16)
PAPER_EDGE = (0.93, 0.86, 0.75)
THROAT_DEEP = (0.045, 0.022, 0.02)
THROAT_LIP = (0.17, 0.055, 0.042)
THROAT_GUM = (0.31, 0.085, 0.062)
TOOTH_LIGHT = (0.97, 0.94, 0.88)
TOOTH_SHADE = (0.74, 0.67, 0.57)
RUBBER = (0.23, 0.21, 0.19)
METAL = (0.22, 0.205, 0.19)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def clamp(v, lo, hi):
    return lo if v < lo else hi if v > hi else v


def smoothstep(v):
    v = clamp(v, 0.0, 1.0)
    return v * v * (3 - 2 * v)


def norm3(v):
    n = math.sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) or 1.0
    return (v[0] / n, v[1] / n, v[2] / n)


LIGHT = norm3((-0.45, -0.62, 0.64))     # from the upper left, toward the viewer
HALF = norm3((LIGHT[0], LIGHT[1], LIGHT[2] + 1.0))


def lit(normal, base, amb=0.42, diff=0.75, spec=0.0, power=24.0):
    n = norm3(normal)
    d = max(0.0, n[0] * LIGHT[0] + n[1] * LIGHT[1] + n[2] * LIGHT[2])
    s = max(0.0, n[0] * HALF[0] + n[1] * HALF[1] + n[2] * HALF[2]) ** power
    k = amb + diff * d
    return tuple(clamp(c * k + spec * s, 0.0, 1.0) for c in base)


# ---------------------------------------------------------------- layout


class Layout:
    def __init__(self, path):
        with open(path, "rb") as f:
            doc = json.loads(f.read().decode("ascii"))
        self.design = (int(doc["design"]["width"]), int(doc["design"]["height"]))
        lay = doc["layout"]

        def rect(name):
            v = lay[name]
            return tuple(float(x) for x in v[:4])

        self.rect = rect
        self.cone = rect("cone")
        self.eye = rect("eye")
        self.pupil = rect("pupil")
        self.tongue = rect("tongue")
        self.pivot = rect("tonguePivot")[:2]
        self.tear_mouth = rect("tearMouth")
        self.tear = rect("tear")
        self.hang = rect("hang")
        self.logo = rect("logo")
        self.rip = rect("rip")
        self.rip_shape = rect("ripShape")[:2]
        self.scraps = []
        i = 0
        while "scrap%d" % i in lay:
            self.scraps.append(rect("scrap%d" % i))
            i += 1
        self.mouth = []
        i = 0
        while "mouth%d" % i in lay:
            x, cy, hh, _ = rect("mouth%d" % i)
            self.mouth.append((x, cy, hh))
            i += 1

        cx, cy, w, h = self.cone
        self.c0 = (cx + w / 2, cy + h / 2)   # cone ellipse centre
        self.r0 = (w / 2, h / 2)             # cone ellipse radii
        ex, ey, ew, eh = self.eye
        self.c1 = (ex + ew / 2, ey + eh / 2)  # dust cap (eye) centre
        self.r1 = ew / 2

    # the mouth at x: centre line and half-height, as the editor interpolates them
    def mouth_at(self, x):
        pts = self.mouth
        if x >= pts[-1][0]:
            return pts[-1][1], pts[-1][2]
        if x <= pts[0][0]:
            return pts[0][1], pts[0][2]
        for i in range(1, len(pts)):
            if pts[i][0] > x:
                a, b = pts[i - 1], pts[i]
                t = (x - a[0]) / (b[0] - a[0])
                return a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t
        return pts[-1][1], pts[-1][2]

    # cone ellipse and its offsets
    def ellipse_point(self, th):
        return (self.c0[0] + self.r0[0] * math.cos(th), self.c0[1] + self.r0[1] * math.sin(th))

    def ellipse_normal(self, th):
        nx, ny = math.cos(th) / self.r0[0], math.sin(th) / self.r0[1]
        n = math.hypot(nx, ny)
        return nx / n, ny / n

    def offset_point(self, th, w):
        x, y = self.ellipse_point(th)
        nx, ny = self.ellipse_normal(th)
        return x + nx * w, y + ny * w

    # a point of the cone wall between the rim (t = 0) and the dust cap (t = 1)
    def cone_point(self, t, th):
        c = (self.c0[0] + (self.c1[0] - self.c0[0]) * t, self.c0[1] + (self.c1[1] - self.c0[1]) * t)
        rx = self.r0[0] + (self.r1 - self.r0[0]) * t
        ry = self.r0[1] + (self.r1 - self.r0[1]) * t
        return c[0] + rx * math.cos(th), c[1] + ry * math.sin(th)


# ---------------------------------------------------------------- noise and paths


class Noise1D:
    """Smooth value noise in [-1, 1], deterministic from its stream number."""

    def __init__(self, stream_id, n=512):
        r = random.Random(stream_id)
        self.v = [r.uniform(-1, 1) for _ in range(n)]
        self.n = n

    def __call__(self, x):
        i = math.floor(x)
        f = x - i
        a = self.v[i % self.n]
        b = self.v[(i + 1) % self.n]
        return a + (b - a) * smoothstep(f)


def poly(ctx, pts, close=True):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)
    if close:
        ctx.close_path()


def smooth_poly(ctx, pts, close=True):
    """A closed Catmull-Rom curve through the points."""
    n = len(pts)
    ctx.move_to(*pts[0])
    rng = range(n) if close else range(n - 1)
    for i in rng:
        p0 = pts[(i - 1) % n] if (close or i > 0) else pts[i]
        p1 = pts[i]
        p2 = pts[(i + 1) % n]
        p3 = pts[(i + 2) % n] if (close or i + 2 < n) else p2
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        ctx.curve_to(c1[0], c1[1], c2[0], c2[1], p2[0], p2[1])
    if close:
        ctx.close_path()


def ellipse_path(ctx, cx, cy, rx, ry):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(rx, ry)
    ctx.new_sub_path()
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()


def width_at(w, th):
    return w(th) if callable(w) else w


def offset_ring_path(ctx, lay, w, n=720, reverse=False):
    """The cone's ellipse pushed out by w (a number, or a function of the ellipse angle)."""
    pts = [lay.offset_point(2 * math.pi * i / n, width_at(w, 2 * math.pi * i / n)) for i in range(n)]
    if reverse:
        pts.reverse()
    poly(ctx, pts)


def ring_mesh(ctx, lay, w0, w1, profile, base, nrad=6, nseg=120, th0=0.0, th1=2 * math.pi, **light):
    """Shades the ring between offsets w0 and w1 of the cone ellipse with a mesh gradient.
    profile(s) gives (outward, up) of the surface normal across the ring, s from 0 (w0) to 1 (w1);
    base may be a colour or a function of (s, th) giving one."""
    mesh = cairo.MeshPattern()
    for j in range(nseg):
        ta = th0 + (th1 - th0) * j / nseg
        tb = th0 + (th1 - th0) * (j + 1) / nseg
        for i in range(nrad):
            sa, sb = i / nrad, (i + 1) / nrad
            corners = [(ta, sa), (tb, sa), (tb, sb), (ta, sb)]
            mesh.begin_patch()
            for k, (th, s) in enumerate(corners):
                wa, wb = width_at(w0, th), width_at(w1, th)
                p = lay.offset_point(th, wa + (wb - wa) * s)
                if k == 0:
                    mesh.move_to(*p)
                else:
                    mesh.line_to(*p)
            for k, (th, s) in enumerate(corners):
                nx, ny = lay.ellipse_normal(th)
                out, up = profile(s)
                col = base(s, th) if callable(base) else base
                c = lit((nx * out, ny * out, up), col, **light)
                mesh.set_corner_color_rgb(k, *c)
            mesh.end_patch()
    ctx.set_source(mesh)
    ctx.paint()


def torn_outline(rng, pts, amp, step=1.6):
    """Subdivides a closed polygon and jitters it into a torn paper edge."""
    out = []
    n = len(pts)
    for i in range(n):
        a, b = pts[i], pts[(i + 1) % n]
        d = math.hypot(b[0] - a[0], b[1] - a[1])
        k = max(1, int(d / step))
        nx, ny = (-(b[1] - a[1]) / (d or 1), (b[0] - a[0]) / (d or 1))
        for j in range(k):
            t = j / k
            j_amp = amp * (rng.random() * 2 - 1)
            if rng.random() < 0.12:
                j_amp *= 2.2
            out.append((a[0] + (b[0] - a[0]) * t + nx * j_amp, a[1] + (b[1] - a[1]) * t + ny * j_amp))
    return out


def text_centred(ctx, text, x, y, size, colour, spacing=0.0, alpha=1.0, bold=True):
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)
    widths = [ctx.text_extents(ch).x_advance for ch in text]
    total = sum(widths) + spacing * (len(text) - 1)
    ctx.set_source_rgba(*colour, alpha)
    px = x - total / 2
    for ch, w in zip(text, widths):
        ctx.move_to(px, y)
        ctx.show_text(ch)
        px += w + spacing
    return total


# ---------------------------------------------------------------- the mouth, shared by panel and cone


class Mouth:
    """The rip along the layout's mouth points: ragged lips, teeth and the throat between."""

    def __init__(self, lay):
        self.lay = lay
        pts = lay.mouth
        self.x0 = pts[0][0]
        self.x1 = pts[-1][0]
        self.left = self.x0 - 3.5          # the ragged closed end beyond the first point
        self.teeth_start = lay.rip_shape[0]
        nu, nl = Noise1D(11), Noise1D(12)
        fine_u, fine_l = Noise1D(13), Noise1D(14)
        self.step = 0.5
        self.xs = []
        x = self.x0
        while x < self.x1:
            self.xs.append(x)
            x += self.step
        self.xs.append(self.x1)
        self.upper, self.lower, self.centre = [], [], []
        for x in self.xs:
            cy, hh = lay.mouth_at(x)
            rag = min(1.0, hh / 8.0)
            ju = (0.55 * nu(x / 3.1) + 0.45 * fine_u(x / 0.9)) * 0.9 * rag
            jl = (0.55 * nl(x / 2.7) + 0.45 * fine_l(x / 0.8)) * 0.9 * rag
            self.upper.append((x, cy - hh + ju))
            self.lower.append((x, cy + hh + jl))
            self.centre.append((x, cy))
        # the closed left end: a ragged half-ellipse from the upper lip round to the lower one
        cy, hh = lay.mouth_at(self.x0)
        rng = random.Random(15)
        self.end = []
        n = 12
        for i in range(1, n):
            a = -math.pi / 2 + math.pi * i / n
            r = 1.0 + rng.uniform(-0.1, 0.08)
            self.end.append((self.x0 - (self.x0 - self.left) * math.cos(a) * r,
                             cy + hh * math.sin(a) * min(1.0, r)))

    def outline(self):
        """The ragged rip as a closed polygon: upper lip rightwards, lower lip back, ragged end."""
        pts = list(self.upper)
        pts.append((self.x1 + 0.6, self.centre[-1][1]))
        pts += list(reversed(self.lower))
        pts += list(reversed(self.end))
        return pts

    def path(self, ctx):
        poly(ctx, self.outline())

    def throat(self, ctx):
        """The dark inside: deepest along the centre line, warm dark red toward the lips."""
        ctx.save()
        self.path(ctx)
        ctx.clip()
        ctx.set_source_rgb(*THROAT_DEEP)
        ctx.paint()
        mesh = cairo.MeshPattern()
        xs = []
        x = self.left - 2
        while x < self.x1 + 2:
            xs.append(x)
            x += 3.0
        xs.append(self.x1 + 2)
        for i in range(len(xs) - 1):
            xa, xb = xs[i], xs[i + 1]
            ca, ha = self.lay.mouth_at(xa)
            cb, hb = self.lay.mouth_at(xb)
            for side in (-1, 1):
                ya_l, yb_l = ca + side * (ha + 2.5), cb + side * (hb + 2.5)
                ya_m, yb_m = ca + side * ha * 0.55, cb + side * hb * 0.55
                # lip band then inner band, each a patch
                for (y0a, y0b, col0), (y1a, y1b, col1) in (
                        ((ya_l, yb_l, THROAT_LIP), (ya_m, yb_m, THROAT_GUM)),
                        ((ya_m, yb_m, THROAT_GUM), (ca, cb, THROAT_DEEP))):
                    mesh.begin_patch()
                    mesh.move_to(xa, y0a)
                    mesh.line_to(xb, y0b)
                    mesh.line_to(xb, y1b)
                    mesh.line_to(xa, y1a)
                    mesh.set_corner_color_rgb(0, *col0)
                    mesh.set_corner_color_rgb(1, *col0)
                    mesh.set_corner_color_rgb(2, *col1)
                    mesh.set_corner_color_rgb(3, *col1)
                    mesh.end_patch()
        ctx.set_source(mesh)
        ctx.paint()
        ctx.restore()

    def teeth(self, ctx, stream_id):
        """Torn paper shards hanging from both lips, reaching in to about the teeth start."""
        rng = random.Random(stream_id)
        lay = self.lay
        for side in (-1, 1):            # -1 upper, +1 lower
            x = self.x0 + (1.5 if side < 0 else 5.0)
            while True:
                cy, hh = lay.mouth_at(x)
                if hh < 5.0:
                    break
                w = rng.uniform(6.0, 13.5) * clamp(hh / 22.0, 0.55, 1.15)
                if rng.random() < 0.12:
                    w *= 1.35                   # a fang
                xa, xb = x, x + w
                if lay.mouth_at(xb)[1] < 5.0 or xb > self.x1 - 6:
                    break
                x = xb + rng.uniform(0.4, 1.8)
                if rng.random() < 0.09:      # a gap where a tooth broke out
                    x += rng.uniform(2, 6)
                    continue
                self._tooth(ctx, rng, side, xa, xb)

    def _lip_y(self, side, x):
        i = clamp(int(round((x - self.x0) / self.step)), 0, len(self.xs) - 1)
        return (self.upper if side < 0 else self.lower)[i][1]

    def _tooth(self, ctx, rng, side, xa, xb):
        lay = self.lay
        xm = (xa + xb) / 2 + rng.uniform(-1.2, 1.2)
        cy, hh = lay.mouth_at(xm)
        reach = self.teeth_start + rng.uniform(0.008, 0.06)
        if rng.random() < 0.14:
            reach = rng.uniform(0.7, 0.8)   # a broken stub
        tip = (xm, cy + side * hh * reach)
        base_a = (xa, self._lip_y(side, xa) + side * 0.7)
        base_b = (xb, self._lip_y(side, xb) + side * 0.7)
        # jagged flanks
        pts = [base_a]
        for t in (0.35, 0.7):
            px = base_a[0] + (tip[0] - base_a[0]) * t + rng.uniform(-0.6, 0.6)
            py = base_a[1] + (tip[1] - base_a[1]) * t
            pts.append((px, py))
        tw = (xb - xa) * 0.16
        pts.append((tip[0] - tw, tip[1] - side * 0.6))
        pts.append((tip[0] + tw * 0.6, tip[1]))
        for t in (0.7, 0.35):
            px = base_b[0] + (tip[0] - base_b[0]) * t + rng.uniform(-0.6, 0.6)
            py = base_b[1] + (tip[1] - base_b[1]) * t
            pts.append((px, py))
        pts.append(base_b)
        # shadow into the throat
        ctx.save()
        ctx.translate(0.9, 0.9)
        smooth_poly(ctx, pts)
        ctx.set_source_rgba(0, 0, 0, 0.45)
        ctx.fill()
        ctx.restore()
        smooth_poly(ctx, pts)
        g = cairo.LinearGradient(xm, base_a[1], tip[0], tip[1])
        if side < 0:
            g.add_color_stop_rgb(0.0, *mix(TOOTH_SHADE, THROAT_LIP, 0.35))
            g.add_color_stop_rgb(0.45, *TOOTH_SHADE)
            g.add_color_stop_rgb(1.0, *TOOTH_LIGHT)
        else:
            g.add_color_stop_rgb(0.0, *mix(TOOTH_SHADE, THROAT_LIP, 0.2))
            g.add_color_stop_rgb(0.35, *mix(TOOTH_SHADE, TOOTH_LIGHT, 0.6))
            g.add_color_stop_rgb(1.0, *TOOTH_LIGHT)
        ctx.set_source(g)
        ctx.fill_preserve()
        ctx.set_source_rgba(0.25, 0.17, 0.12, 0.55)
        ctx.set_line_width(0.45)
        ctx.stroke()
        # a light facet down one flank
        ctx.move_to(*pts[1])
        ctx.line_to(*pts[3])
        ctx.set_source_rgba(1, 1, 1, 0.35)
        ctx.set_line_width(0.5)
        ctx.stroke()

    def lips(self, ctx, edge, stream_id, curl=0.28, clip_x=None):
        """The torn edges: a light fibrous edge and the paper curling into the mouth."""
        rng = random.Random(stream_id)
        for side, line in ((-1, self.upper), (1, self.lower)):
            # curl shadow on the outside of each lip
            for k in range(6):
                off = (k + 0.5) * 0.9
                pts = [(x, y + side * off) for x, y in line]
                poly(ctx, pts, close=False)
                ctx.set_source_rgba(0.06, 0.04, 0.03, curl * (1 - k / 6.0) ** 1.6)
                ctx.set_line_width(1.0)
                ctx.stroke()
            # the torn edge itself
            poly(ctx, line, close=False)
            ctx.set_source_rgba(*edge, 0.95)
            ctx.set_line_width(1.25)
            ctx.stroke()
            # fibres sticking out of the tear
            for x, y in line[::3]:
                if rng.random() < 0.55:
                    cy, hh = self.lay.mouth_at(x)
                    if hh < 4:
                        continue
                    ln = rng.uniform(0.8, 2.6)
                    ang = rng.uniform(-0.6, 0.6)
                    ctx.move_to(x, y)
                    ctx.line_to(x + math.sin(ang) * ln, y - side * math.cos(ang) * ln)
                    ctx.set_source_rgba(*edge, rng.uniform(0.35, 0.75))
                    ctx.set_line_width(0.35)
                    ctx.stroke()
        # the closed end
        poly(ctx, [self.upper[0]] + list(self.end) + [self.lower[0]], close=False)
        ctx.set_source_rgba(*edge, 0.8)
        ctx.set_line_width(1.1)
        ctx.stroke()

    def hairline(self, ctx):
        """The crack running on past the rip's right end."""
        cy, hh = self.lay.mouth_at(self.x1)
        pts = [(self.x1, cy), (self.x1 + 2.5, cy + 0.9), (self.x1 + 4.2, cy + 0.6),
               (self.x1 + 6.5, cy + 2.0), (self.x1 + 8.2, cy + 2.6)]
        poly(ctx, pts, close=False)
        ctx.set_source_rgba(0.08, 0.05, 0.04, 0.85)
        ctx.set_line_width(0.8)
        ctx.stroke()


def crack(ctx, rng, start, direction, length, width=1.2, light=(1, 0.95, 0.85)):
    """A jagged crack in paper: dark split with a light broken edge beside it."""
    x, y = start
    ang = math.atan2(direction[1], direction[0])
    pts = [(x, y)]
    n = max(3, int(length / 3))
    for i in range(n):
        ang += rng.uniform(-0.45, 0.45)
        step = length / n
        x += math.cos(ang) * step
        y += math.sin(ang) * step
        pts.append((x, y))
    # tapered dark polygon
    left, right = [], []
    for i, (px, py) in enumerate(pts):
        w = width * (1 - i / len(pts)) * 0.5 + 0.12
        if i < len(pts) - 1:
            dx, dy = pts[i + 1][0] - px, pts[i + 1][1] - py
        else:
            dx, dy = px - pts[i - 1][0], py - pts[i - 1][1]
        d = math.hypot(dx, dy) or 1
        nx, ny = -dy / d, dx / d
        left.append((px + nx * w, py + ny * w))
        right.append((px - nx * w, py - ny * w))
    poly(ctx, [(p[0] + 0.5, p[1] + 0.6) for p in left], close=False)
    ctx.set_source_rgba(*light, 0.35)
    ctx.set_line_width(0.5)
    ctx.stroke()
    poly(ctx, left + list(reversed(right)))
    ctx.set_source_rgba(0.09, 0.06, 0.045, 0.85)
    ctx.fill()
    return pts


# ---------------------------------------------------------------- speaker geometry shared by the layers

SURROUND_W = 24.0     # the rubber roll around the cone, outward from the cone's edge
FLANGE_W = 38.0       # the basket's flange ends this far out
def flange_outer(lay):
    """The flange's outer edge as a function of the ellipse angle: widened on the left, where the
    rip runs through it, so that the tear ends right at the rim's outer edge."""
    y = lay.mouth[0][1]
    th_m = math.pi - math.asin(clamp((y - lay.c0[1]) / lay.r0[1], -1, 1))
    px, _ = lay.ellipse_point(th_m)
    nx, _ = lay.ellipse_normal(th_m)
    target = lay.mouth[0][0] + 3.0
    extra = max(0.0, (px - target) / -nx - FLANGE_W) if nx < 0 else 0.0

    def w(th):
        d = (th - th_m + math.pi) % (2 * math.pi) - math.pi
        return FLANGE_W + extra * math.exp(-(d / 0.6) ** 2)
    return w


# ---------------------------------------------------------------- layer: cone

def cone_wall_normal(lay, t, th, depth=70.0):
    def p3(tt, hh):
        x, y = lay.cone_point(tt, hh)
        return (x, y, -depth * (max(tt, 0.0) ** 0.85))
    e = 1e-3
    a, b = p3(t + e, th), p3(t - e, th)
    c, d = p3(t, th + e), p3(t, th - e)
    dt = (a[0] - b[0], a[1] - b[1], a[2] - b[2])
    dh = (c[0] - d[0], c[1] - d[1], c[2] - d[2])
    n = (dt[1] * dh[2] - dt[2] * dh[1], dt[2] * dh[0] - dt[0] * dh[2], dt[0] * dh[1] - dt[1] * dh[0])
    if n[2] < 0:
        n = (-n[0], -n[1], -n[2])
    return n


def cone_colour(lay, t, th):
    base = mix(PAPER_LIGHT, PAPER_MID, clamp(t, 0, 1) ** 1.3 * 0.55)
    c = lit(cone_wall_normal(lay, max(t, 0.005), th), base, amb=0.48, diff=0.62, spec=0.04, power=10)
    # the deep end near the cap sits in shadow
    return mix(c, PAPER_DARK, 0.35 * smoothstep((t - 0.72) / 0.28))


def cone_surface(ctx, lay):
    ts = [-0.03, 0.02, 0.06, 0.11, 0.18, 0.27, 0.38, 0.5, 0.62, 0.74, 0.86, 0.95, 1.02]
    nseg = 96
    mesh = cairo.MeshPattern()
    for j in range(nseg):
        ta, tb = 2 * math.pi * j / nseg, 2 * math.pi * (j + 1) / nseg
        for i in range(len(ts) - 1):
            corners = [(ts[i], ta), (ts[i], tb), (ts[i + 1], tb), (ts[i + 1], ta)]
            mesh.begin_patch()
            for k, (t, th) in enumerate(corners):
                p = lay.cone_point(t, th)
                (mesh.move_to if k == 0 else mesh.line_to)(*p)
            for k, (t, th) in enumerate(corners):
                mesh.set_corner_color_rgb(k, *cone_colour(lay, t, th))
            mesh.end_patch()
    ctx.set_source(mesh)
    ctx.paint()


def cone_ring_path(ctx, lay, t, n=240):
    poly(ctx, [lay.cone_point(t, 2 * math.pi * i / n) for i in range(n)])


def cone_texture(ctx, lay, rng):
    c0, r0 = lay.c0, lay.r0
    # light across the cone: walls facing the lower right catch it
    def directional(a_dark, a_light, light):
        g = cairo.LinearGradient(c0[0] - r0[0], c0[1] - r0[1] * 0.8, c0[0] + r0[0], c0[1] + r0[1] * 0.8)
        if light:
            g.add_color_stop_rgba(0, 1, 0.96, 0.88, a_dark)
            g.add_color_stop_rgba(1, 1, 0.96, 0.88, a_light)
        else:
            g.add_color_stop_rgba(0, 0.1, 0.06, 0.04, a_light)
            g.add_color_stop_rgba(1, 0.1, 0.06, 0.04, a_dark)
        return g

    # corrugation rings near the rim
    for t in (0.028, 0.058, 0.088, 0.118):
        cone_ring_path(ctx, lay, t)
        ctx.set_source(directional(0.10, 0.32, False))
        ctx.set_line_width(1.4)
        ctx.stroke()
        cone_ring_path(ctx, lay, t + 0.009)
        ctx.set_source(directional(0.06, 0.30, True))
        ctx.set_line_width(1.0)
        ctx.stroke()

    # radial pleats of the pressed paper
    for i in range(40):
        th = 2 * math.pi * i / 40 + rng.uniform(-0.03, 0.03)
        pts = []
        for k in range(14):
            t = 0.13 + 0.8 * k / 13
            pts.append(lay.cone_point(t, th + 0.012 * math.sin(k * 1.7 + i)))
        poly(ctx, pts, close=False)
        ctx.set_source_rgba(0.12, 0.08, 0.05, 0.075)
        ctx.set_line_width(1.1)
        ctx.stroke()
        poly(ctx, [(x + 0.8, y + 0.5) for x, y in pts], close=False)
        ctx.set_source_rgba(1, 0.95, 0.85, 0.06)
        ctx.set_line_width(0.7)
        ctx.stroke()

    # paper fibres
    for _ in range(1500):
        t = rng.uniform(0.0, 0.97)
        th = rng.uniform(0, 2 * math.pi)
        x, y = lay.cone_point(t, th)
        ln = rng.uniform(1.2, 4.5)
        a = rng.uniform(0, math.pi)
        bend = rng.uniform(-0.8, 0.8)
        ctx.move_to(x, y)
        ctx.curve_to(x + math.cos(a) * ln * 0.5 + bend, y + math.sin(a) * ln * 0.5 - bend,
                     x + math.cos(a) * ln * 0.5, y + math.sin(a) * ln * 0.5,
                     x + math.cos(a) * ln, y + math.sin(a) * ln)
        if rng.random() < 0.5:
            ctx.set_source_rgba(1, 0.95, 0.86, rng.uniform(0.05, 0.13))
        else:
            ctx.set_source_rgba(0.18, 0.11, 0.07, rng.uniform(0.05, 0.12))
        ctx.set_line_width(rng.uniform(0.3, 0.55))
        ctx.stroke()


def stain(ctx, rng, cx, cy, r, alpha):
    pts = []
    n = 26
    ph = rng.uniform(0, 6)
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = r * (1 + 0.18 * math.sin(3 * a + ph) + 0.1 * math.sin(5 * a + 2 * ph) + rng.uniform(-0.05, 0.05))
        pts.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr * 0.85))
    smooth_poly(ctx, pts)
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, r * 1.25)
    g.add_color_stop_rgba(0, 0.25, 0.15, 0.08, alpha * 0.45)
    g.add_color_stop_rgba(0.7, 0.25, 0.15, 0.08, alpha * 0.6)
    g.add_color_stop_rgba(0.86, 0.22, 0.12, 0.06, alpha * 1.3)
    g.add_color_stop_rgba(1, 0.22, 0.12, 0.06, 0)
    ctx.set_source(g)
    ctx.fill()


def tape(ctx, rng, cx, cy, w, h, angle):
    """A strip of masking tape with torn ends, a repair on the cone."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(angle)
    pts = [(-w / 2, -h / 2), (w / 2, -h / 2)]
    for i in range(1, 7):   # torn right end
        pts.append((w / 2 + rng.uniform(-1.3, 1.3), -h / 2 + h * i / 7))
    pts.append((w / 2, h / 2))
    pts.append((-w / 2, h / 2))
    for i in range(6, 0, -1):
        pts.append((-w / 2 + rng.uniform(-1.3, 1.3), -h / 2 + h * i / 7))
    ctx.save()
    ctx.translate(0.8, 1.4)
    poly(ctx, pts)
    ctx.set_source_rgba(0, 0, 0, 0.22)
    ctx.fill()
    ctx.restore()
    poly(ctx, pts)
    g = cairo.LinearGradient(0, -h / 2, 0, h / 2)
    g.add_color_stop_rgba(0, 0.93, 0.86, 0.66, 0.88)
    g.add_color_stop_rgba(1, 0.84, 0.76, 0.56, 0.88)
    ctx.set_source(g)
    ctx.fill()
    for k in range(14):      # crepe texture
        x = -w / 2 + w * (k + 0.5) / 14
        ctx.move_to(x, -h / 2 + 0.6)
        ctx.line_to(x + rng.uniform(-0.8, 0.8), h / 2 - 0.6)
        ctx.set_source_rgba(0.6, 0.5, 0.3, 0.14)
        ctx.set_line_width(0.4)
        ctx.stroke()
    ctx.restore()


def dust_cap_eye(ctx, lay, rng):
    cx, cy = lay.c1
    r = lay.r1
    # the cap's shadow on the cone, thrown down and to the right
    g = cairo.RadialGradient(cx + 2.5, cy + 3.5, r * 0.9, cx + 2.5, cy + 3.5, r + 9)
    g.add_color_stop_rgba(0, 0.05, 0.03, 0.02, 0.55)
    g.add_color_stop_rgba(1, 0.05, 0.03, 0.02, 0)
    ctx.arc(cx + 2.5, cy + 3.5, r + 9, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    # glue ring
    ctx.arc(cx, cy, r + 1.4, 0, 2 * math.pi)
    ctx.set_source_rgba(0.42, 0.30, 0.20, 0.75)
    ctx.set_line_width(2.2)
    ctx.stroke()
    # the dome
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    g = cairo.RadialGradient(cx - r * 0.38, cy - r * 0.42, r * 0.05, cx, cy, r * 1.02)
    g.add_color_stop_rgb(0, 1.0, 1.0, 0.99)
    g.add_color_stop_rgb(0.45, 0.96, 0.93, 0.88)
    g.add_color_stop_rgb(0.85, 0.83, 0.78, 0.72)
    g.add_color_stop_rgb(1.0, 0.68, 0.62, 0.56)
    ctx.set_source(g)
    ctx.fill()
    # bloodshot veins from the rim inward
    ctx.save()
    ctx.arc(cx, cy, r - 0.3, 0, 2 * math.pi)
    ctx.clip()
    for k in range(7):
        a = rng.uniform(0, 2 * math.pi)
        x, y = cx + math.cos(a) * r, cy + math.sin(a) * r
        ang = a + math.pi + rng.uniform(-0.5, 0.5)
        ln = rng.uniform(6, 11)
        pts = [(x, y)]
        for i in range(5):
            ang += rng.uniform(-0.6, 0.6)
            x += math.cos(ang) * ln / 5
            y += math.sin(ang) * ln / 5
            pts.append((x, y))
        smooth_poly(ctx, pts, close=False)
        ctx.set_source_rgba(0.72, 0.16, 0.1, 0.42)
        ctx.set_line_width(0.6)
        ctx.stroke()
        if rng.random() < 0.6:     # a branch
            bx, by = pts[2]
            ang2 = ang + rng.choice((-1, 1)) * 0.9
            ctx.move_to(bx, by)
            ctx.line_to(bx + math.cos(ang2) * 3.5, by + math.sin(ang2) * 3.5)
            ctx.set_line_width(0.4)
            ctx.stroke()
    ctx.restore()
    # a rim of shade round the dome's lower edge
    ctx.arc(cx, cy, r - 0.8, 0, 2 * math.pi)
    g = cairo.LinearGradient(cx - r, cy - r, cx + r, cy + r)
    g.add_color_stop_rgba(0, 0.3, 0.22, 0.16, 0.05)
    g.add_color_stop_rgba(1, 0.3, 0.22, 0.16, 0.45)
    ctx.set_source(g)
    ctx.set_line_width(1.4)
    ctx.stroke()
    # the glossy highlight
    ctx.save()
    ctx.translate(cx - r * 0.42, cy - r * 0.5)
    ctx.rotate(-0.6)
    ctx.scale(r * 0.32, r * 0.16)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    g = cairo.RadialGradient(cx - r * 0.42, cy - r * 0.5, 0, cx - r * 0.42, cy - r * 0.5, r * 0.34)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.95)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    ctx.set_source(g)
    ctx.fill()


def brow(ctx, lay):
    """Creases in the paper above and beside the eye: a strained brow."""
    cx, cy = lay.c1
    r = lay.r1
    for (pts, w, a) in (
            ([(cx - r * 1.55, cy - r * 0.95), (cx - r * 0.6, cy - r * 1.55), (cx + r * 0.5, cy - r * 1.62),
              (cx + r * 1.3, cy - r * 1.25)], 1.7, 0.42),
            ([(cx - r * 1.25, cy - r * 1.35), (cx - r * 0.2, cy - r * 1.95), (cx + r * 0.8, cy - r * 1.92)], 1.1, 0.26),
            ([(cx - r * 1.35, cy + r * 0.35), (cx - r * 1.7, cy + r * 1.0), (cx - r * 1.62, cy + r * 1.55)], 1.0, 0.22)):
        smooth_poly(ctx, pts, close=False)
        ctx.set_source_rgba(0.16, 0.10, 0.06, a)
        ctx.set_line_width(w)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()
        smooth_poly(ctx, [(x + 0.3, y - 1.2) for x, y in pts], close=False)
        ctx.set_source_rgba(1, 0.95, 0.86, a * 0.5)
        ctx.set_line_width(w * 0.6)
        ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)


def draw_cone(ctx, lay):
    rng = random.Random(101)
    c0, r0 = lay.c0, lay.r0
    ctx.save()
    ellipse_path(ctx, c0[0], c0[1], r0[0], r0[1])
    ctx.clip()
    cone_surface(ctx, lay)
    cone_texture(ctx, lay, rng)
    stain(ctx, rng, 274, 356, 14, 0.13)
    stain(ctx, rng, 186, 104, 9, 0.1)
    # cracks of a cone that has been driven too hard
    crack(ctx, rng, (148, 146), (-0.4, -1), 26, 1.4)
    for x, side, d, ln in ((118.0, -1, (-0.5, -1), 16), (150.0, 1, (-0.35, 1), 18), (262.0, 1, (0.45, 1), 20)):
        cy, hh = lay.mouth_at(x)
        crack(ctx, rng, (x, cy + side * (hh - 0.5)), d, ln, 1.5)
    tape(ctx, rng, 150, 132, 34, 11, -0.55)
    brow(ctx, lay)
    dust_cap_eye(ctx, lay, rng)
    mouth = Mouth(lay)
    mouth.throat(ctx)
    mouth.teeth(ctx, 202)
    mouth.lips(ctx, PAPER_EDGE, 203)
    mouth.hairline(ctx)
    # the cone's glued edge, not across the mouth
    ctx.rectangle(0, 0, lay.design[0], lay.design[1])
    mouth.path(ctx)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    ctx.set_fill_rule(cairo.FILL_RULE_WINDING)
    ellipse_path(ctx, c0[0], c0[1], r0[0] - 0.6, r0[1] - 0.6)
    ctx.set_source_rgba(0.12, 0.08, 0.05, 0.7)
    ctx.set_line_width(1.6)
    ctx.stroke()
    ellipse_path(ctx, c0[0], c0[1], r0[0] - 2.2, r0[1] - 2.2)
    g = cairo.LinearGradient(c0[0] - r0[0], c0[1] - r0[1], c0[0] + r0[0], c0[1] + r0[1])
    g.add_color_stop_rgba(0, 1, 0.95, 0.85, 0.08)
    g.add_color_stop_rgba(1, 1, 0.95, 0.85, 0.3)
    ctx.set_source(g)
    ctx.set_line_width(0.8)
    ctx.stroke()
    ctx.restore()


# ---------------------------------------------------------------- layer: pupil (drawn in design pixels)

def draw_pupil(ctx, lay):
    x, y, w, h = lay.pupil
    cx, cy = x + w / 2, y + h / 2
    rx, ry = w / 2 - 0.35, h / 2 - 0.35
    # iris ring
    ellipse_path(ctx, cx, cy, rx, ry)
    g = cairo.RadialGradient(cx, cy, 0, cx, cy, max(rx, ry))
    g.add_color_stop_rgb(0, 0.03, 0.02, 0.02)
    g.add_color_stop_rgb(0.6, 0.06, 0.04, 0.035)
    g.add_color_stop_rgb(0.82, *mix(ACCENT_DARK, (0.05, 0.03, 0.02), 0.35))
    g.add_color_stop_rgb(1.0, 0.10, 0.06, 0.04)
    ctx.set_source(g)
    ctx.fill()
    # fine radial streaks of the iris
    for k in range(22):
        a = 2 * math.pi * k / 22
        ctx.move_to(cx + math.cos(a) * rx * 0.62, cy + math.sin(a) * ry * 0.62)
        ctx.line_to(cx + math.cos(a) * rx * 0.93, cy + math.sin(a) * ry * 0.93)
        ctx.set_source_rgba(*ACCENT, 0.22 if k % 2 else 0.1)
        ctx.set_line_width(0.35)
        ctx.stroke()
    ellipse_path(ctx, cx, cy, rx - 0.2, ry - 0.2)
    ctx.set_source_rgba(0.02, 0.01, 0.01, 0.9)
    ctx.set_line_width(0.6)
    ctx.stroke()
    # highlights
    ellipse_path(ctx, cx - rx * 0.36, cy - ry * 0.4, rx * 0.26, ry * 0.2)
    ctx.set_source_rgba(1, 1, 1, 0.95)
    ctx.fill()
    ellipse_path(ctx, cx + rx * 0.38, cy + ry * 0.38, rx * 0.09, ry * 0.08)
    ctx.set_source_rgba(1, 1, 1, 0.55)
    ctx.fill()


# ---------------------------------------------------------------- layer: tongue (drawn in design pixels)

def draw_tongue(ctx, lay):
    x, y, w, h = lay.tongue
    px, py = lay.pivot
    bottom = y + h - 4.5        # leave room for its shadow
    half_root = 20.0
    half_body = w / 2 - 7.0
    lip = lay.mouth_at(px)[0] + lay.mouth_at(px)[1]   # where it passes over the lower lip
    cxr = px                    # the root hangs from the pivot
    cxb = x + w / 2 - 1.5       # the body sways a little left of the pivot
    top = y

    def outline(sx=0.0, sy=0.0):
        # out of the throat at the root, broadening as it hangs, a wide round tip
        hw_top, hw_lip, hw_max = 25.0, 29.0, half_body
        ctx.new_path()
        ctx.move_to(cxr - hw_top + sx, top + sy)
        ctx.curve_to(cxr - hw_top - 1 + sx, top + 5 + sy,
                     cxr - hw_lip + sx, lip - 5 + sy,
                     cxr - hw_lip - 1 + sx, lip + sy)
        ctx.curve_to(cxr - hw_lip - 4 + sx, lip + 12 + sy,
                     cxb - hw_max + sx, lip + 26 + sy,
                     cxb - hw_max + sx, bottom - 36 + sy)
        ctx.curve_to(cxb - hw_max + sx, bottom - 12 + sy,
                     cxb - hw_max * 0.62 + sx, bottom + sy,
                     cxb + sx, bottom + sy)
        ctx.curve_to(cxb + hw_max * 0.62 + sx, bottom + sy,
                     cxb + hw_max + sx, bottom - 12 + sy,
                     cxb + hw_max + sx, bottom - 36 + sy)
        ctx.curve_to(cxb + hw_max + sx, lip + 26 + sy,
                     cxr + hw_lip + 4 + sx, lip + 12 + sy,
                     cxr + hw_lip + 1 + sx, lip + sy)
        ctx.curve_to(cxr + hw_lip + sx, lip - 5 + sy,
                     cxr + hw_top + 1 + sx, top + 5 + sy,
                     cxr + hw_top + sx, top + sy)
        ctx.close_path()

    # its shadow on the cone below
    for k, a in ((4.2, 0.10), (3.0, 0.13), (1.8, 0.16)):
        outline(k * 0.7, k)
        ctx.set_source_rgba(0.06, 0.02, 0.01, a)
        ctx.fill()
    outline()
    ctx.save()
    ctx.clip_preserve()
    g = cairo.LinearGradient(cxb - half_body, 0, cxb + half_body, 0)
    g.add_color_stop_rgb(0.0, 0.52, 0.15, 0.12)
    g.add_color_stop_rgb(0.14, 0.82, 0.33, 0.27)
    g.add_color_stop_rgb(0.40, 0.93, 0.46, 0.37)
    g.add_color_stop_rgb(0.60, 0.91, 0.43, 0.35)
    g.add_color_stop_rgb(0.86, 0.78, 0.29, 0.23)
    g.add_color_stop_rgb(1.0, 0.48, 0.13, 0.10)
    ctx.set_source(g)
    ctx.fill()
    # rounded toward the tip
    g = cairo.RadialGradient(cxb - 4, top + 44, 8, cxb, top + 50, h * 0.66)
    g.add_color_stop_rgba(0, 1, 0.8, 0.7, 0.12)
    g.add_color_stop_rgba(0.75, 0.35, 0.06, 0.04, 0.0)
    g.add_color_stop_rgba(1, 0.35, 0.06, 0.04, 0.4)
    ctx.set_source(g)
    ctx.paint()
    # taste buds
    rng = random.Random(301)
    for _ in range(170):
        bx = cxb + rng.uniform(-half_body, half_body) * 0.85
        by = rng.uniform(top + 20, bottom - 5)
        ctx.arc(bx, by, rng.uniform(0.3, 0.7), 0, 2 * math.pi)
        ctx.set_source_rgba(1, 0.72, 0.6, rng.uniform(0.06, 0.16))
        ctx.fill()
    # the middle groove, fading toward the tip
    ctx.move_to(cxr, top + 6)
    ctx.curve_to(cxr - 1.5, top + 32, cxb + 1.5, top + 56, cxb + 0.3, bottom - 18)
    g = cairo.LinearGradient(0, top, 0, bottom - 18)
    g.add_color_stop_rgba(0, 0.40, 0.07, 0.05, 0.7)
    g.add_color_stop_rgba(1, 0.40, 0.07, 0.05, 0.0)
    ctx.set_source(g)
    ctx.set_line_width(2.6)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.stroke()
    # wet shine: a long soft streak on each side of the groove
    for (hx, hy, hw, hh, rot, a) in ((cxb - half_body * 0.42, top + 50, 5.5, 17, 0.12, 0.42),
                                     (cxb + half_body * 0.45, top + 58, 3.5, 11, -0.1, 0.25)):
        ctx.save()
        ctx.translate(hx, hy)
        ctx.rotate(rot)
        ctx.scale(hw, hh)
        ctx.arc(0, 0, 1, 0, 2 * math.pi)
        g = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
        g.add_color_stop_rgba(0, 1, 0.95, 0.9, a)
        g.add_color_stop_rgba(1, 1, 0.95, 0.9, 0)
        ctx.set_source(g)
        ctx.fill()
        ctx.restore()
    # where it bends over the lower lip: a soft fold
    for k, (dy, col, a) in enumerate(((1.0, (0.25, 0.04, 0.03), 0.16), (4.0, (1, 0.85, 0.78), 0.10))):
        ctx.move_to(cxb - half_body, lip + dy + 3)
        ctx.curve_to(cxb - half_body * 0.4, lip + dy - 1.5, cxb + half_body * 0.4, lip + dy - 1.5,
                     cxb + half_body, lip + dy + 3)
        ctx.set_source_rgba(*col, a)
        ctx.set_line_width(2.4 if k == 0 else 1.6)
        ctx.stroke()
    # inside the mouth it is in the dark of the throat
    g = cairo.LinearGradient(0, top, 0, lip + 1)
    g.add_color_stop_rgba(0, *THROAT_DEEP, 0.92)
    g.add_color_stop_rgba(0.3, *THROAT_GUM, 0.6)
    g.add_color_stop_rgba(1, *THROAT_GUM, 0.0)
    ctx.set_source(g)
    ctx.paint()
    ctx.restore()
    ctx.set_source_rgba(0.33, 0.07, 0.05, 0.8)
    ctx.set_line_width(1.0)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)


# ---------------------------------------------------------------- layers: scraps (drawn in their own design size)

def draw_scrap(ctx, index, w, h):
    rng = random.Random(400 + index)
    cx, cy = w / 2, h / 2
    # an irregular piece of torn cone paper
    n = 7 + index
    base = []
    for i in range(n):
        a = 2 * math.pi * i / n + rng.uniform(-0.25, 0.25)
        rx, ry = w / 2 - 2.2, h / 2 - 2.2
        r = rng.uniform(0.72, 1.0)
        base.append((cx + math.cos(a) * rx * r, cy + math.sin(a) * ry * r))
    edge = torn_outline(rng, base, 0.7, 1.3)
    edge = [(clamp(x, 0.6, w - 0.6), clamp(y, 0.6, h - 0.6)) for x, y in edge]
    # shadow
    ctx.save()
    ctx.translate(0.7, 0.9)
    poly(ctx, edge)
    ctx.set_source_rgba(0, 0, 0, 0.35)
    ctx.fill()
    ctx.restore()
    poly(ctx, edge)
    ctx.save()
    ctx.clip_preserve()
    ang = rng.uniform(0, math.pi)
    g = cairo.LinearGradient(cx - math.cos(ang) * w / 2, cy - math.sin(ang) * h / 2,
                             cx + math.cos(ang) * w / 2, cy + math.sin(ang) * h / 2)
    g.add_color_stop_rgb(0, *mix(PAPER_LIGHT, (1, 1, 1), 0.08))
    g.add_color_stop_rgb(1, *mix(PAPER_MID, PAPER_DARK, 0.25))
    ctx.set_source(g)
    ctx.fill()
    # a fold across it
    fa = rng.uniform(0, math.pi)
    fx, fy = cx + rng.uniform(-2, 2), cy + rng.uniform(-2, 2)
    dx, dy = math.cos(fa) * (w + h), math.sin(fa) * (w + h)
    ctx.move_to(fx - dx, fy - dy)
    ctx.line_to(fx + dx, fy + dy)
    ctx.line_to(fx + dx - dy, fy + dy + dx)
    ctx.line_to(fx - dx - dy, fy - dy + dx)
    ctx.close_path()
    ctx.set_source_rgba(0.15, 0.08, 0.04, 0.22)
    ctx.fill()
    ctx.move_to(fx - dx, fy - dy)
    ctx.line_to(fx + dx, fy + dy)
    ctx.set_source_rgba(1, 0.96, 0.88, 0.45)
    ctx.set_line_width(0.6)
    ctx.stroke()
    # a piece of corrugation ring on some of them
    if index % 2 == 0:
        for k in range(2):
            ctx.arc(cx + w * 0.9, cy + h * 0.9, max(w, h) * (0.95 + 0.12 * k), math.pi, 1.5 * math.pi)
            ctx.set_source_rgba(0.15, 0.09, 0.05, 0.3)
            ctx.set_line_width(0.9)
            ctx.stroke()
    # fibres
    for _ in range(int(w * h / 14)):
        x, y = rng.uniform(0, w), rng.uniform(0, h)
        a = rng.uniform(0, math.pi)
        ln = rng.uniform(0.8, 2.4)
        ctx.move_to(x, y)
        ctx.line_to(x + math.cos(a) * ln, y + math.sin(a) * ln)
        ctx.set_source_rgba(*((1, 0.95, 0.86) if rng.random() < 0.5 else (0.2, 0.12, 0.07)), 0.12)
        ctx.set_line_width(0.35)
        ctx.stroke()
    ctx.restore()
    # the light torn rim
    poly(ctx, edge)
    ctx.set_source_rgba(*PAPER_EDGE, 0.85)
    ctx.set_line_width(0.8)
    ctx.stroke()


# ---------------------------------------------------------------- layers: knobs (one picture, pointer at 12 o'clock)

def draw_knob(ctx, size, ridges):
    """A knob turned as a whole picture, so its shading is round about its centre."""
    c = size / 2
    R = size / 2 - 0.6
    # skirt with a knurled edge
    ctx.arc(c, c, R, 0, 2 * math.pi)
    g = cairo.RadialGradient(c, c, R * 0.7, c, c, R)
    g.add_color_stop_rgb(0, *mix(SURFACE, OUTLINE, 0.4))
    g.add_color_stop_rgb(0.75, *SURFACE)
    g.add_color_stop_rgb(1, *mix(SURFACE, BACKGROUND, 0.7))
    ctx.set_source(g)
    ctx.fill()
    for k in range(ridges):
        a0 = 2 * math.pi * k / ridges
        a1 = a0 + 0.9 * math.pi / ridges
        ctx.move_to(c + math.cos(a0) * R * 0.83, c + math.sin(a0) * R * 0.83)
        ctx.arc(c, c, R - 0.5, a0, a1)
        ctx.line_to(c + math.cos(a1) * R * 0.83, c + math.sin(a1) * R * 0.83)
        ctx.close_path()
        ctx.set_source_rgba(*mix(OUTLINE, TEXT_DIM, 0.15), 0.55)
        ctx.fill()
    ctx.arc(c, c, R - 0.4, 0, 2 * math.pi)
    ctx.set_source_rgba(*TEXT_DIM, 0.35)
    ctx.set_line_width(0.6)
    ctx.stroke()
    # the step up to the cap
    ctx.arc(c, c, R * 0.8, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.set_line_width(R * 0.05)
    ctx.stroke()
    # the cap, with fine turned rings
    ctx.arc(c, c, R * 0.78, 0, 2 * math.pi)
    g = cairo.RadialGradient(c, c, 0, c, c, R * 0.78)
    g.add_color_stop_rgb(0, *mix(SURFACE, OUTLINE, 0.55))
    g.add_color_stop_rgb(0.7, *mix(SURFACE, OUTLINE, 0.35))
    g.add_color_stop_rgb(0.93, *SURFACE)
    g.add_color_stop_rgb(1, *mix(OUTLINE, TEXT_DIM, 0.3))
    ctx.set_source(g)
    ctx.fill()
    rings = int(R * 0.7 / 1.6)
    for k in range(1, rings):
        ctx.arc(c, c, R * 0.78 * k / rings, 0, 2 * math.pi)
        ctx.set_source_rgba(*((1, 0.95, 0.88) if k % 2 else (0, 0, 0)), 0.035)
        ctx.set_line_width(0.6)
        ctx.stroke()
    ctx.arc(c, c, R * 0.78 - 0.4, 0, 2 * math.pi)
    ctx.set_source_rgba(*TEXT, 0.22)
    ctx.set_line_width(0.7)
    ctx.stroke()
    # the pointer: an inlaid orange bar and a notch in the skirt, at 12 o'clock
    pw = max(2.0, R * 0.085)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    ctx.move_to(c, c - R * 0.22)
    ctx.line_to(c, c - R * 0.7)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.set_line_width(pw + 1.2)
    ctx.stroke()
    ctx.move_to(c, c - R * 0.22)
    ctx.line_to(c, c - R * 0.7)
    g = cairo.LinearGradient(c, c - R * 0.22, c, c - R * 0.7)
    g.add_color_stop_rgb(0, *ACCENT_DARK)
    g.add_color_stop_rgb(0.4, *ACCENT)
    g.add_color_stop_rgb(1, *mix(ACCENT, TEXT, 0.35))
    ctx.set_source(g)
    ctx.set_line_width(pw)
    ctx.stroke()
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    nw = R * 0.09
    ctx.move_to(c - nw, c - R + 0.2)
    ctx.line_to(c + nw, c - R + 0.2)
    ctx.line_to(c, c - R * 0.84)
    ctx.close_path()
    ctx.set_source_rgb(*ACCENT)
    ctx.fill()
    # centre dimple
    ctx.arc(c, c, R * 0.07, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.4)
    ctx.fill()


# ---------------------------------------------------------------- logo: Quenwick's circular badge

def draw_logo(ctx, size):
    c = size / 2
    R = size / 2 - 0.5
    # orange ring, lit from the upper left
    ctx.arc(c, c, R, 0, 2 * math.pi)
    g = cairo.LinearGradient(c - R, c - R, c + R, c + R)
    g.add_color_stop_rgb(0, *mix(ACCENT, TEXT, 0.25))
    g.add_color_stop_rgb(0.5, *ACCENT)
    g.add_color_stop_rgb(1, *ACCENT_DARK)
    ctx.set_source(g)
    ctx.fill()
    # inner disc
    ri = R * 0.8
    ctx.arc(c, c, ri, 0, 2 * math.pi)
    g = cairo.RadialGradient(c - ri * 0.3, c - ri * 0.35, 0, c, c, ri)
    g.add_color_stop_rgb(0, *mix(SURFACE, OUTLINE, 0.6))
    g.add_color_stop_rgb(1, *BACKGROUND)
    ctx.set_source(g)
    ctx.fill()
    ctx.arc(c, c, ri, 0, 2 * math.pi)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.set_line_width(R * 0.05)
    ctx.stroke()
    # the Q, its tail a torn-off flick
    qr = ri * 0.52
    qw = ri * 0.2
    ctx.arc(c, c - ri * 0.03, qr, 0, 2 * math.pi)
    ctx.set_source_rgb(*TEXT)
    ctx.set_line_width(qw)
    ctx.stroke()
    ctx.move_to(c + qr * 0.15, c + qr * 0.35)
    ctx.line_to(c + qr * 0.55, c + qr * 0.55)
    ctx.line_to(c + ri * 0.82, c + ri * 0.78)
    ctx.line_to(c + qr * 0.7, c + qr * 1.02)
    ctx.line_to(c + qr * 0.45, c + qr * 0.78)
    ctx.close_path()
    ctx.fill()
    # three small dots on the ring: the maker's mark
    for k in (-1, 0, 1):
        a = -math.pi / 2 + k * 0.32
        rr = (R + ri) / 2
        ctx.arc(c + math.cos(a) * rr, c + math.sin(a) * rr, R * 0.045, 0, 2 * math.pi)
        ctx.set_source_rgb(*BACKGROUND)
        ctx.fill()
    # gloss
    ctx.arc(c, c, R - 0.4, math.pi * 1.05, math.pi * 1.6)
    ctx.set_source_rgba(1, 1, 1, 0.35)
    ctx.set_line_width(R * 0.05)
    ctx.stroke()


# ---------------------------------------------------------------- layer: panel

def surround_profile(w0, w1):
    def prof(s):
        w = w0 + (w1 - w0) * s
        u = clamp(w / SURROUND_W, 0.0, 1.0) * math.pi
        return (-math.cos(u) * 0.95, 0.35 + math.sin(u))
    return prof


def flange_profile(s):
    # a raised inner lip, a flat face, a rounded outer edge
    if s < 0.18:
        return (-0.7 * (1 - s / 0.18), 1.0)
    if s < 0.7:
        return (0.0, 1.0)
    return (0.95 * math.sin((s - 0.7) / 0.3 * math.pi / 2), 1.0 - 0.45 * (s - 0.7) / 0.3)


def plate(ctx, W, H):
    g = cairo.LinearGradient(0, 0, 0, H)
    g.add_color_stop_rgb(0, *mix(SURFACE, OUTLINE, 0.12))
    g.add_color_stop_rgb(1, *BACKGROUND)
    ctx.set_source(g)
    ctx.paint()
    # broad, soft light from the upper left
    g = cairo.RadialGradient(W * 0.25, H * 0.18, 0, W * 0.25, H * 0.18, W * 0.9)
    g.add_color_stop_rgba(0, 1, 0.92, 0.8, 0.06)
    g.add_color_stop_rgba(1, 1, 0.92, 0.8, 0.0)
    ctx.set_source(g)
    ctx.paint()
    # vignette
    g = cairo.RadialGradient(W * 0.45, H * 0.45, W * 0.35, W * 0.5, H * 0.5, W * 0.78)
    g.add_color_stop_rgba(0, 0, 0, 0, 0)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.35)
    ctx.set_source(g)
    ctx.paint()
    # a fine grain of pressed board: faint horizontal streaks
    rng = random.Random(501)
    for _ in range(260):
        y = rng.uniform(0, H)
        x = rng.uniform(-40, W)
        ln = rng.uniform(20, 90)
        ctx.move_to(x, y)
        ctx.line_to(x + ln, y + rng.uniform(-0.4, 0.4))
        ctx.set_source_rgba(*((1, 0.95, 0.88) if rng.random() < 0.5 else (0, 0, 0)), rng.uniform(0.015, 0.04))
        ctx.set_line_width(rng.uniform(0.5, 1.2))
        ctx.stroke()
    # bevelled border
    for inset, col, a in ((3.5, (0, 0, 0), 0.5), (4.5, TEXT, 0.07), (9.5, OUTLINE, 0.45)):
        ctx.rectangle(inset, inset, W - 2 * inset, H - 2 * inset)
        ctx.set_source_rgba(*col, a)
        ctx.set_line_width(1.0)
        ctx.stroke()


def speaker_well(ctx, lay):
    outer = flange_outer(lay)
    # the shadow that the basket throws on the plate
    for k in range(9):
        ctx.save()
        ctx.translate(2.0 + k * 0.35, 3.0 + k * 0.45)
        offset_ring_path(ctx, lay, lambda th: outer(th) + k * 0.9)
        ctx.set_source_rgba(0, 0, 0, 0.11)
        ctx.fill()
        ctx.restore()
    # flange
    ctx.save()
    offset_ring_path(ctx, lay, outer)
    offset_ring_path(ctx, lay, SURROUND_W - 1.0, reverse=True)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    ring_mesh(ctx, lay, SURROUND_W - 1.0, outer, flange_profile, METAL, nrad=7, nseg=144,
              amb=0.55, diff=0.7, spec=0.18, power=18)
    # brushed rings on the flange
    rng = random.Random(502)
    for k in range(16):
        f = (k + 0.5) / 16 + rng.uniform(-0.01, 0.01)
        offset_ring_path(ctx, lay, lambda th: SURROUND_W + 1.5 + (outer(th) - SURROUND_W - 3) * f, n=360)
        ctx.set_source_rgba(*((1, 0.95, 0.9) if k % 2 else (0, 0, 0)), 0.035)
        ctx.set_line_width(0.6)
        ctx.stroke()
    ctx.restore()
    offset_ring_path(ctx, lay, lambda th: outer(th) - 0.4)
    ctx.set_source_rgba(0, 0, 0, 0.6)
    ctx.set_line_width(0.9)
    ctx.stroke()
    # what lies under the cone: the dark of the basket
    ellipse_path(ctx, lay.c0[0], lay.c0[1], lay.r0[0], lay.r0[1])
    ctx.set_source_rgb(0.07, 0.06, 0.055)
    ctx.fill()
    # surround: a rubber roll, running on a little way under the cone's edge
    ctx.save()
    offset_ring_path(ctx, lay, SURROUND_W)
    offset_ring_path(ctx, lay, -7.0, reverse=True)
    ctx.set_fill_rule(cairo.FILL_RULE_EVEN_ODD)
    ctx.clip()
    ring_mesh(ctx, lay, -7.0, SURROUND_W, surround_profile(-7.0, SURROUND_W), RUBBER, nrad=10, nseg=144,
              amb=0.5, diff=0.85, spec=0.1, power=14)
    # fine creases across the roll
    rng = random.Random(503)
    for k in range(140):
        th = 2 * math.pi * k / 140 + rng.uniform(-0.01, 0.01)
        a = lay.offset_point(th, 2.0)
        b = lay.offset_point(th + rng.uniform(-0.02, 0.02), SURROUND_W - 2.0)
        ctx.move_to(*a)
        ctx.line_to(*b)
        ctx.set_source_rgba(0, 0, 0, 0.08)
        ctx.set_line_width(0.6)
        ctx.stroke()
    ctx.restore()
    # glue line where the roll meets the flange
    offset_ring_path(ctx, lay, SURROUND_W - 0.5)
    ctx.set_source_rgba(0, 0, 0, 0.45)
    ctx.set_line_width(1.0)
    ctx.stroke()


def tick_marks(ctx, cx, cy, r0, r1, n, major, colour_fn, width):
    for k in range(n):
        f = k / (n - 1)
        a = math.radians(-150 + 300 * f) - math.pi / 2
        big = (k % major == 0)
        ra = r0
        rb = r1 if big else r0 + (r1 - r0) * 0.55
        ctx.move_to(cx + math.cos(a) * ra, cy + math.sin(a) * ra)
        ctx.line_to(cx + math.cos(a) * rb, cy + math.sin(a) * rb)
        ctx.set_source_rgba(*colour_fn(f), 1.0 if big else 0.75)
        ctx.set_line_width(width * (1.3 if big else 1.0))
        ctx.stroke()


def knob_socket(ctx, rect):
    x, y, w, h = rect
    cx, cy = x + w / 2, y + h / 2
    R = w / 2
    # a bevelled ring round a recess, lit from the upper left
    ctx.arc(cx, cy, R + 4.5, 0, 2 * math.pi)
    g = cairo.LinearGradient(cx - R, cy - R, cx + R, cy + R)
    g.add_color_stop_rgb(0, *mix(OUTLINE, TEXT_DIM, 0.25))
    g.add_color_stop_rgb(1, *mix(SURFACE, BACKGROUND, 0.5))
    ctx.set_source(g)
    ctx.fill()
    ctx.arc(cx, cy, R + 2.5, 0, 2 * math.pi)
    g = cairo.LinearGradient(cx - R, cy - R, cx + R, cy + R)
    g.add_color_stop_rgb(0, 0.05, 0.045, 0.04)
    g.add_color_stop_rgb(1, *SURFACE)
    ctx.set_source(g)
    ctx.fill()
    # the knob's own shadow, cast down and to the right
    g = cairo.RadialGradient(cx + 1.8, cy + 2.6, R * 0.85, cx + 1.8, cy + 2.6, R + 3.5)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.75)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.arc(cx, cy, R + 2.5, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()


def lettering(ctx, lay):
    tx, ty, tw, th = lay.tear
    tcx = tx + tw / 2
    # the product name, top right, on the tear knob's axis
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    size = 50
    ctx.set_font_size(size)
    ext = ctx.text_extents("Brak")
    bx = tcx - ext.width / 2 - ext.x_bearing
    by = 92
    ctx.move_to(bx + 1.5, by + 2.5)
    ctx.text_path("Brak")
    ctx.set_source_rgba(0, 0, 0, 0.55)
    ctx.fill()
    ctx.move_to(bx, by)
    ctx.text_path("Brak")
    g = cairo.LinearGradient(0, by - ext.height, 0, by)
    g.add_color_stop_rgb(0, *TEXT)
    g.add_color_stop_rgb(1, *mix(TEXT, TEXT_DIM, 0.45))
    ctx.set_source(g)
    ctx.fill()
    # a tear through the name's underline
    uy = by + 11
    left, right = tcx - ext.width / 2, tcx + ext.width / 2
    ctx.move_to(left, uy)
    ctx.line_to(tcx + 8, uy)
    ctx.line_to(tcx + 11, uy - 2.5)
    ctx.line_to(tcx + 13, uy + 1.2)
    ctx.line_to(tcx + 16, uy - 1)
    ctx.line_to(tcx + 18, uy)
    ctx.line_to(right, uy)
    ctx.set_source_rgb(*ACCENT)
    ctx.set_line_width(2.4)
    ctx.stroke()
    text_centred(ctx, "BLOWN SPEAKER", tcx, by + 28, 8.5, TEXT_DIM, spacing=2.2)
    # captions
    text_centred(ctx, "TEAR", tcx, ty - 16, 12, TEXT, spacing=3.0)
    hx, hy, hw, hh = lay.hang
    text_centred(ctx, "HANG", hx + hw / 2, hy + hh + 21, 10, TEXT, spacing=2.5)


def rating_plate(ctx, lay):
    """A small engraved plate: the maker and the cone's ratings."""
    tx, ty, tw, th = lay.tear
    cx = tx + tw / 2
    x, y, w, h = cx - 52, 356, 104, 52
    ctx.rectangle(x + 1, y + 1.5, w, h)
    ctx.set_source_rgba(0, 0, 0, 0.4)
    ctx.fill()
    ctx.rectangle(x, y, w, h)
    g = cairo.LinearGradient(x, y, x + w, y + h)
    g.add_color_stop_rgb(0, *mix(OUTLINE, SURFACE, 0.3))
    g.add_color_stop_rgb(1, *SURFACE)
    ctx.set_source(g)
    ctx.fill()
    ctx.rectangle(x + 0.5, y + 0.5, w - 1, h - 1)
    ctx.set_source_rgba(*TEXT, 0.12)
    ctx.set_line_width(1)
    ctx.stroke()
    for sx in (x + 5, x + w - 5):
        ctx.arc(sx, y + h / 2, 1.6, 0, 2 * math.pi)
        ctx.set_source_rgba(0, 0, 0, 0.6)
        ctx.fill()
    text_centred(ctx, "QUENWICK", cx, y + 15, 8, TEXT_DIM, spacing=1.8)
    text_centred(ctx, "8 \u03a9   25 W", cx, y + 30, 9.5, TEXT, spacing=0.6)
    text_centred(ctx, "DO NOT EXCEED", cx, y + 43, 6.5, ACCENT, spacing=1.2)


def draw_panel(ctx, lay):
    W, H = lay.design
    plate(ctx, W, H)
    speaker_well(ctx, lay)
    # the rip, carried on through the surround and the rim
    mouth = Mouth(lay)
    ctx.save()
    mouth.path(ctx)
    ctx.set_source_rgba(0, 0, 0, 0.5)
    ctx.set_line_width(3.0)
    ctx.stroke()
    ctx.restore()
    mouth.throat(ctx)
    mouth.teeth(ctx, 202)
    mouth.lips(ctx, (0.62, 0.57, 0.52), 204, curl=0.4)
    # knob sockets and their scales
    knob_socket(ctx, lay.tear)
    tx, ty, tw, th = lay.tear
    tick_marks(ctx, tx + tw / 2, ty + th / 2, tw / 2 + 7, tw / 2 + 13, 31, 5,
               lambda f: mix(TEXT_DIM, ACCENT, f ** 1.5), 1.1)
    knob_socket(ctx, lay.hang)
    hx, hy, hw, hh = lay.hang
    for f in (0.0, 1.0):
        a = math.radians(-150 + 300 * f) - math.pi / 2
        r = hw / 2 + 7.5
        ctx.arc(hx + hw / 2 + math.cos(a) * r, hy + hh / 2 + math.sin(a) * r, 1.3, 0, 2 * math.pi)
        ctx.set_source_rgb(*(TEXT_DIM if f == 0 else ACCENT))
        ctx.fill()
    lettering(ctx, lay)
    rating_plate(ctx, lay)


# ---------------------------------------------------------------- layer: front (fixed, over the cone)

def screw(ctx, x, y, r, angle):
    g = cairo.RadialGradient(x + 0.6, y + 0.9, r * 0.6, x + 0.6, y + 0.9, r + 1.6)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.6)
    g.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.arc(x + 0.6, y + 0.9, r + 1.6, 0, 2 * math.pi)
    ctx.set_source(g)
    ctx.fill()
    ctx.arc(x, y, r, 0, 2 * math.pi)
    g = cairo.RadialGradient(x - r * 0.4, y - r * 0.45, 0, x, y, r)
    g.add_color_stop_rgb(0, 0.78, 0.75, 0.70)
    g.add_color_stop_rgb(0.6, 0.48, 0.45, 0.41)
    g.add_color_stop_rgb(1, 0.22, 0.20, 0.18)
    ctx.set_source(g)
    ctx.fill()
    # cross slot
    for a in (angle, angle + math.pi / 2):
        dx, dy = math.cos(a) * r * 0.62, math.sin(a) * r * 0.62
        ctx.move_to(x - dx, y - dy)
        ctx.line_to(x + dx, y + dy)
        ctx.set_source_rgba(0.08, 0.07, 0.06, 0.9)
        ctx.set_line_width(r * 0.26)
        ctx.stroke()
        ctx.move_to(x - dx + 0.35, y - dy + 0.35)
        ctx.line_to(x + dx + 0.35, y + dy + 0.35)
        ctx.set_source_rgba(1, 1, 1, 0.18)
        ctx.set_line_width(r * 0.1)
        ctx.stroke()


def rail(ctx, lay, deg_a, deg_b, screws, rng):
    """A curved clamp rail of the basket's edge, screwed down over the flange."""
    th_a, th_b = math.radians(deg_a), math.radians(deg_b)
    w0, w1 = SURROUND_W + 3.0, SURROUND_W + 11.5
    n = max(8, int(abs(deg_b - deg_a) * 1.5))
    inner = [lay.offset_point(th_a + (th_b - th_a) * i / n, w0) for i in range(n + 1)]
    outer = [lay.offset_point(th_b - (th_b - th_a) * i / n, w1) for i in range(n + 1)]
    pts = inner + outer
    for k in range(4):
        ctx.save()
        ctx.translate(0.6 + k * 0.5, 1.0 + k * 0.6)
        poly(ctx, pts)
        ctx.set_source_rgba(0, 0, 0, 0.16)
        ctx.fill()
        ctx.restore()
    poly(ctx, pts)
    c = lay.c0
    g = cairo.LinearGradient(c[0] - lay.r0[0], c[1] - lay.r0[1], c[0] + lay.r0[0], c[1] + lay.r0[1])
    g.add_color_stop_rgb(0, 0.55, 0.52, 0.48)
    g.add_color_stop_rgb(0.5, 0.38, 0.36, 0.33)
    g.add_color_stop_rgb(1, 0.22, 0.21, 0.19)
    ctx.set_source(g)
    ctx.fill_preserve()
    ctx.set_source_rgba(0, 0, 0, 0.7)
    ctx.set_line_width(0.8)
    ctx.stroke()
    # a bright edge on the side the light comes from, a groove along the middle
    poly(ctx, inner, close=False)
    ctx.set_source_rgba(1, 0.96, 0.9, 0.28)
    ctx.set_line_width(0.7)
    ctx.stroke()
    mid = [lay.offset_point(th_a + (th_b - th_a) * i / n, (w0 + w1) / 2 + 2.2) for i in range(n + 1)]
    poly(ctx, mid, close=False)
    ctx.set_source_rgba(0, 0, 0, 0.25)
    ctx.set_line_width(0.6)
    ctx.stroke()
    for deg in screws:
        sx, sy = lay.offset_point(math.radians(deg), (w0 + w1) / 2)
        screw(ctx, sx, sy, 3.6, rng.uniform(0, math.pi))


# the rails leave the rip on the left and the tongue's way at the bottom free
RAILS = ((200.0, 340.0, (208.0, 270.0, 332.0)),
         (350.0, 412.0, (357.0, 405.0)),
         (127.0, 152.0, (139.5,)))


def draw_front(ctx, lay):
    rng = random.Random(601)
    for a, b, screws in RAILS:
        rail(ctx, lay, a, b, screws, rng)


# ---------------------------------------------------------------- files

# The pixel sizes that the resource table fixes, file by file. They follow from the layout
# (the design rectangle times the scale, rounded half to even); the generator checks that.
EXPECTED = {
    "cone": {1: (520, 520), 2: (1040, 1040)},
    "front": {1: (520, 520), 2: (1040, 1040)},
    "panel": {1: (520, 520), 2: (1040, 1040)},
    "pupil": {1: (17, 19), 2: (35, 39)},
    "tongue": {1: (97, 105), 2: (194, 209)},
    "scrap0": {1: (22, 26), 2: (44, 52)},
    "scrap1": {1: (37, 28), 2: (74, 57)},
    "scrap2": {1: (32, 39), 2: (65, 77)},
    "scrap3": {1: (27, 33), 2: (55, 66)},
    "tearKnob": {1: (102, 102), 2: (203, 203)},
    "hangKnob": {1: (56, 56), 2: (112, 112)},
    "logo": {1: (44, 44), 2: (88, 88), 3: (132, 132)},
}


def _swar(nbytes):
    m = (1 << (8 * nbytes)) - 1
    h = int.from_bytes(b"\x80" * nbytes, "big")
    return m, h, m ^ h, int.from_bytes(b"\xfe" * nbytes, "big")


def _sub_bytes(x, y, masks):
    """Byte-wise (x - y) mod 256 of two rows held as big integers, no borrow between bytes."""
    m, h, lo, _ = masks
    return (((x | h) - (y & lo)) ^ ((x ^ (y ^ m)) & h)) & m


def _avg_bytes(x, y, masks):
    """Byte-wise floor((x + y) / 2)."""
    _, _, _, fe = masks
    return (x & y) + (((x ^ y) & fe) >> 1)


def rgba_rows(surface):
    """The surface's pixels as rows of straight (not premultiplied) 8-bit R, G, B, A."""
    w, h = surface.get_width(), surface.get_height()
    stride = surface.get_stride()
    data = bytes(surface.get_data())
    little = sys.byteorder == "little"
    rows = []
    for y in range(h):
        src = data[y * stride:y * stride + 4 * w]
        out = bytearray(4 * w)
        if little:   # cairo keeps native 32-bit ARGB words: B, G, R, A in memory
            out[0::4], out[1::4], out[2::4], out[3::4] = src[2::4], src[1::4], src[0::4], src[3::4]
        else:
            out[0::4], out[1::4], out[2::4], out[3::4] = src[1::4], src[2::4], src[3::4], src[0::4]
        alpha = out[3::4]
        if alpha.count(255) + alpha.count(0) != w:
            for i, a in enumerate(alpha):
                if 0 < a < 255:
                    k = 4 * i
                    for c in range(3):
                        out[k + c] = min(255, (out[k + c] * 255 + a // 2) // a)
        rows.append(bytes(out))
    return w, h, rows


def png_bytes(surface):
    """An 8-bit RGBA PNG (colour type 6), not interlaced, whatever the pixels. cairo's own
    writer would drop the alpha channel of an opaque picture, so the file is written here:
    each row gets the filter (none, sub, up or average) that deflates smallest."""
    w, h, rows = rgba_rows(surface)
    n = 4 * w
    masks = _swar(n)
    prev = 0
    raw = bytearray()
    for row in rows:
        x = int.from_bytes(row, "big")
        left = x >> 32          # the pixel to the left, byte for byte
        cands = [
            (0, row),
            (1, _sub_bytes(x, left, masks).to_bytes(n, "big")),
            (2, _sub_bytes(x, prev, masks).to_bytes(n, "big")),
        ]
        # average needs the running left of the filtered row itself: left is the raw left pixel,
        # which is what the filter uses (it works on raw bytes), so this is exact
        cands.append((3, _sub_bytes(x, _avg_bytes(left, prev, masks), masks).to_bytes(n, "big")))
        best = min(cands, key=lambda c: (len(zlib.compress(c[1], 1)), c[0]))
        raw.append(best[0])
        raw += best[1]
        prev = x

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)

    ihdr = struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def render(size, draw):
    pw, ph = size
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, pw, ph)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_BEST)
    draw(ctx)
    surface.flush()
    return surface


def pixel_size(w, h, scale):
    return int(round(w * scale)), int(round(h * scale))


def jobs(lay):
    """(folder, base name, scale, pixel size, drawing function) for every file."""
    W, H = lay.design
    out = []

    def whole(fn):
        def draw_at(scale):
            def d(ctx):
                ctx.scale(scale, scale)
                fn(ctx, lay)
            return d
        return draw_at

    def in_rect(rect, fn):
        x, y, w, h = rect

        def draw_at(scale):
            pw, ph = pixel_size(w, h, scale)

            def d(ctx):
                ctx.scale(pw / w, ph / h)
                ctx.translate(-x, -y)
                fn(ctx, lay)
            return d
        return draw_at

    def own(rect, fn):
        x, y, w, h = rect

        def draw_at(scale):
            pw, ph = pixel_size(w, h, scale)

            def d(ctx):
                ctx.scale(pw / w, ph / h)
                fn(ctx, w, h)
            return d
        return draw_at

    items = [
        ("cone", (W, H), whole(draw_cone)),
        ("front", (W, H), whole(draw_front)),
        ("hangKnob", lay.hang[2:], own(lay.hang, lambda ctx, w, h: draw_knob(ctx, w, 36))),
        ("panel", (W, H), whole(draw_panel)),
        ("pupil", lay.pupil[2:], in_rect(lay.pupil, draw_pupil)),
    ]
    for i, r in enumerate(lay.scraps):
        items.append(("scrap%d" % i, r[2:], own(r, lambda ctx, w, h, i=i: draw_scrap(ctx, i, w, h))))
    items += [
        ("tearKnob", lay.tear[2:], own(lay.tear, lambda ctx, w, h: draw_knob(ctx, w, 60))),
        ("tongue", lay.tongue[2:], in_rect(lay.tongue, draw_tongue)),
    ]
    for base, (w, h), draw_at in items:
        for scale in (1, 2):
            out.append(("art", base, scale, pixel_size(w, h, scale), draw_at(scale)))
    lw = lay.logo[2]
    for scale in (1, 2, 3):
        def d(ctx, scale=scale):
            ctx.scale(scale, scale)
            draw_logo(ctx, lw)
        out.append((os.path.join("common", "art"), "logo", scale, pixel_size(lw, lw, scale), d))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--out", help="write every file flat into this folder instead of the repository")
    ap.add_argument("--only", help="comma-separated base names to draw (default: all)")
    args = ap.parse_args()
    lay = Layout(os.path.join(ROOT, "art", "art.json"))
    only = set(args.only.split(",")) if args.only else None
    total = 0
    for folder, base, scale, size, draw in jobs(lay):
        if only and base not in only:
            continue
        want = EXPECTED[base][scale]
        if tuple(size) != want:
            sys.exit("%s@%dx: the layout gives %dx%d px but the resource table needs %dx%d"
                     % (base, scale, size[0], size[1], want[0], want[1]))
        data = png_bytes(render(size, draw))
        dest = args.out or os.path.join(ROOT, folder)
        os.makedirs(dest, exist_ok=True)
        path = os.path.join(dest, "%s@%dx.png" % (base, scale))
        with open(path, "wb") as f:
            f.write(data)
        total += len(data)
        print("%-28s %4d x %-4d %8d bytes" % (os.path.relpath(path, args.out or ROOT), size[0], size[1], len(data)))
    print("total %d bytes" % total)


if __name__ == "__main__":
    main()
