#!/usr/bin/env python3
"""Writes the level prefabs of every chapter, their meshes, sprites and hint records, the shared
glass pane, and the chapter lists of the four configurations.

Run from the repository: python3 assets/levels/make_levels.py. The prefabs
are plain JSON so that a change to a level shows in review; edit the numbers
here, not the output.

How the boy moves decides the layouts (see src/actors/Ball.cpp): he runs by
himself at about 2 units a second, turns at level walls and when he is stuck,
and his run force works only while his feet box (0.05 below his circle)
touches ground. A drawn line is 0.1 thick, so he cannot step up onto a line
lying on the ground he stands on: every line he uses is one he drops onto (a
doorstep, a ledge, a fall) and then follows down, across or gently up.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ASSETS = os.path.dirname(HERE)

BG = "materials/shapes/shapebg"
FG = "materials/shapes/shapefg1"
MAT = "levels/materials/"
MESH = "levels/meshes/"
OUTLINE = 0.1  # width of the dark outline of level geometry
# A polygon's outline is centred on its edge and the fill covers the inner half.
POLY_BORDER = 0.08

# Character placement: the boy's body circle (radius 0.6) and the girl's box
# (0.7 x 1.4) rest on a floor whose top is at y when placed at these heights.
BOY_ABOVE = 0.6
GIRL_ABOVE = 0.7
RUN_FORCE = 4.5  # the skins' own run force; the sign picks his first direction
BOY_PREFAB = os.environ.get("BOY_PREFAB", "characters/boy_default.prefab")
GIRL_PREFAB = "characters/girl_default.prefab"

MESHES = {}


def canvas(order):
    # Scaled to keep the whole 640 x 1136 layout in view on any aspect.
    return {"type": "Canvas", "sortingOrder": order, "screenMatchMode": "Expand"}


def r(v):
    return round(v, 4)


GRID = 0.05  # level geometry is authored on this grid, and AlignPolygon keeps it there


def snap(v):
    return r(round(v / GRID) * GRID)


def pts(points):
    return [[snap(x), snap(y)] for x, y in points]


ALIGN = {"type": "AlignPolygon", "cell": GRID, "offset": [0, 0]}


# ---- Level geometry --------------------------------------------------------------


def ground(name, *points):
    """Solid ground of any outline: a polygon collider in level coordinates, outlined and filled."""
    return {
        "name": name,
        "components": [
            {"type": "PolygonCollider2D", "paths": [pts(points)]},
            ALIGN,
            {"type": "ShapePolygon", "fitPolygon": False, "border": POLY_BORDER, "bg": BG, "fg": FG},
        ],
    }


def block(name, x0, y0, x1, y1):
    """A solid rectangle from (x0, y0) to (x1, y1); the outline lies inside the collider box."""
    w, h, b = x1 - x0, y1 - y0, OUTLINE
    return {
        "name": name,
        "position": [r(x0), r(y0), 0],
        "components": [
            {"type": "BoxCollider2D", "offset": [r(w / 2), r(h / 2)], "size": [r(w), r(h)]},
            {"type": "ShapeRect", "rect": [b, b, r(w - 2 * b), r(h - 2 * b)], "border": b, "bg": BG, "fg": FG},
        ],
    }


def boulder(name, x, y, radius):
    """A round rock fixed in place: lines rest on it."""
    return {
        "name": name,
        "position": [r(x), r(y), 0],
        "components": [
            {"type": "CircleCollider2D", "radius": r(radius)},
            {"type": "Shape", "begin": 0, "end": 360, "depth": 15, "radius": r(radius - OUTLINE),
             "width": 10, "border": OUTLINE, "bg": BG, "fg": FG},
        ],
    }


def pane_mesh(w, h):
    """A w x h quad centred on the origin; the glass material draws over its 0..1 square."""
    return {"vertices": [[-w / 2, -h / 2, 0], [w / 2, -h / 2, 0], [w / 2, h / 2, 0], [-w / 2, h / 2, 0]],
            "triangles": [0, 2, 1, 0, 3, 2], "uv": [[0, 0], [1, 0], [1, 1], [0, 1]]}


def frame_mesh(w, h, b):
    """A rectangular ring round the w x h box centred on the origin, b wide."""
    x, y = w / 2, h / 2
    o = [[-x - b, -y - b, 0], [x + b, -y - b, 0], [x + b, y + b, 0], [-x - b, y + b, 0]]
    i = [[-x, -y, 0], [x, -y, 0], [x, y, 0], [-x, y, 0]]
    tris = []
    for k in range(4):
        n = (k + 1) % 4
        # outer k, outer n, inner n, inner k (index 0..3 outer, 4..7 inner)
        tris += [k, 4 + n, n, k, 4 + k, 4 + n]
    return {"vertices": o + i, "triangles": tris}


def shard_mesh():
    return {"vertices": [[-0.12, -0.08, 0], [0.14, -0.05, 0], [0.0, 0.13, 0]], "triangles": [0, 2, 1]}


GLASS = "levels/props/glass"
GLASS_SIZE = (3.0, 0.25)  # the prefab's own pane; levels give theirs through overrides


def glass_meshes(w, h):
    size = ("%gx%g" % (w, h)).replace(".", "p")  # asset names end at the first dot
    MESHES["glass_pane_" + size] = pane_mesh(w, h)
    MESHES["glass_frame_" + size] = frame_mesh(w, h, 0.05)
    return MESH + "glass_pane_%s.mesh" % size, MESH + "glass_frame_%s.mesh" % size


def glass_prefab():
    """The glass pane every level places: origin at the pane's centre, the crack stages in the pane's
    material, and shards (bodies under an inactive object) that the break lets fall."""
    w, h = GLASS_SIZE
    pane, frame = glass_meshes(w, h)
    MESHES["shard"] = shard_mesh()
    shards = []
    for k in range(7):
        shards.append({
            "name": "shard%d" % k,
            "position": [r(-1.2 + 0.4 * k), r(-0.04 + 0.08 * (k % 2)), 0],
            "rotation": [0, 0, (k * 67) % 360],
            "components": [
                {"type": "Rigidbody2D", "drag": 0.3 * (k % 3), "angularDrag": 0.05},
                {"type": "MeshFilter", "sharedMesh": MESH + "shard.mesh"},
                {"type": "MeshRenderer", "sharedMaterial": MAT + "shard.mat", "sortingOrder": 4},
            ],
        })
    return {
        "name": "glass",
        "components": [
            {"type": "BoxCollider2D", "size": [w, h]},
            {"type": "Boli", "contTime": 2.0, "boliRenderer": "pane", "wangkuangRenderer": "frame",
             "boliAnim": "shards", "boliCollider": "."},
        ],
        "children": [
            {"name": "pane", "components": [
                {"type": "MeshFilter", "sharedMesh": pane},
                {"type": "MeshRenderer", "sharedMaterial": MAT + "glass.mat", "sortingOrder": 3}]},
            {"name": "frame", "components": [
                {"type": "MeshFilter", "sharedMesh": frame},
                {"type": "MeshRenderer", "sharedMaterial": MAT + "glass_frame.mat", "sortingOrder": 3}]},
            {"name": "shards", "active": False, "children": shards},
        ],
    }


def glass(name, x0, y0, x1, y1, cont_time=2.0):
    """A glass pane from (x0, y0) to (x1, y1): cracks when touched after play starts and breaks
    `cont_time` seconds later."""
    w, h = r(x1 - x0), r(y1 - y0)
    pane, frame = glass_meshes(w, h)
    return {
        "prefab": GLASS,
        "name": name,
        "position": [r((x0 + x1) / 2), r((y0 + y1) / 2), 0],
        "overrides": {
            ".": {"BoxCollider2D": {"size": [w, h]}, "Boli": {"contTime": cont_time}},
            "pane": {"MeshFilter": {"sharedMesh": pane}},
            "frame": {"MeshFilter": {"sharedMesh": frame}},
        },
    }


def flower(name, x, y):
    """A flower to pick: the boy takes it when his body touches it. (x, y) is where its stem meets the ground."""
    return {
        "name": name,
        "tag": "Flower",
        "position": [r(x), r(y + 0.55), 0],
        "components": [{"type": "CircleCollider2D", "isTrigger": True, "radius": 0.45}, {"type": "Flower"}],
        "children": [{"name": "picture", "position": [0, -0.12, 0], "scale": [2.6, 2.6, 1], "components": [
            {"type": "MeshFilter", "sharedMesh": "characters/meshes/hand_flower.mesh"},
            {"type": "MeshRenderer", "sharedMaterial": "materials/characters/character_plain.mat",
             "sortingOrder": 6}]}],
    }


# ---- Active level objects ----------------------------------------------------------
# Hazards are electric yellow with the dark outline; switches orange-red; the
# pen-blocking areas a hatched-looking translucent red; blocks wood brown;
# vases terracotta. A switch and the wires it controls share a colour mark.

HAZARD = MAT + "hazard.mat"
SWITCH = MAT + "switch.mat"
NODRAW_BG, NODRAW_FG = MAT + "nodraw_edge.mat", MAT + "nodraw.mat"
WOOD = MAT + "wood.mat"
VASE = MAT + "vase.mat"
SPRITES = "levels/sprites/"


def bolt_mesh():
    """A lightning mark one unit tall, centred on the origin."""
    p = [(-0.1, 0.5), (0.22, 0.5), (0.04, 0.08), (0.2, 0.08), (-0.14, -0.5), (-0.02, -0.05), (-0.2, -0.05)]
    return {"vertices": [[x, y, 0] for x, y in p], "triangles": [0, 1, 2, 0, 2, 6, 6, 2, 5, 2, 3, 5, 3, 4, 5]}


def spikes(name, x0, x1, floor, height=0.4, count=None):
    """A row of deadly spikes standing on a floor whose top is at `floor`, from x0 to x1."""
    n = count or max(2, int(round((x1 - x0) / 0.45)))
    w = (x1 - x0) / n
    outline = [(x0, floor)]
    for k in range(n):
        outline += [(x0 + w * (k + 0.5), floor + height), (x0 + w * (k + 1), floor)]
    outline += [(x1, floor - 0.3), (x0, floor - 0.3)]
    return {
        "name": name,
        "components": [
            {"type": "PolygonCollider2D", "paths": [pts(outline)]},
            ALIGN,
            {"type": "ShapePolygon", "fitPolygon": False, "border": POLY_BORDER, "bg": BG, "fg": HAZARD},
            {"type": "DeathTrigger"},
        ],
    }


def wire(name, x0, y0, x1, y1):
    """A live electric strip (set flush into a floor, or hung as a bar): deadly to the boy while on."""
    b = block(name, x0, y0, x1, y1)
    edge = min(OUTLINE, (y1 - y0) * 0.2)
    b["components"][1].update(fg=HAZARD, border=edge, rect=[edge, edge, r(x1 - x0 - 2 * edge), r(y1 - y0 - 2 * edge)])
    b["components"].append({"type": "DeathTrigger"})
    # Lightning marks along it, so that it reads as live current.
    MESHES["bolt"] = bolt_mesh()
    n, h = max(1, int((x1 - x0) / 0.6)), y1 - y0
    size = min(0.8 * h, 0.5)
    b["children"] = [{"name": "bolt%d" % k, "position": [r((x1 - x0) * (k + 0.5) / n), r(h / 2), 0],
                      "scale": [r(size), r(size), 1], "components": [
                          {"type": "MeshFilter", "sharedMesh": MESH + "bolt.mesh"},
                          {"type": "MeshRenderer", "sharedMaterial": BG, "sortingOrder": 1}]} for k in range(n)]
    return b


def press_switch(name, x0, x1, floor, targets):
    """A pressure plate on a floor whose top is at `floor`: held down by anything lying on it (never by
    the boy), it switches the `targets` (paths of deadly objects) off; released, they are live again."""
    return _switch(name, x0, x1, floor, targets, "PressTriggerSwitch", 0.12)


def _switch(name, x0, x1, floor, targets, kind, h):
    w = x1 - x0
    plate = block(name + "_plate", 0, 0, w, h)
    plate["components"][1].update(fg=SWITCH, border=0.03, rect=[0.03, 0.03, r(w - 0.06), r(h - 0.06)])
    del plate["position"]
    plate["components"] = plate["components"][1:]  # the plate is a picture; the floor carries things
    return {
        "name": name,
        "position": [r(x0), r(floor), 0],
        "components": [
            # The sensing area reaches a little above the plate, so what lies on it is inside.
            {"type": "BoxCollider2D", "isTrigger": True, "offset": [r(w / 2), r(h / 2 + 0.15)],
             "size": [r(w - 0.1), r(h + 0.3)]},
            {"type": kind, "triggers": list(targets)},
        ],
        "children": [plate],
    }


def hatch_mesh(w, h, gap=0.45, width=0.07):
    """Diagonal stripes clipped to the w x h box with its lower-left corner at the origin."""
    verts, tris = [], []
    c = gap / 2
    while c < w + h:
        # The stripe x + y = c, clipped to the box.
        a = (max(0.0, c - h), min(h, c))
        b = (min(w, c), max(0.0, c - w))
        if b[0] - a[0] > width:
            d = width / 2 ** 0.5
            k = len(verts)
            verts += [[r(a[0] - d), r(a[1]), 0], [r(a[0] + d), r(a[1]), 0], [r(b[0]), r(b[1] + d), 0],
                      [r(b[0]), r(b[1] - d), 0]]
            verts[k][0] = r(max(0.0, verts[k][0]))
            verts[k + 3][1] = r(max(0.0, verts[k + 3][1]))
            tris += [k, k + 1, k + 2, k, k + 2, k + 3]
        c += gap
    return {"vertices": verts, "triangles": tris}


def nodraw(name, x0, y0, x1, y1):
    """An area that lines cannot enter (they may start inside it); the boy and bodies pass. Drawn as a
    pale red field with stripes, so that it never reads as solid ground."""
    w, h = x1 - x0, y1 - y0
    mesh = ("hatch_%gx%g" % (w, h)).replace(".", "p")
    MESHES[mesh] = hatch_mesh(w, h)
    return {
        "name": name,
        "position": [r(x0), r(y0), 0],
        "components": [
            {"type": "BoxCollider2D", "isTrigger": True, "offset": [r(w / 2), r(h / 2)], "size": [r(w), r(h)]},
            {"type": "UnContactTrigger"},
            {"type": "ShapeRect", "rect": [0.05, 0.05, r(w - 0.1), r(h - 0.1)], "border": 0.05,
             "bg": NODRAW_BG, "fg": NODRAW_FG},
        ],
        "children": [{"name": "stripes", "components": [
            {"type": "MeshFilter", "sharedMesh": MESH + mesh + ".mesh"},
            {"type": "MeshRenderer", "sharedMaterial": NODRAW_BG, "sortingOrder": 1}]}],
    }


def crate(name, x, floor, size=1.0, mass=6.0):
    """A wooden block standing on a floor: heavy until the boy pushes it from the side, then light."""
    s, b = size, OUTLINE
    return {
        "name": name,
        "tag": "Trigger",  # he pushes it instead of turning at it
        "position": [r(x), r(floor + s / 2), 0],
        "rect": {"sizeDelta": [r(s), r(s)]},
        "components": [
            {"type": "Rigidbody2D", "mass": mass, "constraints": ["FreezePosition", "FreezeRotation"]},
            # It slides: with floor friction he could not push it.
            {"type": "BoxCollider2D", "size": [r(s), r(s)], "sharedMaterial": "physics/zero.physmat"},
            {"type": "ShapeRect", "rect": [r(-s / 2 + b), r(-s / 2 + b), r(s - 2 * b), r(s - 2 * b)], "border": b,
             "bg": BG, "fg": WOOD},
            {"type": "CouldMove"},
        ],
    }


def vase_flower(name, x, floor):
    """A flower in a vase sunk into a floor whose top is at `floor` (the floor needs a notch 0.7 wide and
    0.6 deep centred on x). The boy picks it running over it; a line touching its head wilts it."""
    vase = {
        "name": name + "_vase",
        "tag": "vase",
        "position": [r(x), r(floor), 0],
        "components": [
            # Filled to the brim, so that he runs over its mouth.
            {"type": "PolygonCollider2D", "paths": [[[-0.35, 0], [-0.3, -0.6], [0.3, -0.6], [0.35, 0]]]},
            ALIGN,
            {"type": "ShapePolygon", "fitPolygon": False, "border": POLY_BORDER, "bg": BG, "fg": VASE},
        ],
    }
    o = floor - 0.27  # the flower's body: held in the vase, its capsule a trigger that blocks nobody
    flower_obj = {
        "name": name,
        "tag": "Flower",
        "position": [r(x), r(o), 0],
        "components": [
            {"type": "Rigidbody2D", "bodyType": "Kinematic"},
            {"type": "CapsuleCollider2D", "size": [0.18, 0.4], "isTrigger": True},
            {"type": "FlowerNew", "openFlower": name + "/open", "closeFlower": name + "/wilted",
             "flowerEffect": name + "/effect"},
        ],
        "children": [
            {"name": "open", "position": [0, 0.27, 0], "scale": [1.3, 1.3, 1], "components": [
                {"type": "SpriteRenderer", "sprite": SPRITES + "vaseflower_open.png", "sortingOrder": 6}]},
            {"name": "wilted", "position": [0, 0.27, 0], "scale": [1.3, 1.3, 1], "components": [
                {"type": "SpriteRenderer", "sprite": SPRITES + "vaseflower_wilted.png", "sortingOrder": 6}]},
            {"name": "effect", "active": False, "position": [0.1, 1.5, 0], "components": [
                {"type": "SpriteRenderer", "sprite": SPRITES + "wilt_puff.png", "sortingOrder": 7}]},
            {"name": "head", "position": [0, 1.34, 0], "components": [
                {"type": "CircleCollider2D", "isTrigger": True, "radius": 0.3},
                {"type": "FlowerHeadCheck", "Flower": name}]},
            {"name": "pick", "position": [0, 0.99, 0], "components": [
                {"type": "BoxCollider2D", "isTrigger": True, "size": [0.8, 1.2]},
                {"type": "FlowerCheck", "Flower": name}]},
        ],
    }
    return [vase, flower_obj]


# ---- Sprites of the flower in a vase --------------------------------------------------


def draw_sprites():
    """The vase flower's pictures (fresh, wilted) and the puff it gives when it wilts; pivots at the
    bottom centre, where the stem leaves the vase."""
    sys.path.insert(0, os.path.join(os.path.dirname(ASSETS), "tools", "art"))
    from png import Canvas, hexcolor
    out = os.path.join(HERE, "sprites")
    os.makedirs(out, exist_ok=True)
    ink, stem, leaf = hexcolor("2b2b33"), hexcolor("3f9a4a"), hexcolor("57b860")
    W, H = 70, 110

    def thick(c, a, b, w, col):
        (ax, ay), (bx, by) = a, b
        dx, dy = bx - ax, by - ay
        n = (dx * dx + dy * dy) ** 0.5 or 1
        nx, ny = -dy / n * w / 2, dx / n * w / 2
        c.polygon([(ax + nx, ay + ny), (bx + nx, by + ny), (bx - nx, by - ny), (ax - nx, ay - ny)], col)

    def flower(c, hx, hy, petal, centre, droop=0.0):
        for k in range(6):
            a = k * math.pi / 3 + droop
            px, py = hx + math.cos(a) * 11, hy + math.sin(a) * 11
            c.circle(px, py, 9.5, ink)
        for k in range(6):
            a = k * math.pi / 3 + droop
            c.circle(hx + math.cos(a) * 11, hy + math.sin(a) * 11, 7.5, petal)
        c.circle(hx, hy, 7, ink)
        c.circle(hx, hy, 5, centre)

    fresh = Canvas(W, H)
    thick(fresh, (35, 110), (35, 30), 6, ink)
    thick(fresh, (35, 110), (35, 30), 3.5, stem)
    fresh.polygon([(35, 78), (52, 66), (58, 70), (38, 84)], ink)
    fresh.polygon([(37, 79), (52, 68), (55, 70), (38, 82)], leaf)
    flower(fresh, 35, 28, hexcolor("f27fa8"), hexcolor("ffd23f"))
    fresh.save(os.path.join(out, "vaseflower_open.png"))

    wilted = Canvas(W, H)
    thick(wilted, (35, 110), (35, 62), 6, ink)
    thick(wilted, (35, 110), (35, 62), 3.5, hexcolor("8c8a55"))
    thick(wilted, (35, 62), (50, 52), 6, ink)
    thick(wilted, (35, 62), (50, 52), 3.5, hexcolor("8c8a55"))
    flower(wilted, 52, 66, hexcolor("a07a7a"), hexcolor("8f7a40"), droop=0.4)
    wilted.save(os.path.join(out, "vaseflower_wilted.png"))

    puff = Canvas(60, 40)
    for cx, cy, rr in ((18, 24, 12), (32, 16, 14), (44, 25, 11)):
        puff.circle(cx, cy, rr, hexcolor("9a9aa5", 0.8))
    puff.save(os.path.join(out, "wilt_puff.png"))
    for name, pivot in (("vaseflower_open", [0.5, 0.0]), ("vaseflower_wilted", [0.5, 0.0]), ("wilt_puff", [0.5, 0.5])):
        with open(os.path.join(out, name + ".png.json"), "w") as f:
            json.dump({"pivot": pivot, "pixelsPerUnit": 100}, f)
            f.write("\n")


# ---- Backdrop: soft shapes behind everything, no colliders ---------------------------


def disc(name, x, y, radius, mat):
    return {
        "name": name,
        "position": [r(x), r(y), 0],
        "components": [{"type": "Shape", "begin": 0, "end": 360, "depth": 12, "radius": r(radius), "width": 10,
                        "border": 0, "bg": MAT + mat, "fg": MAT + mat}],
    }


def backdrop(sun=(3.2, 6.6), clouds=((-3.2, 5.2), (1.0, 7.4))):
    kids = [disc("sun", sun[0], sun[1], 0.9, "sun.mat")]
    for k, (cx, cy) in enumerate(clouds):
        for j, (dx, dy, rad) in enumerate(((-0.55, 0, 0.42), (0, 0.18, 0.55), (0.55, 0, 0.4))):
            kids.append(disc("cloud%d_%d" % (k, j), cx + dx, cy + dy, rad, "cloud.mat"))
    return {"name": "backdrop", "children": kids}


# ---- Characters ------------------------------------------------------------------


def boy(x, floor, right=True):
    """The boy's placeholder, standing on a floor whose top is at `floor`; he first runs right unless told."""
    return {
        "name": "boy",
        "tag": "Player",
        "position": [r(x), r(floor + BOY_ABOVE), 0],
        "components": [{"type": "PrefabInstance", "prefab": BOY_PREFAB,
                        "forcValue": RUN_FORCE if right else -RUN_FORCE}],
    }


