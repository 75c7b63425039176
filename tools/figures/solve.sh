#!/usr/bin/env bash
# Level-solve figures: simulation speed of `--play C L --solve` in game
# seconds per wall second (goal >= 1000 over each chapter as a whole) and its
# peak resident memory (goal < 150 MB), for every level the configuration
# lists (a story is watched to its end). Game seconds are the scaled time the
# level actually ran (slower while a line is drawn), and the speed is the
# runner's own timing from level entry to the outcome (the log's "simulated"
# line). The whole process, start-up and loading included, is a figure of its
# own beside it. Takes the build folder as $1.
set -uo pipefail
build=${1:-build}
exe="$build/app/inkbridge"
[ -x "$exe" ] || { echo "solve: no executable at $exe" >&2; exit 1; }
# "chapter level" pairs in play order, from the first configuration.
pairs=$(python3 -c '
import json
for c, ch in enumerate(json.load(open("assets/config/gameconfig_ab0.json"))["capters"]):
    for l in range(len(ch["LevelPath"])):
        print(c, l)
' 2>/dev/null)
[ -n "$pairs" ] || { echo "solve: no levels in assets/config/gameconfig_ab0.json" >&2; exit 1; }
status=0
for chap in $(echo "$pairs" | cut -d' ' -f1 | sort -un); do
  total_game=0 total_wall=0 total_proc=0 peak=0
  for l in $(echo "$pairs" | awk -v c="$chap" '$1 == c { print $2 }'); do
    dir=$(mktemp -d)
    t0=$(date +%s%N)
    out=$(/usr/bin/time -f '%M' -o "$dir/rss" "$exe" --headless --play "$chap" "$l" --solve --data-dir "$dir" 2>/dev/null | tail -1)
    t1=$(date +%s%N)
    frames=$(echo "$out" | grep -o '"frames":[0-9]*' | grep -o '[0-9]*$')
    rss=$(cat "$dir/rss" 2>/dev/null || echo 0)
    sim=$(grep -o 'play: simulated [0-9]* frames ([0-9.e+-]* game s) in [0-9.e+-]*' "$dir/inkbridge.log" 2>/dev/null)
    sim_ms=$(echo "$sim" | grep -o '[0-9.e+-]*$')
    sim_game=$(echo "$sim" | grep -o '([0-9.e+-]* game' | grep -o '[0-9.e+-]*')
    rm -rf "$dir"
    [ -n "$frames" ] || { echo "solve: level $chap-$l printed no result: $out" >&2; status=1; continue; }
    proc_us=$(((t1 - t0) / 1000))
    wall_us=$(awk -v m="${sim_ms:-0}" 'BEGIN { printf "%d", m * 1000 }')
    [ "$wall_us" -gt 0 ] || wall_us=$proc_us
    game_us=$(awk -v g="${sim_game:-0}" 'BEGIN { printf "%d", g * 1000000 }')
    printf 'level %s-%s: %s, %d frames (%d.%02d game s) simulated in %d ms: %d game s per wall s (whole process %d ms), peak RSS %d MB\n' \
      "$chap" "$l" "$(echo "$out" | grep -o '"result":"[A-Z]*"')" "$frames" $((game_us / 1000000)) \
      $(((game_us % 1000000) / 10000)) $((wall_us / 1000)) $((game_us / (wall_us > 0 ? wall_us : 1))) \
      $((proc_us / 1000)) $((rss / 1024))
    total_game=$((total_game + game_us))
    total_wall=$((total_wall + wall_us))
    total_proc=$((total_proc + proc_us))
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  printf 'solve: chapter %d: %d game seconds per wall second (goal >= 1000); start-up included: %d game seconds per process second; peak RSS %d MB (goal < 150 MB)\n' \
    "$chap" $((total_game / (total_wall > 0 ? total_wall : 1))) $((total_game / (total_proc > 0 ? total_proc : 1))) \
    $((peak / 1024))
done
exit $status
