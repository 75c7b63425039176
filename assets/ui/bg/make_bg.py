#!/usr/bin/env python3
"""Writes the background pictures of this folder. Edit here, run, commit the output.

Every picture is a stack of flat shapes in one palette per theme and one landform per chapter
(0 rolling hills, 1 a lake under pines, 2 mountains). Each is written twice:
  name.svg   the picture as SVG (the packer ships it as a sprite; tiles and the logo use these),
  name.mesh  the same shapes as flat triangles, one colour a shape, in picture units centred on 0 with
             y up; the screen and level backdrops draw these as solid fills, which costs the
             software renderer a fraction of what a full-screen texture does.
The effects behind a level (effects/*.prefab) are a few slow-drifting shapes with a looping clip.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
W, H = 320, 568  # the reference screen in SVG units (the packer draws at twice this)

THEMES = {
    "meadow": dict(sky="#DDEFF3", sky2="#EAF5F2", far="#C4E0C8", mid="#A8D49A", near="#8CCB5E",
                   dark="#5E9E3F", trunk="#A47551", water="#A9D8E8", rock="#B8C3D3", snow="#FFFFFF",
                   dot1="#EF6F78", dot2="#FFC93C", sun="#FFE3A3", cloud="#FFFFFF", haze=0.45),
    "night": dict(sky="#2B3350", sky2="#343E5E", far="#3B4A6B", mid="#34546A", near="#2F6360",
                  dark="#24484A", trunk="#5A4A52", water="#3E5E86", rock="#4C587B", snow="#C9D3E6",
                  dot1="#F2A9B5", dot2="#FFE7A0", sun="#F4E9C8", cloud="#FFF3C4", haze=0.25),
    "candy": dict(sky="#FCE4EC", sky2="#FDEFF3", far="#F7CADA", mid="#BDE8D8", near="#F6A9C3",
                  dark="#7FCFB5", trunk="#FFFFFF", water="#FFF1DC", rock="#E4C8F0", snow="#FFFFFF",
                  dot1="#8FD3F4", dot2="#FFC93C", sun="#FFF6D8", cloud="#FFFFFF", haze=0.4),
}
THEME_ORDER = ["meadow", "night", "candy"]


def hexrgb(c):
    return [int(c[i:i + 2], 16) / 255.0 for i in (1, 3, 5)]


def mix(a, b, t):
    """Colour a moved toward b by t (0..1)."""
    x, y = hexrgb(a), hexrgb(b)
    return "#" + "".join("%02X" % round(255 * (p + (q - p) * t)) for p, q in zip(x, y))


class Picture:
    """Shapes in picture units: x from -w/2 to w/2, y from -h/2 (bottom) to h/2 (top)."""

    def __init__(self, w=W, h=H):
        self.w, self.h = w, h
        self.shapes = []  # (kind, data, colour, alpha)

    def rect(self, x0, y0, x1, y1, col, a=1.0):
        self.poly([(x0, y0), (x1, y0), (x1, y1), (x0, y1)], col, a)

    def ellipse(self, cx, cy, rx, ry, col, a=1.0, n=28):
        pts = [(cx + rx * math.cos(2 * math.pi * k / n), cy + ry * math.sin(2 * math.pi * k / n)) for k in range(n)]
        self.poly(pts, col, a)

    def poly(self, pts, col, a=1.0):
        """A polygon that every point sees from its centroid (convex shapes, stars, blobs)."""
        self.shapes.append(("fan", pts, col, a))

    def band(self, top, bottom, col, a=1.0):
        """Ground from the polyline `top` (x increasing) down to y = bottom."""
        self.shapes.append(("band", (top, bottom), col, a))

    def trim(self):
        """Ends every band where the next band in front of it begins: what lies below is covered anyway,
        and each pixel filled once less is time saved every frame."""
        idx = [i for i, sh in enumerate(self.shapes) if sh[0] == "band"]
        for a, b in zip(idx, idx[1:]):
            kind, (top, bottom), col, al = self.shapes[a]
            front_top = min(y for _, y in self.shapes[b][1][0])
            if self.shapes[b][3] >= 1 and front_top - 1 > bottom and front_top - 1 < min(y for _, y in top):
                self.shapes[a] = (kind, (top, front_top - 1), col, al)

    # ---- output ----

    def svg(self):
        out = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
               % (self.w, self.h, self.w, self.h)]
        for kind, data, col, a in self.shapes:
            pts = data if kind == "fan" else data[0] + [(data[0][-1][0], data[1]), (data[0][0][0], data[1])]
            p = " ".join("%.1f,%.1f" % (x + self.w / 2, self.h / 2 - y) for x, y in pts)
            op = "" if a >= 1 else ' fill-opacity="%.2f"' % a
            out.append('  <polygon points="%s" fill="%s"%s/>' % (p, col, op))
        out.append("</svg>")
        return "\n".join(out) + "\n"

    def mesh(self):
        verts, tris, cols = [], [], []

        def vert(x, y, c):
            verts.append([round(x, 2), round(y, 2), 0])
            cols.append(c)
            return len(verts) - 1

        for kind, data, col, a in self.shapes:
            c = [round(v, 4) for v in hexrgb(col)] + [a]
            if kind == "fan":
                cx = sum(p[0] for p in data) / len(data)
                cy = sum(p[1] for p in data) / len(data)
                centre = vert(cx, cy, c)
                ids = [vert(x, y, c) for x, y in data]
                for k in range(len(ids)):
                    tris += [centre, ids[k], ids[(k + 1) % len(ids)]]
            else:
                top, bottom = data
                # A solid block below the lowest point of the skyline and a short strip above it: tall
                # thin triangles cost the rasteriser a row setup each, every row.
                low = min(y for _, y in top)
                if low - bottom > 2:
                    q = [vert(top[0][0], bottom, c), vert(top[-1][0], bottom, c), vert(top[-1][0], low, c),
                         vert(top[0][0], low, c)]
                    tris += [q[0], q[1], q[2], q[0], q[2], q[3]]
                    bottom = low
                up = [vert(x, y, c) for x, y in top]
                down = [vert(x, bottom, c) for x, _ in top]
                for k in range(len(top) - 1):
                    tris += [down[k], up[k], up[k + 1], down[k], up[k + 1], down[k + 1]]
        return {"name": "", "vertices": verts, "triangles": tris, "colors": cols}


def wave(w, base, amp, phase, lobes, n=24):
    """A rolling skyline across the whole width."""
    return [(-w / 2 - 4 + (w + 8) * k / n,
             base + amp * math.sin(phase + lobes * math.pi * k / n) + amp * 0.35 * math.sin(phase * 2.3 + 2.7 * lobes * k / n))
            for k in range(n + 1)]


def tree(p, x, y, s, crown, trunk):
    p.rect(x - 2.2 * s, y - 2, x + 2.2 * s, y + 12 * s, trunk)
    p.ellipse(x, y + 16 * s, 9 * s, 10 * s, crown, n=18)


def pine(p, x, y, s, col, trunk):
    p.rect(x - 1.8 * s, y - 2, x + 1.8 * s, y + 6 * s, trunk)
    for k in range(3):
        b = y + 5 * s + k * 8 * s
        wdt = (11 - 3 * k) * s
        p.poly([(x - wdt, b), (x + wdt, b), (x, b + 14 * s)], col)


def lollipop(p, x, y, s, col, stick):
    p.rect(x - 1.3 * s, y - 2, x + 1.3 * s, y + 16 * s, stick)
    p.ellipse(x, y + 22 * s, 8 * s, 8 * s, col, n=18)
    p.ellipse(x, y + 22 * s, 4 * s, 4 * s, "#FFFFFF", a=0.6, n=14)


def star4(p, x, y, r, col, a=1.0):
    q = r * 0.32
    p.poly([(x, y + r), (x + q, y + q), (x + r, y), (x + q, y - q), (x, y - r), (x - q, y - q), (x - r, y), (x - q, y + q)],
           col, a)


def cloud(p, x, y, s, col, a=1.0):
    for dx, dy, r in ((-11, 0, 8), (0, 4, 11), (11, 0, 8)):
        p.ellipse(x + dx * s, y + dy * s, r * s, r * s * 0.9, col, a, n=20)


def landscape(theme, chap, w=W, h=H, horizon=0.3, haze=0.0, sky_art=True, scale=1.0):
    """One theme's palette over one chapter's landform. horizon: the ground line as a fraction of the
    height from the bottom; haze pulls the scenery toward the sky colour (softer behind a level)."""
    t = THEMES[theme]
    p = Picture(w, h)
    sky = t["sky"]
    c = {k: (mix(v, sky, haze) if k not in ("sky", "sky2") and isinstance(v, str) else v) for k, v in t.items()}
    bottom, top = -h / 2, h / 2
    g = bottom + h * horizon  # ground line
    s = scale
    p.rect(-w / 2, bottom, w / 2, top, sky)
    # A paler band along the horizon, in two flat steps.
    p.band([(-w / 2, g + 0.2 * h), (w / 2, g + 0.2 * h)], g, mix(sky, c["sky2"], 0.5))
    p.band([(-w / 2, g + 0.12 * h), (w / 2, g + 0.12 * h)], g, c["sky2"])
    if sky_art:
        if theme == "night":
            for k in range(22):
                x = -w / 2 + (k * 97 % 100) / 100 * w
                y = g + 0.3 * h + (k * 61 % 100) / 100 * (top - g - 0.3 * h)
                star4(p, x, y, (2.2 + (k % 3)) * s, c["dot2"], 0.9)
            p.ellipse(w * 0.26, top - 0.16 * h, 22 * s, 22 * s, c["sun"], n=32)
            p.ellipse(w * 0.26 + 8 * s, top - 0.16 * h + 5 * s, 18 * s, 18 * s, c["sky2"], n=32)
        else:
            p.ellipse(w * 0.27, top - 0.15 * h, 26 * s, 26 * s, c["sun"], n=32)
            cloud(p, -w * 0.24, top - 0.24 * h, 1.3 * s, c["cloud"], 0.9)
            cloud(p, w * 0.05, top - 0.09 * h, 1.0 * s, c["cloud"], 0.9)
            if theme == "candy":
                for k in range(14):
                    x = -w / 2 + (k * 73 % 100) / 100 * w
                    y = g + 0.25 * h + (k * 37 % 100) / 100 * (top - g - 0.32 * h)
                    p.ellipse(x, y, 2.4 * s, 2.4 * s, c["dot1"] if k % 2 else c["dot2"], 0.8, n=10)
    else:
        if theme == "night":
            for k in range(16):
                x = -w / 2 + (k * 97 % 100) / 100 * w
                y = g + 0.25 * h + (k * 61 % 100) / 100 * (top - g - 0.25 * h)
                star4(p, x, y, (1.8 + (k % 3) * 0.8) * s, c["dot2"], 0.7)

    if chap == 0:  # rolling hills with a few trees
        p.band(wave(w, g + 0.14 * h, 0.03 * h, 0.4, 1.6), bottom, c["far"])
        mid = wave(w, g + 0.07 * h, 0.035 * h, 2.1, 1.3)
        p.band(mid, bottom, c["mid"])
        for k, fx in enumerate((-0.36, -0.28, 0.18, 0.3)):
            x = fx * w
            y = min(mid, key=lambda q: abs(q[0] - x))[1] - 2
            if theme == "candy":
                lollipop(p, x, y, (1.4 if k % 2 else 1.1) * s, c["dot1"] if k % 2 else c["near"], c["trunk"])
            else:
                tree(p, x, y, (1.4 if k % 2 else 1.1) * s, c["dark"], c["trunk"])
        p.band(wave(w, g, 0.03 * h, 4.0, 1.1), bottom, c["near"])
    elif chap == 1:  # a lake under pines
        p.band(wave(w, g + 0.12 * h, 0.025 * h, 1.0, 2.2), bottom, c["far"])
        shore = g + 0.06 * h
        for k in range(9):
            x = -w / 2 + 12 + k * (w - 24) / 8 + (7 if k % 2 else -5)
            y = shore + (k * 7 % 5) - 2
            f = (1.05 + (k % 3) * 0.22) * s
            if theme == "candy":
                lollipop(p, x, y, f * 0.8, c["dot1"] if k % 2 else c["dot2"], c["trunk"])
            else:
                pine(p, x, y, f, c["dark"], c["trunk"])
        p.band([(-w / 2 - 4, shore), (w / 2 + 4, shore)], bottom, c["mid"])
        p.band([(-w / 2 - 4, g + 0.03 * h), (w / 2 + 4, g + 0.03 * h)], bottom, c["water"])
        for k in range(4):
            y = g + 0.005 * h - k * 0.012 * h
            x = -w * 0.3 + (k * 53 % 60) / 60 * w * 0.6
            p.rect(x, y, x + 34 * s, y + 1.6 * s, "#FFFFFF", 0.45)
        p.band(wave(w, g - 0.02 * h, 0.015 * h, 3.0, 1.0), bottom, c["near"])
    else:  # mountains with snow caps
        peaks = ((-0.32, 0.2, 0.32), (0.06, 0.25, 0.38), (0.38, 0.17, 0.28))
        for fx, fh, fw in peaks:
            x, top_y, half = fx * w, g + fh * h, fw * w
            base = g + 0.02 * h
            p.poly([(x - half, base), (x + half, base), (x, top_y)], c["rock"])
            p.poly([(x, top_y), (x + half, base), (x + half * 0.15, base)], mix(c["rock"], "#3A3F4B", 0.12))
            k = 0.26
            cap = [(x - half * k, top_y - (top_y - base) * k), (x - half * k * 0.4, top_y - (top_y - base) * k * 0.7),
                   (x, top_y - (top_y - base) * k * 0.95), (x + half * k * 0.5, top_y - (top_y - base) * k * 0.72),
                   (x + half * k, top_y - (top_y - base) * k), (x, top_y)]
            p.poly(cap, c["snow"])
        p.band(wave(w, g + 0.04 * h, 0.02 * h, 0.8, 1.8), bottom, c["mid"])
        p.band(wave(w, g, 0.025 * h, 2.6, 1.2), bottom, c["near"])
    return p


def write(name, pic, mesh=True):
    pic.trim()
    with open(os.path.join(HERE, name + ".svg"), "w") as f:
        f.write(pic.svg())
    if mesh:
        m = pic.mesh()
        m["name"] = name
        with open(os.path.join(HERE, name + ".mesh"), "w") as f:
            json.dump(m, f, separators=(",", ":"))
            f.write("\n")


def logo(theme):
    """The theme's round badge on the title screen."""
    t = THEMES[theme]
    p = Picture(96, 96)
    p.ellipse(0, 0, 46, 46, "#3A3F4B", n=40)
    p.ellipse(0, 0, 42, 42, t["sky"], n=40)
    if theme == "meadow":
        p.ellipse(12, 14, 12, 12, t["sun"], n=24)
        p.band(wave(56, -12, 4, 0.5, 1.2, 12), -28, t["near"])
        tree(p, -12, -10, 0.9, t["dark"], t["trunk"])
    elif theme == "night":
        p.ellipse(6, 8, 16, 16, t["sun"], n=28)
        p.ellipse(13, 13, 13, 13, t["sky"], n=28)
        star4(p, -18, 14, 6, t["dot2"])
        star4(p, -10, -6, 4, t["dot2"])
        p.band(wave(56, -16, 3, 1.5, 1.4, 12), -28, t["near"])
    else:
        p.rect(-2.4, -34, 2.4, 4, "#FFFFFF")
        p.ellipse(0, 8, 20, 20, "#EF6F78", n=32)
        p.ellipse(0, 8, 13, 13, "#FFFFFF", n=28)
        p.ellipse(0, 8, 7, 7, t["dot1"], n=20)
        p.ellipse(-20, 14, 4, 4, t["dot1"], n=12)
        p.ellipse(22, -2, 3.4, 3.4, t["dot2"], n=12)
    return p


