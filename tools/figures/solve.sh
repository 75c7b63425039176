#!/usr/bin/env bash
# Level-solve figures: simulation speed of `--play C L --solve` in game
# seconds per wall second (goal >= 1000 over each chapter as a whole) and its
# peak resident memory (goal < 150 MB), for every level the configuration
# lists (a story is watched to its end). Game seconds are the scaled time the
# level actually ran (slower while a line is drawn), and the speed is the
# runner's own timing from level entry to the outcome (the log's "simulated"
# line). The whole process, start-up and loading included, is a figure of its
# own beside it. Every chapter is run RUNS times (default 3); each figure is
# printed as the minimum and the median of those runs, the per-level lines
# as medians. Takes the build folder as $1.
set -uo pipefail
build=${1:-build}
runs=${RUNS:-3}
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

# The median of the numbers given.
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The smallest of the numbers given.
minimum() { printf '%s\n' "$@" | sort -n | head -1; }

status=0
for chap in $(echo "$pairs" | cut -d' ' -f1 | sort -un); do
  # Per run: the chapter's game, simulation and whole-process microseconds.
  game=() wall=() proc=()
  for ((r = 0; r < runs; r++)); do game[r]=0 wall[r]=0 proc[r]=0; done
  peak=0
  for l in $(echo "$pairs" | awk -v c="$chap" '$1 == c { print $2 }'); do
    lwall=() lproc=() out="" frames="" game_us=0
    for ((r = 0; r < runs; r++)); do
      dir=$(mktemp -d)
      t0=$(date +%s%N)
      out=$(/usr/bin/time -f '%M' -o "$dir/rss" "$exe" --headless --play "$chap" "$l" --solve --data-dir "$dir" 2>/dev/null | tail -1)
      t1=$(date +%s%N)
      frames=$(echo "$out" | grep -o '"frames":[0-9]*' | grep -o '[0-9]*$')
      rss=$(cat "$dir/rss" 2>/dev/null || echo 0)
      sim=$(grep -o 'play: simulated [0-9]* frames ([0-9.e+-]* game s) in [0-9.e+-]*' "$dir/inkbridge.log" 2>/dev/null)
      rm -rf "$dir"
      [ -n "$frames" ] || break
      sim_ms=$(echo "$sim" | grep -o '[0-9.e+-]*$')
      sim_game=$(echo "$sim" | grep -o '([0-9.e+-]* game' | grep -o '[0-9.e+-]*')
      proc_us=$(((t1 - t0) / 1000))
      wall_us=$(awk -v m="${sim_ms:-0}" 'BEGIN { printf "%d", m * 1000 }')
      [ "$wall_us" -gt 0 ] || wall_us=$proc_us
      game_us=$(awk -v g="${sim_game:-0}" 'BEGIN { printf "%d", g * 1000000 }')
      lwall+=("$wall_us") lproc+=("$proc_us")
      game[r]=$((game[r] + game_us)) wall[r]=$((wall[r] + wall_us)) proc[r]=$((proc[r] + proc_us))
      [ "$rss" -gt "$peak" ] && peak=$rss
    done
    [ -n "$frames" ] || { echo "solve: level $chap-$l printed no result: $out" >&2; status=1; continue; }
    w=$(median "${lwall[@]}") p=$(median "${lproc[@]}")
    printf 'level %s-%s: %s, %d frames (%d.%02d game s) simulated in %d.%d ms: %d game s per wall s (whole process %d ms)\n' \
      "$chap" "$l" "$(echo "$out" | grep -o '"result":"[A-Z]*"')" "$frames" $((game_us / 1000000)) \
      $(((game_us % 1000000) / 10000)) $((w / 1000)) $(((w % 1000) / 100)) $((game_us / (w > 0 ? w : 1))) $((p / 1000))
  done
  sim=() whole=()
  for ((r = 0; r < runs; r++)); do
    sim+=($((game[r] / (wall[r] > 0 ? wall[r] : 1))))
    whole+=($((game[r] / (proc[r] > 0 ? proc[r] : 1))))
  done
  printf 'solve: chapter %d: %d game seconds per wall second, median (min %d) of %d runs (goal >= 1000); start-up included: %d game seconds per process second, median (min %d); peak RSS %d MB (goal < 150 MB)\n' \
    "$chap" "$(median "${sim[@]}")" "$(minimum "${sim[@]}")" "$runs" "$(median "${whole[@]}")" "$(minimum "${whole[@]}")" \
    $((peak / 1024))
done
exit $status