def girl(x, floor, faces_left=True):
    # Her model faces -x; mirror her when the boy comes from her left.
    return {
        "name": "girl",
        "tag": "Finish",
        "position": [r(x), r(floor + GIRL_ABOVE), 0],
        "components": [{"type": "PrefabInstance", "prefab": GIRL_PREFAB, "girlDir": 1 if faces_left else -1}],
    }


def ceil_to(v, step):
    return int(math.ceil(v / step - 1e-9) * step)


def stars(strokes):
    """(ink1, ink2, ink3) from the hint: three stars for the hint's ink and a little slack, two for a
    clumsy but honest line (half as long again), and a budget of at least 100 that leaves room for it."""
    h = sum(length(s) for s in strokes) * 10
    three = ceil_to(h + max(5, 0.12 * h), 5)
    two = ceil_to(h + max(20, 0.5 * h), 5)
    budget = max(100, ceil_to(two + 5, 10))
    return budget - two, budget - three, budget


def level(name, children, strokes, deco=None):
    ink1, ink2, ink3 = stars(strokes) if strokes else (30, 60, 100)
    return {
        "name": name,
        "components": [{"type": "Level", "levelName": name, "ink1": ink1, "ink2": ink2, "ink3": ink3}],
        "children": [deco or backdrop()] + children,
    }