def effect(theme):
    """A handful of shapes that drift across the sky behind a level (world units), looping."""
    t = THEMES[theme]
    kids = []
    specs = {
        "meadow": [("cloud", -3.0, 6.0, 1.0, 70), ("cloud", 2.5, 3.2, 0.7, 95), ("cloud", -1.0, 8.3, 0.55, 120)],
        "night": [("star", -3.6, 7.5, 0.22, 50), ("star", 1.2, 5.6, 0.16, 65), ("star", 3.8, 8.6, 0.2, 80),
                  ("star", -1.6, 3.9, 0.14, 90)],
        "candy": [("bubble", -3.2, 2.5, 0.35, 40), ("bubble", 0.8, 4.5, 0.25, 55), ("bubble", 3.4, 1.8, 0.3, 48)],
    }[theme]
    for k, (kind, x, y, s, period) in enumerate(specs):
        pic = Picture(2, 2)
        if kind == "cloud":
            cloud(pic, 0, 0, 0.08, "#FFFFFF", 0.75)
        elif kind == "star":
            star4(pic, 0, 0, 1.0, t["dot2"], 0.85)
        else:
            pic.ellipse(0, 0, 1.0, 1.0, "#FFFFFF", 0.5, n=20)
            pic.ellipse(-0.35, 0.35, 0.25, 0.25, "#FFFFFF", 0.8, n=10)
        mname = "effects/%s_%s" % (theme, kind)
        m = pic.mesh()
        m["name"] = mname
        with open(os.path.join(HERE, mname + ".mesh"), "w") as f:
            json.dump(m, f, separators=(",", ":"))
            f.write("\n")
        clip = "ui/bg/effects/%s_drift%d" % (theme, k)
        span = 7.2
        def across(start, lo, hi):
            # From `start` on to `hi`, back in at `lo` and on to `start`: each shape starts where it is placed.
            t = round(period * (hi - start) / (hi - lo), 3)
            return [[0, start], [t, hi], [t, lo], [period, start]]

        if kind == "bubble":  # rise from below the view to above it
            curves = [{"type": "Transform", "property": "localPosition.y", "keys": across(y, -11, 11)},
                      {"type": "Transform", "property": "localPosition.x",
                       "keys": [[0, x], [period / 2, x + 0.6], [period, x]], "interp": "smooth"}]
        else:  # drift left to right and come back in from the left
            curves = [{"type": "Transform", "property": "localPosition.x", "keys": across(x, -span, span)},
                      {"type": "Transform", "property": "localPosition.y", "keys": [[0, y], [period, y]]}]
        if kind == "star":  # a slow twinkle on top of the drift
            tw = [[0, s], [period / 4, s * 0.55], [period / 2, s], [3 * period / 4, s * 0.55], [period, s]]
            curves += [{"type": "Transform", "property": "localScale.x", "keys": tw, "interp": "smooth"},
                       {"type": "Transform", "property": "localScale.y", "keys": tw, "interp": "smooth"}]
        with open(os.path.join(HERE, "effects/%s_drift%d.anim" % (theme, k)), "w") as f:
            json.dump({"length": period, "loop": True, "curves": curves}, f, indent=1)
            f.write("\n")
        with open(os.path.join(HERE, "effects/%s_drift%d.controller" % (theme, k)), "w") as f:
            json.dump({"layers": [{"states": [{"name": "Drift", "clip": clip + ".anim"}]}]}, f, indent=1)
            f.write("\n")
        kids.append({"name": "%s%d" % (kind, k), "position": [x, y, 0], "scale": [s, s, 1], "components": [
            {"type": "FlatBackdrop", "art": "ui/bg/" + mname, "coverView": False, "sortingOrder": -90},
            {"type": "Animator", "controller": clip + ".controller"}]})
    prefab = {"name": "%s_effect" % theme, "children": kids}
    with open(os.path.join(HERE, "effects/%s_effect.prefab" % theme), "w") as f:
        json.dump(prefab, f, indent=1)
        f.write("\n")


