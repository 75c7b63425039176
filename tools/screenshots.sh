#!/usr/bin/env bash
# Makes the README's screenshots with the game's own --screenshot: chapter
# one's first level drawn with its hint line, mid-run and after the win.
set -euo pipefail
build=${1:-build}
out=${2:-docs}
game="$build/app/inkbridge"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The hint record as touches: down at the first point, a point a frame, up.
python3 - "$tmp/hint.txt" <<'PY'
import sys
text = open("assets/Prompt/level0.txt").read().split("@")[0]
pts = [tuple(map(float, f.split(","))) for f in text.split("#")[1:] if "," in f]
lines = ["40 down %g %g" % pts[0]]
lines += ["%d move %g %g" % (41 + i, x, y) for i, (x, y) in enumerate(pts[1:])]
lines.append("%d up %g %g" % (41 + len(pts) - 1, *pts[-1]))
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
mkdir -p "$out"
"$game" --headless --data-dir "$tmp/a" --input "$tmp/hint.txt" --frames 200 --screenshot "$out/in-level.png" >/dev/null 2>&1
"$game" --headless --data-dir "$tmp/b" --input "$tmp/hint.txt" --frames 900 --screenshot "$out/win-panel.png" >/dev/null 2>&1
echo "wrote $out/in-level.png and $out/win-panel.png"