# ---- Hint strokes ----------------------------------------------------------------


def visible_end(n):
    """The painter shows a hint as dashes of 10 segments with gaps of 10: with n segments the last
    one, and so the stroke's end, is shown when it falls in a dash."""
    return ((n - 1) // 10) % 2 == 0


def path(*corners, step=0.25):
    """Points through the corners about `step` apart (a drawn stroke, one point a frame). The number
    of segments is picked so that the stroke ends in a visible dash: a player who traces what the
    hint shows draws the whole line."""
    edges = list(zip(corners, corners[1:]))
    lens = [((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5 for (ax, ay), (bx, by) in edges]
    total = sum(lens)
    n = min((k for k in range(len(edges), len(edges) + 200) if visible_end(k)),
            key=lambda k: abs(math.log(total / k / step)))
    # Each edge gets its share of the segments (at least one), the largest remainders the rest.
    share = [max(1, int(L / total * n)) for L in lens]
    rest = sorted(range(len(edges)), key=lambda i: -(lens[i] / total * n - int(lens[i] / total * n)))
    for i in rest[:max(0, n - sum(share))]:
        share[i] += 1
    while sum(share) > n:
        share[share.index(max(share))] -= 1
    out = [corners[0]]
    for ((ax, ay), (bx, by)), m in zip(edges, share):
        out += [(ax + (bx - ax) * i / m, ay + (by - ay) * i / m) for i in range(1, m + 1)]
    assert visible_end(len(out) - 1)
    return out


def line(a, b, step=0.25):
    return path(a, b, step=step)


def length(stroke):
    return sum(((bx - ax) ** 2 + (by - ay) ** 2) ** 0.5 for (ax, ay), (bx, by) in zip(stroke, stroke[1:]))


def hint(*strokes):
    """The record: strokes separated by "@", points by "#" after an unread first field."""
    return "@".join("0" + "".join("#%g,%g" % (r(x), r(y)) for x, y in s) for s in strokes)


# ---- The levels ------------------------------------------------------------------
# Screen: x from -5.65 to 5.65, y from -10 to 10; the boy leaves it beyond
# |x| 5.15 or below y -9.5. Ground runs past the edges and below the bottom.

LEVELS = {}  # (chapter, asset name) -> maker giving (prefab, hint strokes)
CHAPTER = [0]  # the chapter the makers below belong to


def make(fn):
    LEVELS[(CHAPTER[0], fn.__name__)] = fn
    return fn


@make
def level0():
    # A gap between two floors: the most obvious line is a bridge. He steps
    # down off his doorstep onto it; the narrow shelf below the step holds its
    # near end, and a line that misses the shelf falls into the gap.
    floor = -3
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, floor + 0.8), (-2.0, floor + 0.8), (-2.0, floor), (-1.6, floor),
               (-1.6, -10.5)),
        ground("groundR", (1.2, -10.5), (1.2, floor), (6.5, floor), (6.5, -10.5)),
        boy(-4.0, floor + 0.8),
        girl(3.5, floor),
    ]
    strokes = [line((-1.95, floor + 0.4), (1.9, floor + 0.4))]
    return level("level0", kids, strokes), strokes


@make
def level1():
    # He sets off the wrong way, towards a cliff: a wall turns him round.
    floor = -2
    kids = [
        ground("ground", (-6.5, -10.5), (-6.5, floor), (2.6, floor), (2.6, -10.5)),
        boy(0.0, floor),
        girl(-3.4, floor, faces_left=False),
    ]
    strokes = [line((1.9, floor + 1.8), (1.9, floor + 0.2))]
    return level("level1", kids, strokes), strokes


@make
def level2():
    # He runs off a high ledge: catch him with a slide. The boulder in the
    # chasm holds the slide's upper end.
    top, low = 2.5, -3.0
    kids = [
        ground("ledge", (-6.5, -10.5), (-6.5, top), (-2.2, top), (-2.2, -10.5)),
        boulder("boulder", -1.3, -0.7, 0.55),
        ground("ground", (1.6, -10.5), (1.6, low), (6.5, low), (6.5, -10.5)),
        boy(-4.6, top),
        girl(3.6, low),
    ]
    strokes = [line((-2.0, 1.1), (2.3, low + 0.4))]
    return level("level2", kids, strokes), strokes


