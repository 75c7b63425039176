#!/usr/bin/env bash
# Start-up figure: time from process start to the first rendered frame of a
# headless run on a fresh data folder (goal: under 300 ms), the clock read
# by the shell before the process starts. Takes the build folder as $1;
# prints the median and the minimum of RUNS runs (default 3).
set -uo pipefail
build=${1:-build}
exe="$build/app/inkbridge"
runs=${RUNS:-3}
if [ ! -x "$exe" ]; then
  echo "startup: no executable at $exe" >&2
  exit 1
fi
times=()
for ((i = 0; i < runs; i++)); do
  dir=$(mktemp -d)
  t0=$(date +%s%N)
  if ! "$exe" --headless --frames 1 --data-dir "$dir" >/dev/null 2>"$dir/stderr.txt"; then
    echo "startup: the run failed:" >&2
    cat "$dir/stderr.txt" >&2
    rm -rf "$dir"
    exit 1
  fi
  t1=$(grep -o 'first frame rendered at [0-9]*' "$dir/inkbridge.log" | head -1 | grep -o '[0-9]*$')
  rm -rf "$dir"
  if [ -z "$t1" ]; then
    echo "startup: the run logged no first frame" >&2
    exit 1
  fi
  times+=($(((t1 - t0) / 1000)))  # microseconds
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
median=${sorted[$((runs / 2))]}
best=${sorted[0]}
printf 'startup to first rendered frame (headless, fresh data folder): median %d.%d ms (min %d.%d) of %d runs (goal < 300 ms)\n' \
  $((median / 1000)) $(((median % 1000) / 100)) $((best / 1000)) $(((best % 1000) / 100)) "$runs"
