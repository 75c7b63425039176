#!/usr/bin/env bash
# Runs every benchmark binary and then the timed headless figures.
set -uo pipefail
build=${1:-build}
status=0
for b in "$build"/bench/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" --benchmark_counters_tabular=true || status=1
done
for s in tools/figures/*.sh; do
  [ -f "$s" ] || continue
  echo "== $(basename "$s")"
  bash "$s" "$build" || status=1
done
# The readers of outside input, fuzzed for longer than the CI's smoke run.
bash tools/fuzz.sh "${FUZZ_SECONDS:-300}" || status=1
exit $status