@make
def level3():
    # She waits higher up than he stands: a long gentle ramp from the foot of
    # his doorstep up onto her block.
    floor = -3.0
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, floor + 0.8), (-2.6, floor + 0.8), (-2.6, floor), (2.2, floor),
               (2.2, floor + 1.0), (6.5, floor + 1.0), (6.5, -10.5)),
        boy(-4.4, floor + 0.8),
        girl(3.8, floor + 1.0),
    ]
    strokes = [line((-2.5, floor + 0.35), (2.7, floor + 1.35))]
    return level("level3", kids, strokes), strokes


@make
def level4():
    # A flower grows on a rock deep in the chasm. The straight slide from the
    # shelf to her side misses it (and she cries without it): the line must
    # dip down to the rock and rise again to her side.
    top, shelf, rock, low = -1.0, -1.7, -3.6, -3.0
    kids = [
        ground("ledge", (-6.5, -10.5), (-6.5, top), (-2.2, top), (-2.2, shelf), (-1.8, shelf), (-1.8, -10.5)),
        ground("rock", (-0.8, -10.5), (-0.8, rock), (0.6, rock), (0.6, -10.5)),
        flower("flower", -0.1, rock),
        ground("ground", (2.0, -10.5), (2.0, low), (6.5, low), (6.5, -10.5)),
        boy(-4.4, top),
        girl(3.8, low),
    ]
    strokes = [path((-2.05, shelf + 0.35), (-1.55, shelf + 0.2), (-0.1, rock + 0.3), (2.5, low + 0.4))]
    return level("level4", kids, strokes), strokes


@make
def level6():
    # She waits on a glass pane over the chasm; it breaks two seconds after
    # play starts, long before he gets there. A line under the glass catches
    # her, and he drops onto the same line from the end of his ledge.
    top, shelf = -1.0, -2.5
    kids = [
        ground("ledge", (-6.5, -10.5), (-6.5, top), (0.6, top), (0.6, shelf), (1.0, shelf), (1.0, -10.5)),
        ground("cliff", (3.6, -10.5), (3.6, shelf), (4.0, shelf), (4.0, top), (6.5, top), (6.5, -10.5)),
        glass("glass", 0.6, top - 0.25, 4.0, top),
        boy(-3.2, top),
        girl(2.6, top),
    ]
    strokes = [line((0.65, shelf + 0.45), (3.95, shelf + 0.45))]
    return level("level6", kids, strokes), strokes


@make
def level7():
    # Two lines: he sets off towards the cliff on the right, and she is on the
    # left across a gap. A wall turns him; a bridge from the shelf under his
    # floor's end takes him over.
    top, low = -2.0, -2.8
    kids = [
        ground("ground", (-1.9, -10.5), (-1.9, low), (-1.5, low), (-1.5, top), (2.5, top), (2.5, -10.5)),
        ground("groundL", (-6.5, -10.5), (-6.5, low), (-3.3, low), (-3.3, -10.5)),
        boy(0.4, top),
        girl(-4.1, low, faces_left=False),
    ]
    strokes = [line((1.9, top + 1.8), (1.9, top + 0.2)), line((-1.55, low + 0.4), (-3.8, low + 0.4))]
    return level("level7", kids, strokes), strokes


@make
def level8():
    # He starts on a glass bridge that gives way two seconds after play
    # starts, long before he is across. A slide from the shelf under the
    # bridge catches his fall and takes him under the overhang to her.
    top, shelf, low = 2.5, 0.0, -3.5
    kids = [
        ground("cliff", (-6.5, -10.5), (-6.5, top), (-3.0, top), (-3.0, shelf), (-2.6, shelf), (-2.6, -10.5)),
        glass("glass", -3.0, top - 0.3, 1.6, top),
        ground("overhang", (1.6, top - 1.0), (1.6, top), (6.5, top), (6.5, top - 1.0)),
        ground("ground", (1.8, -10.5), (1.8, low), (6.5, low), (6.5, -10.5)),
        boy(-2.4, top),
        girl(3.9, low),
    ]
    strokes = [path((-2.95, shelf + 0.4), (-2.45, shelf + 0.3), (2.6, low + 0.4))]
    return level("level8", kids, strokes), strokes


@make
def level9():
    # Everything at once: he sets off towards the right-hand drop (a wall),
    # the flower grows on a rock in the chasm (dip to it), and she stands on
    # glass that breaks soon after play starts (the same line catches her).
    top, rshelf, rock, lshelf = 0.0, -0.9, -3.3, -2.6
    kids = [
        ground("ledge", (1.4, -10.5), (1.4, rshelf), (1.8, rshelf), (1.8, top), (4.3, top), (4.3, -10.5)),
        ground("rock", (-0.9, -10.5), (-0.9, rock), (0.5, rock), (0.5, -10.5)),
        flower("flower", -0.2, rock),
        ground("cliff", (-6.5, -10.5), (-6.5, -1.5), (-4.6, -1.5), (-4.6, lshelf), (-3.9, lshelf), (-3.9, -10.5)),
        glass("glass", -4.6, -1.75, -1.9, -1.5),
        boy(2.9, top),
        girl(-3.1, -1.5, faces_left=False),
    ]
    strokes = [line((3.7, top + 1.8), (3.7, top + 0.2)),
               path((1.75, rshelf + 0.45), (1.2, rshelf + 0.35), (-0.2, rock + 0.35), (-4.55, lshelf + 0.4))]
    return level("level9", kids, strokes), strokes


# ---- Chapter 1: sparks ------------------------------------------------------------
# Deadly spikes and live wires to shield him from, areas the pen cannot enter,
# switches a line holds down or presses once, a block he pushes, a flower in a
# vase that a careless line wilts, and glass.
CHAPTER[0] = 1


@make
def level100():
    # A bed of spikes lies between them. Lay a line on the spike tips: he
    # drops onto it from his doorstep and runs over them.
    floor = -2.5
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, floor + 0.9), (-2.6, floor + 0.9), (-2.6, floor), (1.6, floor),
               (1.6, floor), (6.5, floor), (6.5, -10.5)),
        spikes("spikes", -2.6, 1.6, floor),
        boy(-4.2, floor + 0.9),
        girl(3.6, floor),
    ]
    strokes = [line((-2.5, floor + 0.8), (2.0, floor + 0.8))]
    return level("level100", kids, strokes), strokes


@make
def level101():
    # The straight slide down to her crosses a red area that lines cannot
    # enter. He runs off his ledge and drops past it: catch him below it.
    top, low = 1.0, -3.5
    kids = [
        ground("ledge", (-6.5, -10.5), (-6.5, top), (-2.0, top), (-2.0, -3.1), (-1.6, -3.1), (-1.6, -10.5)),
        nodraw("nodraw", -1.4, -2.4, 2.2, 1.6),
        ground("ground", (1.8, -10.5), (1.8, low), (6.5, low), (6.5, -10.5)),
        boy(-4.0, top),
        girl(3.8, low),
    ]
    strokes = [path((-1.9, -3.1 + 0.35), (2.4, low + 0.35))]
    return level("level101", kids, strokes), strokes


@make
def level102():
    # A flower stands in a vase at the foot of his slide. A slide that runs
    # on down to her lies on the flower's head and wilts it: end the slide
    # before the vase and let him run over the flower.
    top, shelf, low = -0.5, -1.1, -3.0
    vx = 1.3
    kids = [
        ground("ledge", (-6.5, -10.5), (-6.5, top), (-2.2, top), (-2.2, shelf), (-1.8, shelf), (-1.8, -10.5)),
        ground("ground", (-0.2, -10.5), (-0.2, low), (vx - 0.35, low), (vx - 0.35, low - 0.6), (vx + 0.35, low - 0.6),
               (vx + 0.35, low), (6.5, low), (6.5, -10.5)),
        boy(-4.0, top),
        girl(3.9, low),
    ] + vase_flower("flower", vx, low)
    strokes = [path((-2.05, shelf + 0.35), (0.3, low + 0.35))]
    return level("level102", kids, strokes), strokes


@make
def level103():
    # A live strip in the floor between them; a plate in the pit behind him
    # switches it off while something lies on it. Drop a line into the pit.
    floor = -2.0
    kids = [
        ground("ground", (-6.5, -10.5), (-6.5, floor), (-4.9, floor), (-4.9, floor - 1.0), (-2.9, floor - 1.0),
               (-2.9, floor), (-0.8, floor), (-0.8, floor - 0.2), (1.6, floor - 0.2), (1.6, floor), (6.5, floor),
               (6.5, -10.5)),
        wire("wire", -0.8, floor - 0.2, 1.6, floor),
        press_switch("plate", -4.8, -3.0, floor - 1.0, ["wire"]),
        boy(-2.1, floor),
        girl(3.6, floor),
    ]
    strokes = [line((-4.4, floor - 0.4), (-3.4, floor - 0.4))]
    return level("level103", kids, strokes), strokes


