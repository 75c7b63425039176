#!/usr/bin/env python3
"""Builds the boy and the girl: flat vertex-coloured meshes, part materials,
animation clips, state machines and one prefab per skin.

Run it from anywhere after changing a shape, a colour or a motion:
    python3 assets/characters/make_characters.py
Everything it writes is text and is committed; the game reads the outputs only.

Scale: the boy's body circle has a radius of 0.6, so his feet stand 0.6 below
the body's centre and he is 1.5 units tall; the girl's box is 0.7 x 1.4. Each
visual has a "pose" object at the feet so that squashes keep the feet down.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)
MESHES = "characters/meshes"
ANIMS = "characters/anims"
MATS = "materials/characters"

OUTLINE = "#2A2A3A"
OUTLINE_W = 0.035

# ---------------------------------------------------------------------------
# Geometry helpers


def circle(cx, cy, r, n=28, a0=0.0, a1=2 * math.pi):
    return [(cx + r * math.cos(a0 + (a1 - a0) * i / n), cy + r * math.sin(a0 + (a1 - a0) * i / n)) for i in range(n)]


def ellipse(cx, cy, rx, ry, n=24):
    return [(cx + rx * math.cos(2 * math.pi * i / n), cy + ry * math.sin(2 * math.pi * i / n)) for i in range(n)]


def capsule(x0, y0, x1, y1, w, n=10):
    """A stadium from (x0, y0) to (x1, y1) of width w."""
    r = w / 2
    a = math.atan2(y1 - y0, x1 - x0)
    pts = []
    for i in range(n + 1):
        t = a - math.pi / 2 + math.pi * i / n
        pts.append((x1 + r * math.cos(t), y1 + r * math.sin(t)))
    for i in range(n + 1):
        t = a + math.pi / 2 + math.pi * i / n
        pts.append((x0 + r * math.cos(t), y0 + r * math.sin(t)))
    return pts


def rounded_rect(x0, y0, x1, y1, r, n=6):
    pts = []
    corners = [(x1 - r, y0 + r, -math.pi / 2), (x1 - r, y1 - r, 0), (x0 + r, y1 - r, math.pi / 2),
               (x0 + r, y0 + r, math.pi)]
    for cx, cy, a in corners:
        for i in range(n + 1):
            t = a + (math.pi / 2) * i / n
            pts.append((cx + r * math.cos(t), cy + r * math.sin(t)))
    return pts


def rounded_poly(points, r, n=5):
    """A convex or mildly concave polygon with its corners rounded by r."""
    out = []
    m = len(points)
    for i in range(m):
        p0, p1, p2 = points[i - 1], points[i], points[(i + 1) % m]
        d0 = norm((p0[0] - p1[0], p0[1] - p1[1]))
        d2 = norm((p2[0] - p1[0], p2[1] - p1[1]))
        a = (p1[0] + d0[0] * r, p1[1] + d0[1] * r)
        b = (p1[0] + d2[0] * r, p1[1] + d2[1] * r)
        for k in range(n + 1):
            t = k / n
            # Quadratic curve through the corner.
            x = (1 - t) ** 2 * a[0] + 2 * (1 - t) * t * p1[0] + t * t * b[0]
            y = (1 - t) ** 2 * a[1] + 2 * (1 - t) * t * p1[1] + t * t * b[1]
            out.append((x, y))
    return out


def norm(v):
    l = math.hypot(v[0], v[1]) or 1.0
    return (v[0] / l, v[1] / l)


def signed_area(pts):
    return 0.5 * sum(pts[i - 1][0] * pts[i][1] - pts[i][0] * pts[i - 1][1] for i in range(len(pts)))


def ccw(pts):
    return pts if signed_area(pts) > 0 else list(reversed(pts))


def offset(pts, w):
    """Moves every corner outward by w along its mitred normal (the outline)."""
    pts = ccw(pts)
    m = len(pts)
    out = []
    for i in range(m):
        p0, p1, p2 = pts[i - 1], pts[i], pts[(i + 1) % m]
        e0 = norm((p1[0] - p0[0], p1[1] - p0[1]))
        e1 = norm((p2[0] - p1[0], p2[1] - p1[1]))
        n0 = (e0[1], -e0[0])
        n1 = (e1[1], -e1[0])
        nx, ny = n0[0] + n1[0], n0[1] + n1[1]
        l = math.hypot(nx, ny)
        if l < 1e-6:
            nx, ny, l = n0[0], n0[1], 1.0
        nx, ny = nx / l, ny / l
        cos_half = max(nx * n0[0] + ny * n0[1], 0.7)
        out.append((p1[0] + nx * w / cos_half, p1[1] + ny * w / cos_half))
    return out


def triangulate(pts):
    """Ear clipping of a simple polygon; indices into pts."""
    pts = list(pts)
    order = list(range(len(pts)))
    if signed_area(pts) < 0:
        order.reverse()
    tris = []

    def inside(p, a, b, c):
        def s(p1, p2, p3):
            return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
        d1, d2, d3 = s(p, a, b), s(p, b, c), s(p, c, a)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))

    guard = 0
    while len(order) > 3 and guard < 10000:
        guard += 1
        m = len(order)
        for i in range(m):
            ia, ib, ic = order[i - 1], order[i], order[(i + 1) % m]
            a, b, c = pts[ia], pts[ib], pts[ic]
            if (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]) <= 1e-12:
                continue
            if any(inside(pts[j], a, b, c) for j in order if j not in (ia, ib, ic)):
                continue
            tris += [ia, ib, ic]
            order.pop(i)
            break
        else:
            # Degenerate rest: fan it.
            for k in range(1, len(order) - 1):
                tris += [order[0], order[k], order[k + 1]]
            order = []
    if len(order) == 3:
        tris += order
    return tris


class MeshBuilder:
    def __init__(self):
        self.v, self.c, self.t, self.uv = [], [], [], []

    def poly(self, pts, color, outline=True, outline_color=OUTLINE, w=OUTLINE_W):
        if outline:
            self._fill(offset(pts, w), outline_color)
        self._fill(pts, color)
        return self

    def poly_only(self, pts, color):
        return self.poly(pts, color, outline=False)

    def line(self, a, b, width, color):
        return self.poly_only(capsule(a[0], a[1], b[0], b[1], width, 4), color)

    def _fill(self, pts, color):
        base = len(self.v)
        for x, y in pts:
            self.v.append([round(x, 4), round(y, 4), 0])
            self.c.append(color)
        self.t += [base + i for i in triangulate(pts)]

    def quad(self, cx, cy, w, h):
        base = len(self.v)
        for x, y, u, vv in [(-1, -1, 0, 0), (1, -1, 1, 0), (1, 1, 1, 1), (-1, 1, 0, 1)]:
            self.v.append([round(cx + x * w / 2, 4), round(cy + y * h / 2, 4), 0])
            self.c.append("#FFFFFF")
            self.uv.append([u, vv])
        self.t += [base, base + 1, base + 2, base, base + 2, base + 3]
        return self

    def json(self):
        d = {"vertices": self.v, "triangles": self.t, "colors": self.c}
        if self.uv:
            d["uv"] = self.uv
        return d


WHITE = "#FFFFFF"
SHADE = "#D8D8E0"  # a soft shadow band inside tinted parts

written = []


def write(rel, data, compact=False):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        if compact:
            f.write(json.dumps(data, separators=(",", ":")) + "\n")
        else:
            f.write(json.dumps(data, indent=1, ensure_ascii=False) + "\n")
    written.append(rel)


def mesh(name, builder):
    rel = f"{MESHES}/{name}.mesh"
    write(rel, builder.json(), compact=True)
    return rel


def material(name, color, shader="vertexcolor", floats=None, colors=None):
    d = {"name": name, "shader": shader, "colors": {"_Color": color}}
    if colors:
        d["colors"].update(colors)
    if floats:
        d["floats"] = floats
    rel = f"{MATS}/{name}.mat"
    write(rel, d)
    return rel


def hexc(s):
    s = s.lstrip("#")
    return [round(int(s[i:i + 2], 16) / 255, 3) for i in (0, 2, 4)] + [1]


# ---------------------------------------------------------------------------
# Shared meshes (white fills tinted by the part's material)

# Boy, in pose space (feet at y = 0, facing +x).
BOY = dict(hip=0.4, leg_len=0.34, shoulder=0.8, arm_len=0.34, head_y=1.16, head_r=0.29)
# Girl (feet at y = 0, facing -x, 1.4 tall).
GIRL = dict(hip=0.36, leg_len=0.3, shoulder=0.76, arm_len=0.28, head_y=1.1, head_r=0.29)


def build_meshes():
    m = {}
    # Limbs hang from their pivot at the origin.
    m["boy_leg"] = mesh("boy_leg", MeshBuilder()
                        .poly(capsule(0, 0, 0, -BOY["leg_len"] + 0.05, 0.15), WHITE)
                        .poly(ellipse(0.035, -BOY["leg_len"] + 0.02, 0.09, 0.055), "#3A3A48"))
    m["boy_arm"] = mesh("boy_arm", MeshBuilder().poly(capsule(0, 0, 0, -BOY["arm_len"] + 0.06, 0.12), WHITE))
    m["hand"] = mesh("hand", MeshBuilder().poly(circle(0, 0, 0.065, 16), WHITE))
    m["boy_torso"] = mesh("boy_torso", MeshBuilder()
                          .poly(rounded_poly([(-0.2, 0.0), (0.2, 0.0), (0.18, 0.46), (-0.18, 0.46)], 0.1), WHITE)
                          .poly_only(rounded_rect(-0.05, 0.28, 0.05, 0.42, 0.03), SHADE))
    m["boy_shorts"] = mesh("boy_shorts", MeshBuilder()
                           .poly(rounded_poly([(-0.205, -0.02), (0.205, -0.02), (0.2, 0.14), (-0.2, 0.14)], 0.05),
                                 WHITE))
    m["head"] = mesh("head", MeshBuilder().poly(circle(0, 0, 1.0, 36), WHITE))  # scaled per character
    # Boy hair: a cap of hair over the top of the head with a short fringe.
    r = BOY["head_r"]
    top = [(r * 1.06 * math.cos(a), r * 1.06 * math.sin(a)) for a in
           [math.radians(d) for d in range(200, -25, -15)]]
    fringe = [(r * 0.95, r * 0.05), (r * 0.55, r * 0.32), (r * 0.35, r * 0.18), (r * 0.05, r * 0.4),
              (-r * 0.3, r * 0.3), (-r * 0.75, r * 0.2), (-r * 0.98, -r * 0.2)]
    m["boy_hair"] = mesh("boy_hair", MeshBuilder().poly(top + fringe, WHITE))
    # A cap with a peak to the front, sitting high on the hair.
    crown = [(r * 1.04 * math.cos(math.radians(d)), r * 1.04 * math.sin(math.radians(d)) + 0.03)
             for d in range(165, 14, -10)]
    cap = MeshBuilder().poly(crown + [(r * 1.0, r * 0.42), (-r * 1.0, r * 0.42)], WHITE)
    cap.poly(rounded_poly([(r * 0.55, r * 0.36), (r * 1.45, r * 0.33), (r * 1.4, r * 0.5), (r * 0.55, r * 0.52)], 0.03),
             SHADE)
    cap.poly_only(circle(0, r * 1.1, 0.03, 10), SHADE)
    m["boy_cap"] = mesh("boy_cap", cap)
    m["face_quad"] = mesh("face_quad", MeshBuilder().quad(0, 0, 1, 1))

    # Girl: a dress, short legs, long hair behind the head and a fringe in front.
    m["girl_leg"] = mesh("girl_leg", MeshBuilder()
                         .poly(capsule(0, 0, 0, -GIRL["leg_len"] + 0.05, 0.12), WHITE)
                         .poly(ellipse(-0.03, -GIRL["leg_len"] + 0.02, 0.08, 0.05), "#7A2436"))
    m["girl_arm"] = mesh("girl_arm", MeshBuilder().poly(capsule(0, 0, 0, -GIRL["arm_len"] + 0.06, 0.1), WHITE))
    dress = MeshBuilder().poly(rounded_poly([(-0.3, 0.0), (0.3, 0.0), (0.15, 0.46), (-0.15, 0.46)], 0.07), WHITE)
    dress.poly_only(rounded_poly([(-0.27, 0.03), (0.27, 0.03), (0.25, 0.09), (-0.25, 0.09)], 0.02), SHADE)
    m["girl_dress"] = mesh("girl_dress", dress)
    g = GIRL["head_r"]
    back = ([(g * 1.12 * math.cos(math.radians(d)), g * 1.12 * math.sin(math.radians(d))) for d in range(0, 181, 15)]
            + [(-g * 1.2, -g * 0.9), (-g * 0.95, -g * 1.15), (g * 0.95, -g * 1.15), (g * 1.2, -g * 0.9)])
    m["girl_hair_back"] = mesh("girl_hair_back", MeshBuilder().poly(back, WHITE))
    fr = ([(g * 1.08 * math.cos(math.radians(d)), g * 1.08 * math.sin(math.radians(d))) for d in range(-10, 191, 15)]
          + [(-g * 0.95, g * 0.05), (-g * 0.6, g * 0.38), (-g * 0.2, g * 0.28), (g * 0.15, g * 0.42),
             (g * 0.55, g * 0.3), (g * 0.92, -g * 0.05)])
    m["girl_fringe"] = mesh("girl_fringe", MeshBuilder().poly(fr, WHITE))
    m["pigtail"] = mesh("pigtail", MeshBuilder()
                        .poly(ellipse(0, -0.1, 0.09, 0.15, 20), WHITE)
                        .poly(circle(0, 0.05, 0.04, 10), "#FFCC33"))
    bow = MeshBuilder()
    bow.poly(rounded_poly([(0, 0), (-0.2, 0.1), (-0.2, -0.1)], 0.03), WHITE)
    bow.poly(rounded_poly([(0, 0), (0.2, -0.1), (0.2, 0.1)], 0.03), WHITE)
    bow.poly(circle(0, 0, 0.05, 12), SHADE)
    m["bow"] = mesh("bow", bow)

    # Heart over the girl on a win.
    heart = [(0.016 * 16 * math.sin(t) ** 3,
              0.016 * (13 * math.cos(t) - 5 * math.cos(2 * t) - 2 * math.cos(3 * t) - math.cos(4 * t)))
             for t in [2 * math.pi * i / 48 for i in range(48)]]
    hb = MeshBuilder().poly(heart, "#FF3B5C", w=0.03)
    hb.poly_only(ellipse(-0.1, 0.06, 0.05, 0.035, 10), "#FFB3C0")
    m["heart"] = mesh("heart", hb)

    # The flower in the boy's hand.
    fl = MeshBuilder()
    fl.line((0, -0.16), (0, 0.14), 0.035, "#2F8F3A")
    fl.poly(rounded_poly([(0, -0.04), (0.1, 0.0), (0.02, 0.03)], 0.01), "#49B84F", w=0.02)
    for k in range(5):
        a = math.pi / 2 + 2 * math.pi * k / 5
        fl.poly(circle(0.06 * math.cos(a), 0.2 + 0.06 * math.sin(a), 0.05, 12), "#FF7FB5", w=0.02)
    fl.poly(circle(0, 0.2, 0.035, 12), "#FFD23F", w=0.015)
    m["hand_flower"] = mesh("hand_flower", fl)

    # Electric shock: two frames of the boy's silhouette with his bones.
    for frame in (1, 2):
        body_c = "#FFE14A" if frame == 1 else "#262630"
        bone_c = "#262630" if frame == 1 else "#FFE14A"
        e = MeshBuilder()
        # Sparks around him.
        for (x, y, s) in [(-0.45, 1.25, 1), (0.45, 0.95, -1), (-0.4, 0.45, -1), (0.42, 1.45, 1)]:
            if frame == 2:
                x, s = -x, -s
            pts = [(x, y), (x + 0.08 * s, y - 0.1), (x + 0.02 * s, y - 0.1), (x + 0.1 * s, y - 0.24),
                   (x - 0.02 * s, y - 0.08), (x + 0.04 * s, y - 0.08), (x - 0.04 * s, y)]
            e.poly(pts, "#FFF27A", w=0.02)
        sil_col = body_c
        e.poly(capsule(-0.08, 0.4, -0.12, 0.04, 0.16), sil_col)
        e.poly(capsule(0.08, 0.4, 0.12, 0.04, 0.16), sil_col)
        e.poly(capsule(-0.2, 0.8, -0.36, 1.02, 0.13), sil_col)
        e.poly(capsule(0.2, 0.8, 0.36, 1.02, 0.13), sil_col)
        e.poly(rounded_poly([(-0.21, 0.38), (0.21, 0.38), (0.19, 0.86), (-0.19, 0.86)], 0.1), sil_col)
        e.poly(circle(0, BOY["head_y"], BOY["head_r"], 32), sil_col)
        # Bones.
        bw = 0.03
        e.poly_only(circle(0, BOY["head_y"] + 0.02, 0.2, 24), bone_c)
        e.poly_only(circle(-0.08, BOY["head_y"] + 0.04, 0.055, 12), body_c)
        e.poly_only(circle(0.08, BOY["head_y"] + 0.04, 0.055, 12), body_c)
        e.poly_only(rounded_rect(-0.1, BOY["head_y"] - 0.2, 0.1, BOY["head_y"] - 0.1, 0.03), bone_c)
        e.line((0, 0.42), (0, 0.86), bw, bone_c)
        for y in (0.58, 0.66, 0.74):
            e.line((-0.13, y), (0.13, y), bw, bone_c)
        e.line((-0.2, 0.8), (-0.36, 1.02), bw, bone_c)
        e.line((0.2, 0.8), (0.36, 1.02), bw, bone_c)
        e.line((-0.08, 0.4), (-0.12, 0.06), bw, bone_c)
        e.line((0.08, 0.4), (0.12, 0.06), bw, bone_c)
        m[f"electric{frame}"] = mesh(f"boy_electric{frame}", e)
    return m


# ---------------------------------------------------------------------------
# Skins

SKIN_COLOR = "#FFD9B8"
FACE_COLORS = {"_MouthColor": hexc("#8C1F2B"), "_TearColor": [0.35, 0.7, 1.0, 0.95],
               "_CheekColor": [1.0, 0.45, 0.5, 0.6]}

BOY_SKINS = {
    "boy_default": dict(shirt="#3F7FE0", shorts="#22406E", hair="#5A3A22", cap=None),
    "boy_cap": dict(shirt="#F28C28", shorts="#3E4A5C", hair="#2E241C", cap="#2F5FD0"),
}
GIRL_SKINS = {
    "girl_default": dict(dress="#E0403F", hair="#3A2418", ties="#FFCC33", bow=None, pigtails=True),
    "girl_bow": dict(dress="#9B59D0", hair="#E8B84A", ties=None, bow="#FF5A8A", pigtails=False),
}


def materials_for(skin, parts):
    return {k: material(f"{skin}_{k}", hexc(v)) for k, v in parts.items() if v}


# ---------------------------------------------------------------------------
# Prefab helpers


def obj(name, pos=(0, 0, 0), children=None, components=None, **extra):
    d = {"name": name}
    if any(pos):
        d["position"] = [round(p, 4) for p in pos]
    d.update(extra)
    if components:
        d["components"] = components
    if children:
        d["children"] = children
    return d


def part(name, mesh_rel, mat_rel, order, pos=(0, 0, 0), scale=None, children=None, active=True, rot=0):
    d = obj(name, pos, children, [{"type": "MeshFilter", "sharedMesh": mesh_rel},
                                  {"type": "MeshRenderer", "sharedMaterial": mat_rel, "sortingOrder": order}])
    if rot:
        d["rotation"] = [0, 0, rot]
    if scale:
        d["scale"] = list(scale)
    if not active:
        d["active"] = False
    return d


# ---------------------------------------------------------------------------
# Animation clips
#
# Every clip keys every channel of its rig, so that switching states never
# leaves a limb where the previous motion put it.

BOY_CHANNELS = {
    ("pose", "localPosition.y"): 0.0, ("pose", "localEulerAngles.z"): 0.0,
    ("pose", "localScale.x"): 1.0, ("pose", "localScale.y"): 1.0,
    ("pose/legB", "localEulerAngles.z"): 0.0, ("pose/legF", "localEulerAngles.z"): 0.0,
    ("pose/armB", "localEulerAngles.z"): 0.0, ("pose/armF", "localEulerAngles.z"): 0.0,
    ("pose/head", "localEulerAngles.z"): 0.0, ("pose/head", "localPosition.y"): 0.0,
}


def clip(rel, length, loop, channels, keys, events=None, facing=1.0, base=None):
    """keys: {(path, prop): [[t, v], ...]}; missing channels hold their rest value.
    `facing` multiplies pose/localScale.x (-1 mirrors the clip); `base` offsets
    rest values (the pose's height above the body's centre, the head's neck)."""
    base = base or {}
    curves = []
    for ch, rest in channels.items():
        rest = base.get(ch, rest)
        ks = keys.get(ch)
        if ks is None:
            ks = [[0, rest]]
        elif ch[1] == "localPosition.y":
            ks = [[t, round(v + rest, 4)] for t, v in ks]
        if ch == ("pose", "localScale.x"):
            ks = [[t, round(v * facing, 4)] for t, v in ks]
        if len(ks) == 1:
            ks = [ks[0], [length, ks[0][1]]]
        curves.append({"path": ch[0], "type": "Transform", "property": ch[1], "interp": "smooth",
                       "keys": [[round(t, 4), round(v, 4)] for t, v in ks]})
    d = {"length": length, "loop": loop, "curves": curves}
    if events:
        d["events"] = [{"time": t, "function": f} for t, f in events]
    write(rel, d)
    return rel


def loop_keys(length, values):
    """Evenly spaced keys over one loop; the first value closes it."""
    n = len(values)
    return [[length * i / n, v] for i, v in enumerate(values)] + [[length, values[0]]]


def boy_clips(base):
    c = {}
    A = f"{ANIMS}/boy"
    for side, facing in (("Left", 1.0), ("Right", -1.0)):
        def mk(name, length, loop, keys, events=None, fac=facing):
            return clip(f"{A}/{name}{side}.anim", length, loop, BOY_CHANNELS, keys, events, fac, base)

        c["idle" + side] = mk("idle", 2.0, True, {
            ("pose", "localPosition.y"): loop_keys(2.0, [0, 0.012]),
            ("pose", "localScale.y"): loop_keys(2.0, [1, 1.025]),
            ("pose/armF", "localEulerAngles.z"): loop_keys(2.0, [-4, -1]),
            ("pose/armB", "localEulerAngles.z"): loop_keys(2.0, [5, 2]),
            ("pose/head", "localEulerAngles.z"): loop_keys(2.0, [0, 3]),
        })
        c["run" + side] = mk("run", 0.5, True, {
            ("pose", "localPosition.y"): loop_keys(0.5, [0, 0.07, 0, 0.07]),
            ("pose", "localEulerAngles.z"): [[0, -8]],
            ("pose", "localScale.y"): loop_keys(0.5, [0.97, 1.02, 0.97, 1.02]),
            ("pose/legF", "localEulerAngles.z"): loop_keys(0.5, [38, -38]),
            ("pose/legB", "localEulerAngles.z"): loop_keys(0.5, [-38, 38]),
            ("pose/armF", "localEulerAngles.z"): loop_keys(0.5, [-45, 45]),
            ("pose/armB", "localEulerAngles.z"): loop_keys(0.5, [45, -45]),
            ("pose/head", "localEulerAngles.z"): loop_keys(0.5, [-2, 2, -2, 2]),
        }, events=[(0.12, "OnRunClick"), (0.37, "OnRunClick")])
        c["dropBeg" + side] = mk("dropBeg", 0.15, False, {
            ("pose", "localScale.y"): [[0, 1], [0.15, 1.07]],
            ("pose", "localScale.x"): [[0, 1], [0.15, 0.94]],
            ("pose/armF", "localEulerAngles.z"): [[0, 0], [0.15, 130]],
            ("pose/armB", "localEulerAngles.z"): [[0, 0], [0.15, -140]],
            ("pose/legF", "localEulerAngles.z"): [[0, 0], [0.15, 22]],
            ("pose/legB", "localEulerAngles.z"): [[0, 0], [0.15, -25]],
            ("pose/head", "localEulerAngles.z"): [[0, 0], [0.15, 6]],
        })
        c["dropIng" + side] = mk("dropIng", 0.4, True, {
            ("pose", "localScale.y"): loop_keys(0.4, [1.07, 1.1]),
            ("pose", "localScale.x"): loop_keys(0.4, [0.94, 0.92]),
            ("pose/armF", "localEulerAngles.z"): loop_keys(0.4, [130, 150]),
            ("pose/armB", "localEulerAngles.z"): loop_keys(0.4, [-140, -120]),
            ("pose/legF", "localEulerAngles.z"): loop_keys(0.4, [22, 12]),
            ("pose/legB", "localEulerAngles.z"): loop_keys(0.4, [-25, -12]),
            ("pose/head", "localEulerAngles.z"): [[0, 6]],
        })
        # Landing: a small dip after a short fall, a deep squash after a long one.
        c["landSoft" + side] = mk("landSoft", 0.6, False, {
            ("pose", "localScale.y"): [[0, 0.9], [0.15, 1.03], [0.3, 1.0]],
            ("pose", "localScale.x"): [[0, 1.06], [0.15, 0.98], [0.3, 1.0]],
            ("pose/armF", "localEulerAngles.z"): [[0, 60], [0.3, -10], [0.6, -10]],
            ("pose/armB", "localEulerAngles.z"): [[0, -60], [0.3, 10], [0.6, 10]],
            ("pose/legF", "localEulerAngles.z"): [[0, 15], [0.3, 0]],
            ("pose/legB", "localEulerAngles.z"): [[0, -15], [0.3, 0]],
        })
        c["landHard" + side] = mk("landHard", 0.6, False, {
            ("pose", "localScale.y"): [[0, 0.62], [0.25, 0.7], [0.45, 1.06], [0.6, 1.0]],
            ("pose", "localScale.x"): [[0, 1.3], [0.25, 1.22], [0.45, 0.96], [0.6, 1.0]],
            ("pose/armF", "localEulerAngles.z"): [[0, 95], [0.3, 80], [0.6, -10]],
            ("pose/armB", "localEulerAngles.z"): [[0, -95], [0.3, -80], [0.6, 10]],
            ("pose/legF", "localEulerAngles.z"): [[0, 40], [0.35, 30], [0.6, 0]],
            ("pose/legB", "localEulerAngles.z"): [[0, -40], [0.35, -30], [0.6, 0]],
            ("pose/head", "localPosition.y"): [[0, -0.06], [0.35, -0.04], [0.6, 0]],
            ("pose/head", "localEulerAngles.z"): [[0, -8], [0.6, 0]],
        })
        c["happy" + side] = mk("happy", 0.7, True, {
            ("pose", "localPosition.y"): [[0, 0], [0.35, 0.38], [0.7, 0]],
            ("pose", "localScale.y"): [[0, 0.86], [0.12, 1.06], [0.35, 1.0], [0.6, 1.0], [0.7, 0.86]],
            ("pose", "localScale.x"): [[0, 1.1], [0.12, 0.96], [0.35, 1.0], [0.6, 1.0], [0.7, 1.1]],
            ("pose/armF", "localEulerAngles.z"): loop_keys(0.7, [135, 115]),
            ("pose/armB", "localEulerAngles.z"): loop_keys(0.7, [-135, -115]),
            ("pose/legF", "localEulerAngles.z"): [[0, 0], [0.35, 28], [0.7, 0]],
            ("pose/legB", "localEulerAngles.z"): [[0, 0], [0.35, -22], [0.7, 0]],
            ("pose/head", "localEulerAngles.z"): loop_keys(0.7, [0, 6]),
        })
        # The title screen's cheer: a crouch, a big jump with both arms up and waving, a squash on landing.
        c["happy2" + side] = mk("happy2", 0.9, True, {
            ("pose", "localPosition.y"): [[0, 0], [0.14, 0], [0.42, 0.5], [0.7, 0], [0.9, 0]],
            ("pose", "localScale.y"): [[0, 1.0], [0.12, 0.84], [0.22, 1.08], [0.42, 1.0], [0.7, 0.86], [0.8, 1.02],
                                       [0.9, 1.0]],
            ("pose", "localScale.x"): [[0, 1.0], [0.12, 1.12], [0.22, 0.95], [0.42, 1.0], [0.7, 1.1], [0.8, 0.99],
                                       [0.9, 1.0]],
            ("pose/armF", "localEulerAngles.z"): [[0, 150], [0.12, 110], [0.3, 172], [0.45, 158], [0.6, 172],
                                                   [0.9, 150]],
            ("pose/armB", "localEulerAngles.z"): [[0, -150], [0.12, -110], [0.3, -172], [0.45, -158], [0.6, -172],
                                                   [0.9, -150]],
            ("pose/legF", "localEulerAngles.z"): [[0, 0], [0.12, 18], [0.42, 34], [0.7, 0], [0.9, 0]],
            ("pose/legB", "localEulerAngles.z"): [[0, 0], [0.12, -18], [0.42, -30], [0.7, 0], [0.9, 0]],
            ("pose/head", "localEulerAngles.z"): [[0, 0], [0.42, 9], [0.7, 0], [0.9, 0]],
            ("pose/head", "localPosition.y"): [[0, 0], [0.12, -0.04], [0.3, 0.02], [0.7, -0.03], [0.9, 0]],
        })
        c["cry" + side] = mk("cry", 0.8, True, {
            ("pose", "localScale.y"): loop_keys(0.8, [1.0, 0.96, 1.0, 0.97]),
            ("pose", "localEulerAngles.z"): [[0, 4]],
            ("pose/armF", "localEulerAngles.z"): loop_keys(0.8, [132, 124, 132, 126]),
            ("pose/armB", "localEulerAngles.z"): loop_keys(0.8, [-132, -124, -132, -126]),
            ("pose/head", "localEulerAngles.z"): loop_keys(0.8, [10, 6, 10, 7]),
            ("pose/head", "localPosition.y"): loop_keys(0.8, [-0.02, -0.035]),
        })
        c["fly" + side] = mk("fly", 1.0, True, {
            ("pose", "localEulerAngles.z"): loop_keys(1.0, [-3, 3]),
            ("pose/armF", "localEulerAngles.z"): loop_keys(1.0, [150, 158]),
            ("pose/armB", "localEulerAngles.z"): loop_keys(1.0, [-158, -150]),
            ("pose/legF", "localEulerAngles.z"): loop_keys(1.0, [12, -8]),
            ("pose/legB", "localEulerAngles.z"): loop_keys(1.0, [-6, 14]),
        })
    # Turning on the spot: the picture flips through its edge with a little hop.
    for name, f0, f1 in (("turnToBack", 1.0, -1.0), ("turnToFront", -1.0, 1.0)):
        c[name] = clip(f"{A}/{name}.anim", 0.25, False, BOY_CHANNELS, {
            ("pose", "localScale.x"): [[0, f0], [0.125, 0.0], [0.25, f1]],
            ("pose", "localPosition.y"): [[0, 0], [0.125, 0.08], [0.25, 0]],
            ("pose/legF", "localEulerAngles.z"): [[0, 20], [0.25, -10]],
            ("pose/legB", "localEulerAngles.z"): [[0, -20], [0.25, 10]],
            ("pose/armF", "localEulerAngles.z"): [[0, -30], [0.25, 30]],
            ("pose/armB", "localEulerAngles.z"): [[0, 30], [0.25, -30]],
        }, base=base)
    return c


def boy_controller(c):
    L, R = "Left", "Right"
    states = [
        {"name": "idleLeft", "clip": c["idleLeft"]}, {"name": "idleRight", "clip": c["idleRight"]},
        # "Run" chooses the side from "Foward" (-1: running to +x).
        {"name": "Run"},
        {"name": "RunLeft", "clip": c["runLeft"], "tag": "run"},
        {"name": "RunRight", "clip": c["runRight"], "tag": "run"},
        {"name": "Parkour.Parkour002", "clip": c["turnToBack"]},
        {"name": "Parkour.RunFwdLoop180right_nan", "clip": c["turnToFront"]},
    ]
    for s in (L, R):
        states += [
            {"name": f"Drop.DropBeg{s}", "clip": c["dropBeg" + s]},
            {"name": f"Drop.DropIng{s}", "clip": c["dropIng" + s]},
            {"name": f"Drop.DropEnd{s}", "blend": {"parameter": "Dropdown", "children": [
                {"threshold": 0, "clip": c["landSoft" + s]}, {"threshold": 1, "clip": c["landHard" + s]}]}},
            {"name": f"Happy{s}", "clip": c["happy" + s]},
            {"name": f"Happy2{s}", "clip": c["happy2" + s]},
            {"name": f"Cry{s}", "clip": c["cry" + s]},
        ]
    states += [{"name": "FlyLeft", "clip": c["flyLeft"]}, {"name": "FlyRight", "clip": c["flyRight"]}]
    # "Happy2" cheers towards the way he runs, as "Run" picks its side.
    states += [{"name": "Happy2"}]
    transitions = [
        {"from": "Run", "to": "RunLeft", "conditions": [{"parameter": "Foward", "op": "<", "value": 0}]},
        {"from": "Run", "to": "RunRight", "conditions": [{"parameter": "Foward", "op": ">", "value": 0}]},
        {"from": "Happy2", "to": "Happy2Left", "conditions": [{"parameter": "Foward", "op": "<", "value": 0}]},
        {"from": "Happy2", "to": "Happy2Right", "conditions": [{"parameter": "Foward", "op": ">", "value": 0}]},
        {"from": "RunLeft", "to": "Parkour.Parkour002",
         "conditions": [{"parameter": "Foward", "op": ">", "value": 0}]},
        {"from": "RunRight", "to": "Parkour.RunFwdLoop180right_nan",
         "conditions": [{"parameter": "Foward", "op": "<", "value": 0}]},
        {"from": "Parkour.Parkour002", "to": "RunRight", "exitTime": 1},
        {"from": "Parkour.RunFwdLoop180right_nan", "to": "RunLeft", "exitTime": 1},
        {"from": "Any", "to": "Parkour.Parkour002", "conditions": [{"parameter": "parkourleft"}]},
        {"from": "Any", "to": "Parkour.RunFwdLoop180right_nan", "conditions": [{"parameter": "parkourright"}]},
    ]
    for s in (L, R):
        transitions += [
            {"from": f"Drop.DropBeg{s}", "to": f"Drop.DropIng{s}", "exitTime": 1},
            {"from": f"Drop.DropEnd{s}", "to": f"Run{s}", "exitTime": 1},
        ]
    ctrl = {"parameters": [{"name": "Foward", "type": "float", "default": 0},
                           {"name": "Dropdown", "type": "float", "default": 0},
                           {"name": "parkourleft", "type": "trigger"}, {"name": "parkourright", "type": "trigger"}],
            "layers": [{"name": "Base Layer", "default": "idleLeft", "states": states, "transitions": transitions}]}
    write(f"{ANIMS}/boy.controller", ctrl)
    return f"{ANIMS}/boy.controller"


GIRL_CHANNELS = {
    ("pose", "localPosition.y"): 0.0, ("pose", "localEulerAngles.z"): 0.0,
    ("pose", "localScale.x"): 1.0, ("pose", "localScale.y"): 1.0,
    ("pose/legB", "localEulerAngles.z"): 0.0, ("pose/legF", "localEulerAngles.z"): 0.0,
    ("pose/armB", "localEulerAngles.z"): 0.0, ("pose/armF", "localEulerAngles.z"): 0.0,
    ("pose/head", "localEulerAngles.z"): 0.0, ("pose/head", "localPosition.y"): 0.0,
}


def girl_clips(base):
    # The girl faces -x: a positive angle turns a hanging limb backwards (+x).
    A = f"{ANIMS}/girl"
    c = {}

    def mk(name, length, loop, keys):
        return clip(f"{A}/{name}.anim", length, loop, GIRL_CHANNELS, keys, None, 1.0, base)

    c["Idle"] = mk("idle", 2.4, True, {
        ("pose", "localScale.y"): loop_keys(2.4, [1, 1.02]),
        ("pose/head", "localEulerAngles.z"): loop_keys(2.4, [0, -4]),
        ("pose/armF", "localEulerAngles.z"): loop_keys(2.4, [6, 2]),
        ("pose/armB", "localEulerAngles.z"): loop_keys(2.4, [-6, -2]),
    })
    c["Shake"] = mk("shake", 0.5, True, {
        ("pose", "localEulerAngles.z"): loop_keys(0.5, [-7, 7]),
        ("pose/armF", "localEulerAngles.z"): loop_keys(0.5, [-110, -70]),
        ("pose/armB", "localEulerAngles.z"): loop_keys(0.5, [70, 110]),
        ("pose/head", "localEulerAngles.z"): loop_keys(0.5, [5, -5]),
        ("pose/legF", "localEulerAngles.z"): loop_keys(0.5, [-6, 4]),
        ("pose/legB", "localEulerAngles.z"): loop_keys(0.5, [4, -6]),
    })
    c["Drop"] = mk("drop", 0.4, True, {
        ("pose", "localScale.y"): loop_keys(0.4, [1.07, 1.1]),
        ("pose", "localScale.x"): loop_keys(0.4, [0.94, 0.92]),
        ("pose/armF", "localEulerAngles.z"): loop_keys(0.4, [-125, -145]),
        ("pose/armB", "localEulerAngles.z"): loop_keys(0.4, [135, 115]),
        ("pose/legF", "localEulerAngles.z"): loop_keys(0.4, [-20, -10]),
        ("pose/legB", "localEulerAngles.z"): loop_keys(0.4, [22, 10]),
        ("pose/head", "localEulerAngles.z"): [[0, -6]],
    })
    c["Tanzuo"] = mk("tanzuo", 0.8, False, {
        ("pose", "localPosition.y"): [[0, 0], [0.3, -0.22], [0.8, -0.22]],
        ("pose", "localScale.y"): [[0, 1], [0.3, 0.88], [0.45, 0.95], [0.8, 0.95]],
        ("pose/legF", "localEulerAngles.z"): [[0, 0], [0.3, -80], [0.8, -80]],
        ("pose/legB", "localEulerAngles.z"): [[0, 0], [0.3, -70], [0.8, -70]],
        ("pose/armF", "localEulerAngles.z"): [[0, 0], [0.3, -35], [0.8, -30]],
        ("pose/armB", "localEulerAngles.z"): [[0, 0], [0.3, 35], [0.8, 30]],
        ("pose/head", "localEulerAngles.z"): [[0, 0], [0.4, 14], [0.8, 12]],
    })
    c["Happy"] = mk("happy", 0.7, True, {
        ("pose", "localPosition.y"): [[0, 0], [0.35, 0.3], [0.7, 0]],
        ("pose", "localScale.y"): [[0, 0.88], [0.12, 1.05], [0.35, 1.0], [0.6, 1.0], [0.7, 0.88]],
        ("pose/armF", "localEulerAngles.z"): loop_keys(0.7, [-135, -112]),
        ("pose/armB", "localEulerAngles.z"): loop_keys(0.7, [135, 112]),
        ("pose/legF", "localEulerAngles.z"): [[0, 0], [0.35, -25], [0.7, 0]],
        ("pose/legB", "localEulerAngles.z"): [[0, 0], [0.35, 20], [0.7, 0]],
        ("pose/head", "localEulerAngles.z"): loop_keys(0.7, [0, -6]),
    })
    # The title screen's cheer: a crouch, a jump with both arms up and waving, a squash on landing.
    c["Happy2"] = mk("happy2", 0.8, True, {
        ("pose", "localPosition.y"): [[0, 0], [0.12, 0], [0.38, 0.42], [0.62, 0], [0.8, 0]],
        ("pose", "localScale.y"): [[0, 1.0], [0.1, 0.86], [0.2, 1.07], [0.38, 1.0], [0.62, 0.88], [0.72, 1.02],
                                   [0.8, 1.0]],
        ("pose", "localScale.x"): [[0, 1.0], [0.1, 1.1], [0.2, 0.96], [0.38, 1.0], [0.62, 1.08], [0.72, 0.99],
                                   [0.8, 1.0]],
        ("pose/armF", "localEulerAngles.z"): [[0, -148], [0.1, -115], [0.26, -170], [0.42, -156], [0.56, -170],
                                               [0.8, -148]],
        ("pose/armB", "localEulerAngles.z"): [[0, 148], [0.1, 115], [0.26, 170], [0.42, 156], [0.56, 170],
                                               [0.8, 148]],
        ("pose/legF", "localEulerAngles.z"): [[0, 0], [0.1, -14], [0.38, 30], [0.62, 0], [0.8, 0]],
        ("pose/legB", "localEulerAngles.z"): [[0, 0], [0.1, 14], [0.38, 40], [0.62, 0], [0.8, 0]],
        ("pose/head", "localEulerAngles.z"): [[0, 0], [0.38, -8], [0.62, 0], [0.8, 0]],
        ("pose/head", "localPosition.y"): [[0, 0], [0.1, -0.035], [0.26, 0.02], [0.62, -0.03], [0.8, 0]],
    })
    c["Cry"] = mk("cry", 0.8, True, {
        ("pose", "localScale.y"): loop_keys(0.8, [1.0, 0.96, 1.0, 0.97]),
        ("pose/armF", "localEulerAngles.z"): loop_keys(0.8, [-140, -132, -140, -134]),
        ("pose/armB", "localEulerAngles.z"): loop_keys(0.8, [140, 132, 140, 134]),
        ("pose/head", "localEulerAngles.z"): loop_keys(0.8, [-10, -6, -10, -7]),
        ("pose/head", "localPosition.y"): loop_keys(0.8, [-0.02, -0.035]),
    })
    return c


def girl_controller(c):
    states = [{"name": n, "clip": c[n]} for n in ("Idle", "Shake", "Tanzuo", "Drop", "Happy", "Cry", "Happy2")]
    transitions = [{"from": "Any", "to": n, "conditions": [{"parameter": n}]} for n in ("Idle", "Shake", "Tanzuo")]
    ctrl = {"parameters": [{"name": n, "type": "trigger"} for n in ("Idle", "Shake", "Tanzuo")],
            "layers": [{"name": "Base Layer", "default": "Idle", "states": states, "transitions": transitions}]}
    write(f"{ANIMS}/girl.controller", ctrl)
    return f"{ANIMS}/girl.controller"


HEART_Y = 1.2


def heart_controller():
    rel = clip(f"{ANIMS}/heart_pulse.anim", 0.8, True,
               {("", "localScale.x"): 1.0, ("", "localScale.y"): 1.0, ("", "localPosition.y"): 0.0},
               {("", "localScale.x"): loop_keys(0.8, [1.0, 1.18]), ("", "localScale.y"): loop_keys(0.8, [1.0, 1.18]),
                ("", "localPosition.y"): loop_keys(0.8, [0.0, 0.06])}, base={("", "localPosition.y"): HEART_Y})
    ctrl = {"layers": [{"name": "Base Layer", "states": [{"name": "Pulse", "clip": rel}]}]}
    write(f"{ANIMS}/heart.controller", ctrl)
    return f"{ANIMS}/heart.controller"


# ---------------------------------------------------------------------------
# Prefabs

# Tuning of the boy's walk, the same in every level: with drag 2 and his mass
# of about 1.13 kg the force gives about 2 units a second on flat ground.
RUN_FORCE = 4.5
RUN_DRAG = 2.0
BOY_RADIUS = 0.6
TURN_REACH = 0.75


def face_material(name, ink):
    return material(name, hexc(ink), shader="face",
                    floats={k: 0 for k in ("_a_bc1", "_b_c1", "_c_d", "_b_e", "_run", "_run_2")},
                    colors=FACE_COLORS)


def boy_prefab(skin, colors, m, ctrl):
    mats = materials_for(skin, dict(shirt=colors["shirt"], shorts=colors["shorts"], hair=colors["hair"],
                                    cap=colors["cap"], skin=SKIN_COLOR))
    face = face_material(f"{skin}_face", "#2A1E1E")
    plain = material("character_plain", [1, 1, 1, 1])
    hip, sh, hy, hr = BOY["hip"], BOY["shoulder"], BOY["head_y"], BOY["head_r"]
    neck = sh - 0.04
    head_children = [
        part("skull", m["head"], mats["skin"], 15, scale=(hr, hr, 1)),
        part("hair", m["boy_hair"], mats["hair"], 17),
        part("face", m["face_quad"], face, 18, pos=(0.06, -0.05, 0), scale=(0.44, 0.44, 1)),
    ]
    if colors["cap"]:
        head_children.append(part("cap", m["boy_cap"], mats["cap"], 19))
    pose = obj("pose", (0, -BOY_RADIUS, 0), [
        part("legB", m["boy_leg"], mats["skin"], 10, pos=(-0.07, hip, 0)),
        part("armB", m["boy_arm"], mats["shirt"], 11, pos=(-0.02, sh, 0), children=[
            part("righthand", m["hand"], mats["skin"], 11, pos=(0, -BOY["arm_len"] + 0.04, 0))]),
        part("shorts", m["boy_shorts"], mats["shorts"], 13, pos=(0, hip - 0.08, 0)),
        part("torso", m["boy_torso"], mats["shirt"], 12, pos=(0, hip, 0)),
        part("legF", m["boy_leg"], mats["skin"], 14, pos=(0.07, hip, 0)),
        obj("head", (0, neck, 0), [obj("neck", (0, hy - neck, 0), head_children)]),
        part("armF", m["boy_arm"], mats["shirt"], 20, pos=(0.03, sh, 0), children=[
            part("lefthand", m["hand"], mats["skin"], 21, pos=(0, -BOY["arm_len"] + 0.04, 0))]),
    ])
    root = obj("root", children=[pose], components=[
        {"type": "Animator", "controller": ctrl}, {"type": "BoyEvent"}])
    boy = obj("boy", children=[
        root,
        part("electric1", m["electric1"], plain, 22, pos=(0, -BOY_RADIUS, 0), active=False),
        part("electric2", m["electric2"], plain, 22, pos=(0, -BOY_RADIUS, 0), active=False),
        part("handflower", m["hand_flower"], plain, 19, active=False),
    ], components=[
        {"type": "Player", "ball": "ball", "biaoqing": "boy/root/pose/head/neck/face", "mixDrop": 0, "maxDrop": 1},
        {"type": "FlowerPick", "lefthand": "boy/root/pose/armF/lefthand",
         "rightHand": "boy/root/pose/armB/righthand", "flower": "boy/handflower"},
    ])
    ball = obj("ball", tag="Player", layer=8, components=[
        {"type": "Rigidbody2D", "drag": RUN_DRAG, "angularDrag": 0.05, "collisionDetection": "Continuous"},
        {"type": "CircleCollider2D", "radius": BOY_RADIUS, "density": 1},
        {"type": "ConstantForce2D", "force": [RUN_FORCE, 0]},
        {"type": "SpriteRenderer"},
        # The wall box reaches past his radius, so that he turns just short of a wall. The feet
        # box reaches 0.2 below his circle: a drawn line (0.1 thick) lying on the floor is a step
        # he climbs without losing ground, so plain bridges work.
        {"type": "Ball", "BallonCollider": "ballon", "hand": "boy/root/pose/armF/lefthand",
         "turnBoxOffsetMin": [TURN_REACH, 1, 0], "hitBoxOffsetMin": [-0.01, -0.8, 0]},
    ])
    # The balloon flight's box moves with him; as a trigger it never pushes his own body.
    ballon = obj("ballon", layer=8, components=[
        {"type": "BoxCollider2D", "size": [1.0, 1.6], "offset": [0, 0.1], "isTrigger": True,
         "enabled": False}])
    prefab = obj(skin, children=[ball, ballon, boy])
    write(f"characters/{skin}.prefab", prefab)


def girl_prefab(skin, colors, m, ctrl, heart_ctrl):
    mats = materials_for(skin, dict(dress=colors["dress"], hair=colors["hair"], skin=SKIN_COLOR,
                                    ties=colors["ties"], bow=colors["bow"]))
    face = face_material(f"{skin}_face", "#2A1E1E")
    hip, sh, hy, hr = GIRL["hip"], GIRL["shoulder"], GIRL["head_y"], GIRL["head_r"]
    neck = sh - 0.04
    head_children = [
        part("hairBack", m["girl_hair_back"], mats["hair"], 9),
        part("skull", m["head"], mats["skin"], 15, scale=(hr, hr, 1)),
        part("fringe", m["girl_fringe"], mats["hair"], 16),
        part("face", m["face_quad"], face, 17, pos=(-0.05, -0.05, 0), scale=(0.42, 0.42, 1)),
    ]
    if colors["pigtails"]:
        head_children += [part("pigtailB", m["pigtail"], mats["hair"], 8, pos=(0.33, -0.02, 0), rot=-25),
                          part("pigtailF", m["pigtail"], mats["hair"], 8, pos=(-0.33, -0.02, 0), rot=25)]
    if colors["bow"]:
        head_children.append(part("bow", m["bow"], mats["bow"], 18, pos=(0.12, 0.27, 0), scale=(0.9, 0.9, 1)))
    pose = obj("pose", (0, -0.7, 0), [
        part("legB", m["girl_leg"], mats["skin"], 10, pos=(0.06, hip, 0)),
        part("armB", m["girl_arm"], mats["skin"], 11, pos=(0.03, sh, 0)),
        part("dress", m["girl_dress"], mats["dress"], 13, pos=(0, hip - 0.1, 0)),
        part("legF", m["girl_leg"], mats["skin"], 12, pos=(-0.06, hip, 0)),
        obj("head", (0, neck, 0), [obj("neck", (0, hy - neck, 0), head_children)]),
        part("armF", m["girl_arm"], mats["skin"], 20, pos=(-0.03, sh, 0)),
    ])
    model = obj("model", children=[pose], components=[{"type": "Animator", "controller": ctrl}])
    heart = obj("heart", (0, HEART_Y, 0), [part("picture", m["heart"], material("character_plain", [1, 1, 1, 1]), 25)],
                components=[{"type": "Animator", "controller": heart_ctrl}])
    # Her meeting trigger is tagged "Finish" like her body, so that strokes stay out of it.
    visual = obj("visual", tag="Finish", children=[model, heart], components=[
        {"type": "BoxCollider2D", "size": [1.0, 1.5], "offset": [0, 0.05], "isTrigger": True},
        {"type": "Switch", "heart": "visual/heart", "GirlBall": "body", "biaoqing": "visual/model/pose/head/neck/face"},
    ])
    body = obj("body", tag="Finish", children=[obj("Head", (0, 0.5, 0))], components=[
        {"type": "Rigidbody2D", "drag": 0.2, "constraints": ["FreezeRotation"]},
        {"type": "BoxCollider2D", "size": [0.7, 1.4], "density": 1},
        {"type": "GirlBall"},
    ])
    write(f"characters/{skin}.prefab", obj(skin, children=[body, visual]))


def main():
    m = build_meshes()
    material("character_plain", [1, 1, 1, 1])
    bc = boy_clips({("pose", "localPosition.y"): -BOY_RADIUS, ("pose/head", "localPosition.y"): BOY["shoulder"] - 0.04})
    b_ctrl = boy_controller(bc)
    gc = girl_clips({("pose", "localPosition.y"): -0.7, ("pose/head", "localPosition.y"): GIRL["shoulder"] - 0.04})
    g_ctrl = girl_controller(gc)
    h_ctrl = heart_controller()
    for skin, colors in BOY_SKINS.items():
        boy_prefab(skin, colors, m, b_ctrl)
    for skin, colors in GIRL_SKINS.items():
        girl_prefab(skin, colors, m, g_ctrl, h_ctrl)
    print(f"wrote {len(set(written))} files")


if __name__ == "__main__":
    main()