def logo_effect(theme):
    """Sparkles twinkling around the title badge (canvas units), one small sprite each."""
    t = THEMES[theme]
    col = {"meadow": "#FFC93C", "night": t["dot2"], "candy": t["dot1"]}[theme]
    spark = Picture(24, 24)
    star4(spark, 0, 0, 11, col)
    with open(os.path.join(HERE, "effects/spark_%s.svg" % theme), "w") as f:
        f.write(spark.svg())
    kids = []
    for k, (x, y, size, period) in enumerate(((-78, 30, 26, 1.6), (74, 44, 20, 2.1), (64, -40, 16, 1.3),
                                               (-66, -34, 18, 1.9))):
        clip = "ui/bg/effects/logo_twinkle%d" % k
        kids.append({"name": "spark%d" % k, "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                                     "anchoredPosition": [x, y], "sizeDelta": [size, size]},
                     "components": [{"type": "Image", "sprite": "ui/bg/effects/spark_" + theme,
                                     "raycastTarget": False},
                                    {"type": "Animator", "controller": clip + ".controller"}]})
    prefab = {"name": "logo_%s_effect" % theme, "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                                                        "sizeDelta": [0, 0]}, "children": kids}
    with open(os.path.join(HERE, "effects/logo_%s_effect.prefab" % theme), "w") as f:
        json.dump(prefab, f, indent=1)
        f.write("\n")


def logo_twinkles():
    for k, period in enumerate((1.6, 2.1, 1.3, 1.9)):
        keys = [[0, 1], [period * 0.5, 0.35], [period, 1]]
        curves = [{"type": "Transform", "property": "localScale.x", "keys": keys, "interp": "smooth"},
                  {"type": "Transform", "property": "localScale.y", "keys": keys, "interp": "smooth"},
                  {"type": "Transform", "property": "localEulerAngles.z", "keys": [[0, 0], [period, 90]]}]
        with open(os.path.join(HERE, "effects/logo_twinkle%d.anim" % k), "w") as f:
            json.dump({"length": period, "loop": True, "curves": curves}, f, indent=1)
            f.write("\n")
        with open(os.path.join(HERE, "effects/logo_twinkle%d.controller" % k), "w") as f:
            json.dump({"layers": [{"states": [{"name": "Twinkle", "clip": "ui/bg/effects/logo_twinkle%d.anim" % k}]}]},
                      f, indent=1)
            f.write("\n")


def config_groups():
    """The LevelBgConfig that every A/B configuration carries."""
    tint = {  # the fill of level ground on each picture: calm, a clear step darker or lighter than the sky
        "meadow": [[0.82, 0.79, 0.72, 1], [0.8, 0.78, 0.74, 1], [0.81, 0.77, 0.71, 1]],
        "night": [[0.55, 0.58, 0.7, 1], [0.52, 0.57, 0.66, 1], [0.58, 0.58, 0.68, 1]],
        "candy": [[0.91, 0.76, 0.62, 1], [0.88, 0.74, 0.66, 1], [0.9, 0.78, 0.7, 1]],
    }
    groups = []
    for no, theme in enumerate(THEME_ORDER):
        items = [{"Bg": "ui/bg/%s_%d" % (theme, c), "LevelBg": "ui/bg/%s_level%d" % (theme, c),
                  "BgEffect": "ui/bg/effects/%s_effect.prefab" % theme, "ChapIndexs": [c],
                  "ShapeColor": tint[theme][c]} for c in range(3)]
        g = {"No": no, "LevelBgItems": items, "LogoSprite": "ui/bg/logo_%s" % theme,
             "LogoEffect": "ui/bg/effects/logo_%s_effect.prefab" % theme,
             "ballMissionSprite": "ui/bg/%s_court" % theme, "iceMissionSprite": "ui/bg/%s_ice" % theme}
        if no:
            g["Price"] = 500
        groups.append(g)
    return {"LevelBgGroups": groups}


def mission(theme, kind):
    """Backdrops of the challenge levels: a plain ground line (court) or a frozen pond (ice)."""
    p = landscape(theme, 1 if kind == "ice" else 0, horizon=0.42, haze=THEMES[theme]["haze"], sky_art=False)
    if kind == "ice":
        g = -H / 2 + 0.42 * H
        p.band([(-W / 2 - 4, g + 0.02 * H), (W / 2 + 4, g + 0.02 * H)], -H / 2, mix("#DDF1FA", THEMES[theme]["sky"], 0.3))
    return p


def update_configs():
    """Replaces LevelBgConfig in the four A/B configurations, leaving the rest of each file as it is."""
    cfg_dir = os.path.join(HERE, "..", "..", "config")
    for i in range(4):
        path = os.path.join(cfg_dir, "gameconfig_ab%d.json" % i)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        key = '"LevelBgConfig": '
        at = text.index(key)
        begin = at + len(key)
        _, end = json.JSONDecoder().raw_decode(text, begin)
        indent = at - text.rindex("\n", 0, at) - 1
        value = json.dumps(config_groups(), indent=2, ensure_ascii=False).replace("\n", "\n" + " " * indent)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text[:begin] + value + text[end:])


if __name__ == "__main__":
    os.makedirs(os.path.join(HERE, "effects"), exist_ok=True)
    for theme in THEME_ORDER:
        for chap in range(3):
            write("%s_%d" % (theme, chap), landscape(theme, chap, horizon=0.2))
            write("%s_level%d" % (theme, chap), landscape(theme, chap, horizon=0.4, haze=THEMES[theme]["haze"],
                                                         sky_art=False))
        write("logo_" + theme, logo(theme), mesh=False)
        write("%s_court" % theme, mission(theme, "court"))
        write("%s_ice" % theme, mission(theme, "ice"))
        effect(theme)
        logo_effect(theme)
    logo_twinkles()
    # The level-select tiles' own pictures, one a chapter, for levels not yet won.
    for chap in range(3):
        write("tile_chapter%d" % chap, landscape("meadow", chap, 160, 160, horizon=0.16, scale=0.55), mesh=False)
    update_configs()