def beam(name, x0, x1, y, targets):
    """A tripwire across a gap: a one-time switch that whatever falls through it presses."""
    w = x1 - x0
    return {
        "name": name,
        "position": [r(x0), r(y), 0],
        "components": [
            {"type": "BoxCollider2D", "isTrigger": True, "offset": [r(w / 2), 0], "size": [r(w), 0.3]},
            {"type": "DisposibleTriggerSwitch", "triggers": list(targets)},
        ],
        "children": [
            {"name": "ray", "components": [{"type": "ShapeRect", "rect": [0, -0.03, r(w), 0.06], "border": 0.0,
                                            "bg": SWITCH, "fg": SWITCH}]},
            {"name": "eyeL", "components": [{"type": "Shape", "begin": 0, "end": 360, "depth": 30, "radius": 0.09,
                                             "width": 10, "border": 0.04, "bg": BG, "fg": SWITCH}]},
            {"name": "eyeR", "position": [r(w), 0, 0], "components": [
                {"type": "Shape", "begin": 0, "end": 360, "depth": 30, "radius": 0.09, "width": 10, "border": 0.04,
                 "bg": BG, "fg": SWITCH}]},
        ],
    }


@make
def level104():
    # A beam across the gap switches off the live strip on her side, once,
    # when something falls through it. A bridge drawn low misses the beam;
    # drawn above it, the bridge falls through the beam onto the shelves.
    floor = -2.0
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, floor + 0.9), (-2.2, floor + 0.9), (-2.2, floor), (-1.8, floor),
               (-1.8, -10.5)),
        ground("groundR", (1.4, -10.5), (1.4, floor), (1.8, floor), (1.8, floor - 0.2), (3.0, floor - 0.2),
               (3.0, floor), (6.5, floor), (6.5, -10.5)),
        wire("wire", 1.8, floor - 0.2, 3.0, floor),
        beam("beam", -1.8, 1.4, floor + 0.65, ["wire"]),
        boy(-4.0, floor + 0.9),
        girl(4.0, floor),
    ]
    strokes = [line((-2.1, floor + 1.2), (2.1, floor + 1.2))]
    return level("level104", kids, strokes), strokes


def plane_mesh(grow=0.0):
    """A folded paper plane pointing to +x, about 0.9 long (grown by `grow` for its outline)."""
    g = grow
    p = [(0.45 + g * 1.6, 0.0), (-0.45 - g, 0.28 + g), (-0.3, 0.0), (-0.45 - g, -0.12 - g)]
    return {"vertices": [[r(x), r(y), 0] for x, y in p], "triangles": [0, 1, 2, 0, 2, 3]}


@make
def story105():
    # Across the spikes of the chapter he sends her a paper plane; it loops
    # over the pit and lands in her hands, and two hearts rise.
    top, pit = -2.0, -3.2
    MESHES["plane"], MESHES["plane_outline"] = plane_mesh(), plane_mesh(0.05)
    grounds = [
        ground("groundL", (-6.5, -10.5), (-6.5, top), (-1.4, top), (-1.4, pit), (1.4, pit), (1.4, top), (6.5, top),
               (6.5, -10.5)),
        spikes("spikes", -1.4, 1.4, pit),
    ]
    picture = {"name": "picture", "position": [0, 0.6, 0], "children": [
        {"name": "outline", "components": [{"type": "MeshFilter", "sharedMesh": MESH + "plane_outline.mesh"},
                                           {"type": "MeshRenderer", "sharedMaterial": BG, "sortingOrder": 23}]},
        {"name": "paper", "components": [{"type": "MeshFilter", "sharedMesh": MESH + "plane.mesh"},
                                         {"type": "MeshRenderer", "sharedMaterial": MAT + "cloud.mat",
                                          "sortingOrder": 24}]}]}
    return story5("story105", 1, top, grounds, picture, gift_to=(2.45, top + 0.5), lift=3.0), None


@make
def level106():
    # A live strip lies between him and her. He sets off the other way and
    # pushes a wooden block up against the wall ahead, onto a plate set in
    # the floor there: the strip goes dead, and, stuck, he turns. Bridge the
    # gap to her.
    floor, step = -2.0, -2.8
    kids = [
        ground("ground", (-2.5, -10.5), (-2.5, step), (-2.0, step), (-2.0, floor), (-1.4, floor), (-1.4, floor - 0.2),
               (-0.2, floor - 0.2), (-0.2, floor), (3.6, floor), (3.6, floor + 2.0), (6.5, floor + 2.0), (6.5, -10.5)),
        wire("wire", -1.4, floor - 0.2, -0.2, floor),
        press_switch("plate", 2.6, 3.6, floor - 0.12, ["wire"]),
        crate("block", 1.6, floor),
        ground("groundL", (-6.5, -10.5), (-6.5, step), (-3.7, step), (-3.7, -10.5)),
        boy(0.4, floor),
        girl(-4.6, step, faces_left=False),
    ]
    strokes = [line((-2.25, step + 0.4), (-4.0, step + 0.4))]
    return level("level106", kids, strokes), strokes


@make
def level107():
    # She waits on glass over a pit of spikes; it breaks soon after play
    # starts. Catch her on a line under the glass; he drops onto it too.
    top, shelf, pit = -1.0, -2.5, -5.0
    kids = [
        ground("ledge", (-6.5, -10.5), (-6.5, top), (0.4, top), (0.4, shelf), (0.8, shelf), (0.8, pit), (3.6, pit),
               (3.6, shelf), (4.0, shelf), (4.0, top), (6.5, top), (6.5, -10.5)),
        spikes("spikes", 0.8, 3.6, pit),
        glass("glass", 0.4, top - 0.25, 4.0, top),
        boy(-3.4, top),
        girl(2.4, top),
    ]
    strokes = [line((0.45, shelf + 0.45), (3.95, shelf + 0.45))]
    return level("level107", kids, strokes), strokes


@make
def level108():
    # He starts on a glass floor over a bed of spikes, and it gives way. A
    # slide under the glass, over the spikes, takes him down to her.
    top, shelf, low = 1.5, -0.6, -3.5
    kids = [
        ground("cliff", (-6.5, -10.5), (-6.5, top), (-3.4, top), (-3.4, shelf), (-3.0, shelf), (-3.0, low),
               (1.2, low), (1.2, -10.5)),
        spikes("spikes", -3.0, 1.2, low),
        glass("glass", -3.4, top - 0.3, 1.4, top),
        ground("ground", (1.2, -10.5), (1.2, low), (6.5, low), (6.5, -10.5)),
        ground("overhang", (1.4, top - 0.9), (1.4, top), (6.5, top), (6.5, top - 0.9)),
        boy(-2.2, top),
        girl(3.9, low),
    ]
    strokes = [path((-3.35, shelf + 0.4), (-2.9, shelf + 0.3), (2.0, low + 0.75))]
    return level("level108", kids, strokes), strokes


@make
def level109():
    # All of it: shield him from the spikes with a line he drops onto, keep
    # clear of the flower's head, and hold down the plate in the basin up on
    # the left, which keeps the strip before her switched off.
    floor = -2.5
    vx = 0.5
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, floor + 0.9), (-3.0, floor + 0.9), (-3.0, floor), (vx - 0.35, floor),
               (vx - 0.35, floor - 0.6), (vx + 0.35, floor - 0.6), (vx + 0.35, floor), (1.6, floor),
               (1.6, floor - 0.2), (3.0, floor - 0.2), (3.0, floor), (6.5, floor), (6.5, -10.5)),
        spikes("spikes", -3.0, -0.6, floor),
        wire("wire", 1.6, floor - 0.2, 3.0, floor),
        ground("basin", (-6.5, 1.2), (-6.5, 1.8), (-5.1, 1.8), (-5.1, 1.2 + 0.3), (-3.7, 1.5), (-3.7, 2.0),
               (-3.4, 2.0), (-3.4, 1.2)),
        press_switch("plate", -5.0, -3.8, 1.5, ["wire"]),
        boy(-4.6, floor + 0.9),
        girl(4.1, floor),
    ] + vase_flower("flower", vx, floor)
    strokes = [line((-4.9, 1.9), (-3.9, 1.9)), line((-2.9, floor + 0.8), (-0.3, floor + 0.8))]
    return level("level109", kids, strokes), strokes


@make
def level110():
    # What the chapter taught, together: he pushes the block against the
    # wall onto the plate (the strip before her goes dead), turns, picks the
    # flower in the vase and drops onto a line over the spikes, which the red
    # area above them forces low, just over their tips.
    floor, low = -1.5, -2.4
    vx = -0.3
    kids = [
        ground("ground", (-1.0, -10.5), (-1.0, floor), (vx - 0.35, floor), (vx - 0.35, floor - 0.6),
               (vx + 0.35, floor - 0.6), (vx + 0.35, floor), (4.2, floor), (4.2, floor + 2.0), (6.5, floor + 2.0),
               (6.5, -10.5)),
        press_switch("plate", 3.2, 4.2, floor - 0.12, ["wire"]),
        crate("block", 2.3, floor),
        ground("low", (-6.5, -10.5), (-6.5, low), (-4.4, low), (-4.4, low - 0.2), (-2.7, low - 0.2), (-2.7, low),
               (-2.6, low), (-2.6, low - 0.01), (-1.0, low - 0.01), (-1.0, -10.5)),
        spikes("spikes", -2.6, -1.0, low, count=4),
        wire("wire", -4.4, low - 0.2, -2.7, low),
        nodraw("nodraw", -2.5, floor + 0.1, -1.1, floor + 2.4),
        boy(1.1, floor),
        girl(-5.0, low, faces_left=False),
    ] + vase_flower("flower", vx, floor)
    strokes = [line((-1.15, floor - 0.2), (-2.9, floor - 0.2))]
    return level("level110", kids, strokes), strokes


