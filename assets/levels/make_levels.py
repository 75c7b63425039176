#!/usr/bin/env python3
"""Writes the chapter-0 level prefabs, their meshes and their hint records.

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


def r(v):
    return round(v, 4)


def pts(points):
    return [[r(x), r(y)] for x, y in points]


# ---- Level geometry --------------------------------------------------------------


def ground(name, *points):
    """Solid ground of any outline: a polygon collider in level coordinates, outlined and filled."""
    return {
        "name": name,
        "components": [
            {"type": "PolygonCollider2D", "paths": [pts(points)]},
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
    size = "%gx%g" % (w, h)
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

LEVELS = {}


def make(fn):
    LEVELS[fn.__name__] = fn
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


def story5():
    # The moment between them: across the chasm of the chapter a flower
    # grows beside him, drifts over to her, and two hearts rise. About seven
    # seconds; a tap speeds it up and shows the skip button.
    top = -2.0
    boy_x, girl_x = -3.0, 3.0
    gift_from, gift_to = (boy_x + 0.9, top + 0.05), (girl_x - 0.55, top + 0.9)
    heart_kids = []
    for k, (hx, hy) in enumerate(((boy_x, top + 2.3), (girl_x, top + 2.3))):
        heart_kids.append({"name": "heart%d" % k, "position": [r(hx), r(hy), 0], "scale": [0, 0, 1], "children": [
            {"name": "picture", "scale": [1.6, 1.6, 1], "components": [
                {"type": "MeshFilter", "sharedMesh": "characters/meshes/heart.mesh"},
                {"type": "MeshRenderer", "sharedMaterial": "materials/characters/character_plain.mat",
                 "sortingOrder": 25}]}]})
    kids = [
        ground("groundL", (-6.5, -10.5), (-6.5, top), (-1.3, top), (-1.3, -10.5)),
        ground("groundR", (1.3, -10.5), (1.3, top), (6.5, top), (6.5, -10.5)),
        {"name": "boy", "tag": "Player", "position": [boy_x, top + BOY_ABOVE, 0],
         "components": [{"type": "PrefabInstance", "prefab": BOY_PREFAB, "forcValue": 0}]},
        girl(girl_x, top),
        {"name": "gift", "active": False, "position": [r(gift_from[0]), r(gift_from[1]), 0], "scale": [0, 0, 1],
         "children": [{"name": "picture", "position": [0, 0.45, 0], "scale": [2.6, 2.6, 1], "components": [
             {"type": "MeshFilter", "sharedMesh": "characters/meshes/hand_flower.mesh"},
             {"type": "MeshRenderer", "sharedMaterial": "materials/characters/character_plain.mat",
              "sortingOrder": 24}]}]},
        {"name": "hearts", "active": False, "children": heart_kids},
        {"name": "end", "components": [{"type": "TimeLineEvent"}]},
        {"name": "ui", "components": [{"type": "Canvas", "sortingOrder": 5}], "children": [
            ui_button("tap", {"anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}, [1, 1, 1, 0]),
            ui_button("skip", {"anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                               "anchoredPosition": [-28, -28], "sizeDelta": [160, 70]},
                      [0.16, 0.16, 0.19, 0.85], "Skip")]},
    ]
    prefab = level("story5", kids, None)
    prefab["components"] = [
        {"type": "Level", "levelName": "story5", "timeLine": ".", "nextBtn": "ui/skip", "onClickBtn": "ui/tap"},
        {"type": "PlayableDirector", "playableAsset": "levels/chapter0/story5.timeline", "playOnAwake": True},
    ]
    (fx, fy), (tx, ty) = gift_from, gift_to
    mid_x, mid_y = (fx + tx) / 2, max(fy, ty) + 1.8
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
    with open(os.path.join(HERE, "chapter0", "story5.timeline"), "w") as f:
        json.dump(timeline, f, indent=1)
        f.write("\n")
    return prefab


def main():
    prefab = story5()
    with open(os.path.join(HERE, "chapter0", "story5.prefab"), "w") as f:
        json.dump(prefab, f, indent=1)
        f.write("\n")
    for name, make_level in LEVELS.items():
        prefab, strokes = make_level()
        with open(os.path.join(HERE, "chapter0", name + ".prefab"), "w") as f:
            json.dump(prefab, f, indent=1)
            f.write("\n")
        with open(os.path.join(ASSETS, "Prompt", name + ".txt"), "w") as f:
            f.write(hint(*strokes))  # no line end: the last point would not parse
        print("%-8s hint %5.1f ink, stars (ink1, ink2, ink3) %s" % (name, sum(length(s) for s in strokes) * 10,
                                                                    stars(strokes)))
    os.makedirs(os.path.join(HERE, "props"), exist_ok=True)
    with open(os.path.join(HERE, "props", "glass.prefab"), "w") as f:
        json.dump(glass_prefab(), f, indent=1)
        f.write("\n")
    for old in os.listdir(os.path.join(HERE, "meshes")):
        if old.endswith(".mesh") and old[:-5] not in MESHES:
            os.remove(os.path.join(HERE, "meshes", old))
    for name, mesh in MESHES.items():
        with open(os.path.join(HERE, "meshes", name + ".mesh"), "w") as f:
            json.dump(mesh, f)
            f.write("\n")


if __name__ == "__main__":
    main()
