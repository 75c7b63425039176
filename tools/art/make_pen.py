"""Draws the pen that follows the finger: a pencil whose tip is the sprite's pivot."""
import json
import os
import sys

from png import Canvas, hexcolor

out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../assets/sprites/pen")
os.makedirs(out, exist_ok=True)

W, H = 40, 160
ink = hexcolor("2b2b33")
for name, body in (("redpen", hexcolor("e0413f")), ("bluepen", hexcolor("3a6fd8"))):
    c = Canvas(W, H)
    c.polygon([(6, 20), (34, 20), (34, 118), (6, 118)], ink)           # outline
    c.polygon([(9, 23), (31, 23), (31, 116), (9, 116)], body)          # body
    c.polygon([(9, 23), (16, 23), (16, 116), (9, 116)], hexcolor("ffffff", 0.25))  # shine
    c.polygon([(6, 4), (34, 4), (34, 22), (6, 22)], ink)
    c.polygon([(9, 7), (31, 7), (31, 20), (9, 20)], hexcolor("f3a6b8"))  # eraser
    c.polygon([(6, 118), (34, 118), (20, 156)], ink)                   # cone outline
    c.polygon([(10, 120), (30, 120), (20, 148)], hexcolor("f1d2a0"))   # wood
    c.polygon([(16, 140), (24, 140), (20, 156)], ink)                  # lead
    c.save(os.path.join(out, name + ".png"))
    with open(os.path.join(out, name + ".png.json"), "w") as f:
        json.dump({"pivot": [0.5, 0.0], "pixelsPerUnit": 100}, f)
        f.write("\n")