# ---- Chapter 2: glass garden -----------------------------------------------------
# She does not always wait: icy slopes and glass under her. Single flowers on
# detours, and everything of the chapter before combined.
CHAPTER[0] = 2
ICE = MAT + "ice.mat"


def ice(name, *points):
    """A slope of ice: nothing grips on it, so she slides."""
    g = ground(name, *points)
    g["components"][0] = dict(g["components"][0], sharedMaterial="physics/zero.physmat")
    g["components"][2] = dict(g["components"][2], fg=ICE)
    return g


@make
def level200():
    # She stands on an icy slope and slides off it into the chasm when play
    # starts. A bridge from the shelf under his doorstep catches her, and
    # him.
    floor = -2.5
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, floor + 0.9), (-1.6, floor + 0.9), (-1.6, floor), (-1.2, floor),
               (-1.2, -10.5)),
        ice("slope", (1.8, -1.0), (4.4, 0.2), (6.5, 0.2), (6.5, -0.4), (4.4, -0.4), (1.8, -1.4)),
        ground("rock", (2.4, -10.5), (2.4, floor), (3.2, floor), (3.2, -10.5)),
        boy(-3.6, floor + 0.9),
        girl(3.7, -0.25),
    ]
    strokes = [line((-1.55, floor + 0.4), (3.0, floor + 0.4))]
    return level("level200", kids, strokes), strokes


@make
def level201():
    # A flower grows on a rock in a chasm lined with spikes. The line dips
    # from the shelf under his ledge onto the rock, beside the flower, and
    # rises again to her side; a line that misses the rock drops him onto
    # the spikes.
    top, shelf, rock, pit, low = -1.0, -1.7, -3.5, -5.0, -3.0
    kids = [
        ground("ledge", (-6.5, -10.5), (-6.5, top), (-2.4, top), (-2.4, shelf), (-2.0, shelf), (-2.0, pit),
               (2.2, pit), (2.2, low), (6.5, low), (6.5, -10.5)),
        spikes("spikesL", -2.0, -0.6, pit),
        ground("rock", (-0.6, pit), (-0.6, rock), (0.6, rock), (0.6, pit)),
        spikes("spikesR", 0.6, 2.2, pit),
        flower("flower", 0.0, rock),
        boy(-4.4, top),
        girl(4.0, low),
    ]
    strokes = [path((-2.25, shelf + 0.35), (-1.8, shelf + 0.2), (0.0, rock + 0.3), (2.7, low + 0.4))]
    return level("level201", kids, strokes), strokes


@make
def level202():
    # A beam across the gap switches off the strip before her, once, and a
    # red area over the gap keeps lines away from it. Draw the bridge above
    # the red area: it falls through the area and the beam onto the shelves.
    floor = -2.5
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, floor + 0.9), (-2.2, floor + 0.9), (-2.2, floor), (-1.8, floor),
               (-1.8, -10.5)),
        ground("groundR", (1.4, -10.5), (1.4, floor), (1.8, floor), (1.8, floor - 0.2), (3.0, floor - 0.2),
               (3.0, floor), (6.5, floor), (6.5, -10.5)),
        wire("wire", 1.8, floor - 0.2, 3.0, floor),
        beam("beam", -1.8, 1.4, floor + 0.5, ["wire"]),
        nodraw("nodraw", -1.7, floor + 0.15, 1.3, floor + 1.9),
        boy(-4.0, floor + 0.9),
        girl(4.0, floor),
    ]
    strokes = [line((-2.1, floor + 2.3), (2.1, floor + 2.3))]
    return level("level202", kids, strokes), strokes


@make
def level203():
    # He pushes a block along his ledge up against the wall, onto the plate
    # there: the strip on the floor below goes dead. Stuck, he turns, runs
    # off the other end of his ledge and slides down a line, over the spikes,
    # to her.
    top, low = 0.5, -3.0
    kids = [
        ground("ledge", (-1.2, -10.5), (-1.2, top - 0.7), (-0.5, top - 0.7), (-0.5, top), (5.0, top),
               (5.0, top + 2.0), (6.5, top + 2.0), (6.5, -10.5)),
        press_switch("plate", 4.0, 5.0, top - 0.12, ["wire"]),
        crate("block", 3.0, top),
        ground("floor", (-6.5, -10.5), (-6.5, low), (-4.6, low), (-4.6, low - 0.2), (-3.3, low - 0.2),
               (-3.3, low), (-3.1, low), (-3.1, low - 1.2), (-1.2, low - 1.2), (-1.2, -10.5)),
        spikes("spikes", -3.1, -1.2, low - 1.2),
        wire("wire", -4.6, low - 0.2, -3.3, low),
        boy(1.8, top),
        girl(-5.2, low, faces_left=False),
    ]
    strokes = [path((-0.85, top - 0.3), (-1.4, top - 0.5), (-3.75, low + 0.45))]
    return level("level203", kids, strokes), strokes


@make
def level207():
    # His glass floor gives way under him. Catch him on a slide that dips
    # to the flower on the rock in the pit and rises over to her.
    top, shelf, rock, low = 0.2, -1.7, -3.5, -3.0
    kids = [
        ground("cliff", (-6.5, -10.5), (-6.5, top), (-2.4, top), (-2.4, shelf), (-2.0, shelf), (-2.0, -10.5)),
        glass("glass", -2.4, top - 0.3, 0.8, top),
        ground("post", (0.8, top - 0.6), (0.8, top + 0.6), (1.2, top + 0.6), (1.2, top - 0.6)),
        ground("rock", (-0.6, -10.5), (-0.6, rock), (0.6, rock), (0.6, -10.5)),
        flower("flower", 0.0, rock),
        ground("ground", (2.2, -10.5), (2.2, low), (6.5, low), (6.5, -10.5)),
        boy(-1.2, top),
        girl(4.0, low),
    ]
    strokes = [path((-2.25, shelf + 0.35), (-1.8, shelf + 0.2), (0.0, rock + 0.3), (2.7, low + 0.4))]
    return level("level207", kids, strokes), strokes


def star_mesh(outer, inner):
    p = []
    for k in range(10):
        a = math.pi / 2 + k * math.pi / 5
        rad = outer if k % 2 == 0 else inner
        p.append((math.cos(a) * rad, math.sin(a) * rad))
    verts = [[0, 0, 0]] + [[r(x), r(y), 0] for x, y in p]
    tris = []
    for k in range(10):
        tris += [0, 1 + (k + 1) % 10, 1 + k]
    return {"vertices": verts, "triangles": tris}


@make
def story205():
    # Night over the chasm: he lifts a star from his side, it sails over to
    # her and settles above her hands, and two hearts rise.
    top = -2.0
    MESHES["star"], MESHES["star_outline"] = star_mesh(0.32, 0.14), star_mesh(0.4, 0.2)
    grounds = [
        ground("groundL", (-6.5, -10.5), (-6.5, top), (-1.6, top), (-1.6, -10.5)),
        glass("bridge", -1.6, top - 0.25, -0.2, top),
        ground("groundR", (1.3, -10.5), (1.3, top), (6.5, top), (6.5, -10.5)),
    ]
    picture = {"name": "picture", "position": [0, 0.5, 0], "scale": [1.6, 1.6, 1], "children": [
        {"name": "outline", "components": [{"type": "MeshFilter", "sharedMesh": MESH + "star_outline.mesh"},
                                           {"type": "MeshRenderer", "sharedMaterial": BG, "sortingOrder": 23}]},
        {"name": "star", "components": [{"type": "MeshFilter", "sharedMesh": MESH + "star.mesh"},
                                        {"type": "MeshRenderer", "sharedMaterial": MAT + "sun.mat",
                                         "sortingOrder": 24}]}]}
    return story5("story205", 2, top, grounds, picture, gift_to=(2.45, top + 1.1), lift=2.4), None


@make
def level204():
    # She waits on glass high above a shaft. When it breaks she falls down
    # the shaft: a line across it at his level catches her, and he walks
    # over to her on it.
    floor, high = -2.5, 2.2
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, floor + 0.9), (-1.9, floor + 0.9), (-1.9, floor), (-1.5, floor),
               (-1.5, -10.5)),
        ground("overhang", (-6.5, high - 0.25), (-6.5, high + 0.5), (-0.7, high + 0.5), (-0.7, high - 0.25)),
        ground("tower", (1.3, -10.5), (1.3, floor), (1.7, floor), (1.7, high), (6.5, high), (6.5, -10.5)),
        glass("glass", -0.7, high - 0.25, 1.7, high),
        boy(-4.0, floor + 0.9),
        girl(0.5, high),
    ]
    strokes = [line((-1.85, floor + 0.4), (1.6, floor + 0.4))]
    return level("level204", kids, strokes), strokes


