#!/usr/bin/env bash
# Makes the README's screenshots with the game's own --screenshot: chapter
# one's first level drawn with its hint line, mid-run and after the win; the
# title screen, level select and settings.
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
# Home (top left) to the title screen, then its level select button.
printf '60 screen down 58 1078\n61 screen up 58 1078\n' >"$tmp/home.txt"
printf '60 screen down 58 1078\n61 screen up 58 1078\n150 screen down 180 260\n151 screen up 180 260\n' >"$tmp/select.txt"
"$game" --headless --data-dir "$tmp/c" --input "$tmp/home.txt" --frames 140 --screenshot "$out/title.png" >/dev/null 2>&1
"$game" --headless --data-dir "$tmp/d" --input "$tmp/select.txt" --frames 240 --screenshot "$out/level-select.png" >/dev/null 2>&1
# Home, then the title screen's settings button (top right).
printf '60 screen down 58 1078\n61 screen up 58 1078\n150 screen down 582 1078\n151 screen up 582 1078\n' >"$tmp/settings.txt"
"$game" --headless --data-dir "$tmp/e" --input "$tmp/settings.txt" --frames 240 --screenshot "$out/settings.png" >/dev/null 2>&1
echo "wrote $out/in-level.png, win-panel.png, title.png, level-select.png and settings.png"