@make
def level206():
    # She slides off the ice into the hollow below and stands on its plate:
    # while she stays there the strip in the floor is dead. He only has to
    # get across the gap to her.
    floor = -2.5
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, floor + 0.9), (-3.4, floor + 0.9), (-3.4, floor), (-2.8, floor),
               (-2.8, -10.5)),
        ground("groundR", (-2.0, -10.5), (-2.0, floor), (-1.6, floor), (-1.6, floor - 0.2), (0.0, floor - 0.2),
               (0.0, floor), (0.2, floor), (0.2, floor - 0.5), (1.8, floor - 0.5), (1.8, floor), (6.5, floor),
               (6.5, -10.5)),
        wire("wire", -1.6, floor - 0.2, 0.0, floor),
        press_switch("plate", 0.25, 1.75, floor - 0.5, ["wire"]),
        ice("slope", (2.6, -1.2), (5.0, 0.4), (6.5, 0.4), (6.5, -0.2), (5.0, -0.2), (2.6, -1.6)),
        boy(-4.6, floor + 0.9),
        girl(4.3, -0.25),
    ]
    strokes = [line((-3.1, floor + 0.4), (-1.75, floor + 0.4))]
    return level("level206", kids, strokes), strokes


@make
def level208():
    # Two lines: he sets off towards a live strip, so turn him with a wall;
    # then catch him as he runs off his ledge, dip to the flower on the rock
    # and rise to her.
    top, lshelf, rock, low = 0.0, -0.9, -3.4, -2.6
    kids = [
        ground("ledge", (1.4, -10.5), (1.4, lshelf), (1.8, lshelf), (1.8, top), (3.8, top), (3.8, top - 0.2),
               (5.0, top - 0.2), (5.0, top), (6.5, top), (6.5, -10.5)),
        wire("wire", 3.8, top - 0.2, 5.0, top),
        ground("rock", (-0.8, -10.5), (-0.8, rock), (0.4, rock), (0.4, -10.5)),
        flower("flower", -0.2, rock),
        ground("cliff", (-6.5, -10.5), (-6.5, low), (-2.6, low), (-2.6, -10.5)),
        boy(2.3, top),
        girl(-4.0, low, faces_left=False),
    ]
    strokes = [line((3.35, top + 1.8), (3.35, top + 0.2)),
               path((1.75, lshelf + 0.4), (1.2, lshelf + 0.3), (-0.2, rock + 0.35), (-3.1, low + 0.4))]
    return level("level208", kids, strokes), strokes


@make
def level209():
    # All at once: his glass floor gives way, she slides off the ice into
    # the chasm, and the red area keeps lines off the straight way down. One
    # line under the red area catches them both.
    top, shelf, low = 1.5, -0.2, -4.5
    kids = [
        ground("cliff", (-6.5, -10.5), (-6.5, top), (-3.2, top), (-3.2, shelf), (-2.8, shelf), (-2.8, -10.5)),
        glass("glass", -3.2, top - 0.3, -0.8, top),
        ground("post", (-0.8, top - 0.6), (-0.8, top), (-0.4, top), (-0.4, top - 0.6)),
        nodraw("nodraw", -2.2, -1.4, 1.2, 0.6),
        ice("slope", (3.0, -1.4), (5.2, -0.2), (6.5, -0.2), (6.5, -0.8), (5.2, -0.8), (3.0, -1.8)),
        ground("ground", (3.4, -10.5), (3.4, low), (6.5, low), (6.5, -10.5)),
        boy(-1.8, top),
        girl(4.4, -0.65),
    ]
    strokes = [path((-3.05, shelf + 0.35), (-2.5, shelf + 0.2), (-2.5, -1.8), (3.9, low + 0.4))]
    return level("level209", kids, strokes), strokes


@make
def level210():
    # Everything at once: his glass floor gives way, she slides off the ice
    # onto the plate in the hollow (the strip before her goes dead while she
    # stands there), and the flower grows on the rock between them. One line
    # catches him, dips to the flower and takes him over to her.
    top, shelf, rock, low = 1.0, -1.0, -3.0, -2.6
    kids = [
        ground("cliff", (-6.5, -10.5), (-6.5, top), (-3.4, top), (-3.4, shelf), (-2.9, shelf), (-2.9, -10.5)),
        glass("glass", -3.4, top - 0.3, -0.6, top),
        ground("post", (-0.6, top - 0.6), (-0.6, top + 0.6), (-0.2, top + 0.6), (-0.2, top - 0.6)),
        ground("rock", (-0.9, -10.5), (-0.9, rock), (0.3, rock), (0.3, -10.5)),
        flower("flower", -0.3, rock),
        ground("ground", (1.2, -10.5), (1.2, low), (1.4, low), (1.4, low - 0.2), (3.0, low - 0.2), (3.0, low),
               (3.1, low), (3.1, low - 0.5), (4.5, low - 0.5), (4.5, low), (6.5, low), (6.5, -10.5)),
        wire("wire", 1.4, low - 0.2, 3.0, low),
        press_switch("plate", 3.15, 4.45, low - 0.5, ["wire"]),
        ice("slope", (4.6, -1.9), (6.5, -0.8), (6.5, -1.4), (4.6, -2.3)),
        boy(-2.0, top),
        girl(5.3, -1.5 + GIRL_ABOVE - 0.7),
    ]
    strokes = [path((-3.15, shelf + 0.35), (-2.7, shelf + 0.2), (-0.3, rock + 0.3), (1.6, low + 0.4))]
    return level("level210", kids, strokes), strokes


# ---- The story -------------------------------------------------------------------


def ui_button(name, rect, color, label=None):
    kids = []
    if label:
        kids.append({"name": "label", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                     "components": [{"type": "Text", "text": label, "fontSize": 30, "alignment": "MiddleCenter",
                                     "color": [1, 1, 1, 1], "raycastTarget": False}]})
    return {"name": name, "rect": rect, "children": kids,
            "components": [{"type": "Image", "color": color}, {"type": "Button", "transition": "None"}]}


def keys(*pairs):
    return [[r(t), r(v)] for t, v in pairs]


def curve(prop, *pairs, path="", interp="smooth"):
    return {"path": path, "type": "Transform", "property": prop, "interp": interp, "keys": keys(*pairs)}


def story5(name="story5", chap=0, top=-2.0, grounds=None, picture=None, gift_to=None, lift=1.8):
    # The moment between them: across the chasm of the chapter a gift (a
    # flower, unless told) grows beside him, drifts over to her, and two
    # hearts rise. About seven seconds; a tap speeds it up and shows the
    # skip button.
    boy_x, girl_x = -3.0, 3.0
    gift_from, gift_to = (boy_x + 0.9, top + 0.05), gift_to or (girl_x - 0.55, top + 0.9)
    heart_kids = []
    for k, (hx, hy) in enumerate(((boy_x, top + 2.3), (girl_x, top + 2.3))):
        heart_kids.append({"name": "heart%d" % k, "position": [r(hx), r(hy), 0], "scale": [0, 0, 1], "children": [
            {"name": "picture", "scale": [1.6, 1.6, 1], "components": [
                {"type": "MeshFilter", "sharedMesh": "characters/meshes/heart.mesh"},
                {"type": "MeshRenderer", "sharedMaterial": "materials/characters/character_plain.mat",
                 "sortingOrder": 25}]}]})
    kids = (grounds or [
        ground("groundL", (-6.5, -10.5), (-6.5, top), (-1.3, top), (-1.3, -10.5)),
        ground("groundR", (1.3, -10.5), (1.3, top), (6.5, top), (6.5, -10.5)),
    ]) + [
        {"name": "boy", "tag": "Player", "position": [boy_x, top + BOY_ABOVE, 0],
         "components": [{"type": "PrefabInstance", "prefab": BOY_PREFAB, "forcValue": 0}]},
        girl(girl_x, top),
        {"name": "gift", "active": False, "position": [r(gift_from[0]), r(gift_from[1]), 0], "scale": [0, 0, 1],
         "children": [picture or {"name": "picture", "position": [0, 0.45, 0], "scale": [2.6, 2.6, 1], "components": [
             {"type": "MeshFilter", "sharedMesh": "characters/meshes/hand_flower.mesh"},
             {"type": "MeshRenderer", "sharedMaterial": "materials/characters/character_plain.mat",
              "sortingOrder": 24}]}]},
        {"name": "hearts", "active": False, "children": heart_kids},
        {"name": "end", "components": [{"type": "TimeLineEvent"}]},
        {"name": "ui", "components": [canvas(5)], "children": [
            ui_button("tap", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, [1, 1, 1, 0]),
            ui_button("skip", {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                               "anchoredPosition": [-28, -28], "sizeDelta": [160, 70]},
                      [0.16, 0.16, 0.19, 0.85], "Skip")]},
    ]
    prefab = level(name, kids, None)
    prefab["components"] = [
        {"type": "Level", "levelName": name, "timeLine": ".", "nextBtn": "ui/skip", "onClickBtn": "ui/tap"},
        {"type": "PlayableDirector", "playableAsset": "levels/chapter%d/%s.timeline" % (chap, name),
         "playOnAwake": True},
    ]
    (fx, fy), (tx, ty) = gift_from, gift_to
    mid_x, mid_y = (fx + tx) / 2, max(fy, ty) + lift
    gift = {"length": 3.6, "curves": [
        # Grows out of the ground beside him, floats over the chasm in an arc, settles by her hand.
        curve("localScale.x", (0, 0), (0.5, 1.15), (0.7, 1.0), (3.0, 1.0), (3.6, 0.8)),
        curve("localScale.y", (0, 0), (0.5, 1.15), (0.7, 1.0), (3.0, 1.0), (3.6, 0.8)),
        curve("localPosition.x", (0, fx), (1.0, fx), (2.0, mid_x), (3.0, tx), (3.6, tx)),
        curve("localPosition.y", (0, fy), (1.0, fy + 0.3), (2.0, mid_y), (3.0, ty), (3.6, ty)),
        curve("localEulerAngles.z", (0, 0), (1.0, 0), (1.5, -12), (2.5, 12), (3.0, 0)),
    ]}
    hearts = {"length": 3.4, "curves": []}
    for k, delay in enumerate((0.0, 0.25)):
        p = "heart%d" % k
        for axis in ("x", "y"):
            hearts["curves"].append(curve("localScale." + axis, (delay, 0), (delay + 0.35, 1.25), (delay + 0.55, 1.0),
                                          (2.6, 1.0), (3.4, 0), path=p))
        hx, hy = heart_kids[k]["position"][:2]
        hearts["curves"].append(curve("localPosition.y", (0, hy), (3.4, hy + 1.2), path=p))
        hearts["curves"].append(curve("localPosition.x", (0, hx), (1.2, hx + 0.15), (2.4, hx - 0.15), (3.4, hx),
                                      path=p))
    timeline = {"duration": 7.6, "tracks": [
        {"type": "activation", "path": "gift", "clips": [{"start": 0.8, "end": 7.6}]},
        {"type": "animation", "path": "gift", "clips": [{"start": 0.8, "clip": gift}]},
        {"type": "activation", "path": "hearts", "clips": [{"start": 4.2, "end": 7.6}]},
        {"type": "animation", "path": "hearts", "clips": [{"start": 4.2, "clip": hearts}]},
        # The end marker starts to listen in its first frame, so it stays on for a moment at the
        # start (the director plays from its own first frame on); coming on again at the end
        # ends the story.
        {"type": "activation", "path": "end", "clips": [{"start": 0, "end": 0.25}, {"start": 7.4, "end": 7.6}]},
    ]}
    with open(os.path.join(HERE, "chapter%d" % chap, name + ".timeline"), "w") as f:
        json.dump(timeline, f, indent=1)
        f.write("\n")
    return prefab


# ---- Tutorial tips ---------------------------------------------------------------
# The guides of the first levels, added to the prefabs the makers above give.
# Tips sit on the level's own canvas in the band under the HUD, never over the
# middle of play; each shows only while the level is the player's current one.

TIP_INK = "#3A3F4B"  # the UI kit's outline and text colour
CANVAS_W, CANVAS_H = 640, 1136  # the screens' reference size; the camera shows 20 units tall
FILL_RECT = {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}


def canvas_point(x, y):
    """A world point as canvas units from the screen's centre."""
    return x * CANVAS_H / 20, y * CANVAS_H / 20


def finger_anim(a, b):
    """A finger that draws from a to b (world points) and lifts, every 2.4 seconds."""
    (ax, ay), (bx, by) = canvas_point(*a), canvas_point(*b)
    return {"length": 2.4, "loop": True, "curves": [
        {"type": "RectTransform", "property": "anchoredPosition.x", "interp": "linear",
         "keys": keys((0, ax), (0.4, ax), (1.8, bx), (2.4, bx))},
        {"type": "RectTransform", "property": "anchoredPosition.y", "interp": "linear",
         "keys": keys((0, ay), (0.4, ay), (1.8, by), (2.4, by))},
        {"type": "Image", "property": "color.a", "interp": "smooth",
         "keys": keys((0, 0), (0.3, 1), (1.9, 1), (2.3, 0))}]}


def tip(name, text, finger=None, y=-290):
    """One tip: a group that fades as a whole, with a panel in the band under the HUD and maybe a
    finger drawing from finger[0] to finger[1]."""
    lines = text.count("\n") + 1
    panel = {"name": "panel", "rect": {"anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 0.5],
                                       "anchoredPosition": [0, y], "sizeDelta": [560, 44 + 42 * lines]},
             "components": [{"type": "Image", "sprite": "ui/panel", "imageType": "Sliced", "color": "#FFFFFF",
                             "raycastTarget": False}],
             "children": [
                 {"name": "text", "rect": FILL_RECT,
                  "components": [{"type": "Text", "text": text, "fontSize": 30, "color": TIP_INK,
                                  "alignment": "MiddleCenter", "raycastTarget": False}]}]}
    kids = [panel]
    if finger:
        anim = "levels/guides/%s.anim" % name
        write_json("guides/%s.anim" % name, finger_anim(*finger))
        write_json("guides/%s.controller" % name, {"layers": [{"states": [{"name": "Draw", "clip": anim}]}]})
        kids.append({"name": "finger", "rect": {"anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                                                "pivot": [0.12, 0.58], "sizeDelta": [80, 80]},
                     "components": [{"type": "Image", "sprite": "ui/icons/finger", "color": "#FFFFFF",
                                     "raycastTarget": False},
                                    {"type": "Animator", "controller": "levels/guides/%s.controller" % name,
                                     "updateMode": "UnscaledTime"}]})
    return {"name": name, "rect": FILL_RECT,
            "components": [{"type": "CanvasGroup", "alpha": 0, "blocksRaycasts": False}], "children": kids}


def guide(tips, begin, pause=False, region=None, delay=0.0):
    """The guide object with its tips, and for a region guide the trigger area (x0, y0, x1, y1) that the
    boy starts it in."""
    g = {"name": "guide", "components": [
        canvas(6),
        {"type": "GuideItem", "isLevelBeginTrigger": begin, "guidePause": pause, "bFirst": True,
         "delayGuideTime": delay, "tipsShowTime": 0.3, "TipsCanvasGroup": ["guide/" + t["name"] for t in tips]}],
         "children": tips}
    out = [g]
    if region:
        x0, y0, x1, y1 = region
        out.append({"name": "guideRegion", "tag": "Trigger", "position": [r((x0 + x1) / 2), r((y0 + y1) / 2), 0],
                    "components": [{"type": "BoxCollider2D", "isTrigger": True, "size": [r(x1 - x0), r(y1 - y0)]},
                                   {"type": "GuideRegion", "GuideItem": "guide"}]})
    return out


def guides():
    """(chapter, asset name) -> the level's guide objects."""
    return {
        (0, "level0"): guide([tip("draw", "Draw a line for him to walk on", finger=((-1.95, -2.6), (1.9, -2.6)))],
                             begin=True),
        (0, "level1"): guide([tip("ink", "Every line uses ink.\nThe bar up top shows what is left."),
                              tip("stars", "Less ink, more stars!\nTap, then draw")], begin=True),
        (0, "level4"): guide([tip("flower", "He must pick every flower\nbefore he meets her")], begin=True),
        # He reaches the cliff with nothing to stop him: play waits while the tips explain.
        (0, "level7"): guide([tip("edge", "Careful, a cliff!\nHe turns round at walls"),
                              tip("wall", "Draw a wall in front of him now")],
                             begin=False, pause=True, region=(2.05, -2.0, 2.5, 0.0)),
        (1, "level100"): guide([tip("deadly", "Spikes and live wires are deadly:\nkeep him off them")], begin=True),
    }


def add_guides(c, name, prefab):
    objs = guides().get((c, name))
    if not objs:
        return
    prefab["children"] += objs
    prefab["components"][0]["guideItem"] = ["guide"]


def write_json(rel, data, indent=1):
    with open(os.path.join(HERE, rel), "w") as f:
        json.dump(data, f, indent=indent)
        f.write("\n")


def main():
    draw_sprites()
    os.makedirs(os.path.join(HERE, "guides"), exist_ok=True)
    write_json("chapter0/story5.prefab", story5())
    for c in sorted({c for c, _ in LEVELS}):
        os.makedirs(os.path.join(HERE, "chapter%d" % c), exist_ok=True)
    for (c, name), make_level in LEVELS.items():
        prefab, strokes = make_level()
        add_guides(c, name, prefab)
        write_json("chapter%d/%s.prefab" % (c, name), prefab)
        if strokes is None:
            continue  # a story
        with open(os.path.join(ASSETS, "Prompt", name + ".txt"), "w") as f:
            f.write(hint(*strokes))  # no line end: the last point would not parse
        print("%d %-8s hint %5.1f ink, stars (ink1, ink2, ink3) %s" % (
            c, name, sum(length(s) for s in strokes) * 10, stars(strokes)))
    os.makedirs(os.path.join(HERE, "props"), exist_ok=True)
    write_json("props/glass.prefab", glass_prefab())
    for old in os.listdir(os.path.join(HERE, "meshes")):
        if old.endswith(".mesh") and old[:-5] not in MESHES:
            os.remove(os.path.join(HERE, "meshes", old))
    for name, mesh in MESHES.items():
        write_json("meshes/%s.mesh" % name, mesh, indent=None)
    write_chapters(sorted(LEVELS) + [(0, "story5")])


def write_chapters(levels):
    """Lists the chapters in play order in every configuration (a level's index is its number's last two
    digits: level103 is the fourth level of chapter 1)."""
    chapters = []
    for c in sorted({c for c, _ in levels}):
        names = sorted((n for cc, n in levels if cc == c), key=lambda n: int("".join(ch for ch in n if ch.isdigit())) % 100)
        paths = ["levels/chapter%d/%s.prefab" % (c, n) for n in names]
        chapters.append({"name": "Chapter %d" % (c + 1), "levels": paths, "LevelPath": paths, "hintLevels": []})
    for g in range(4):
        p = os.path.join(ASSETS, "config", "gameconfig_ab%d.json" % g)
        with open(p) as f:
            config = json.load(f)
        config["capters"] = chapters
        with open(p, "w") as f:
            json.dump(config, f, indent=2, ensure_ascii=False)
            f.write("\n")


if __name__ == "__main__":
    main()
