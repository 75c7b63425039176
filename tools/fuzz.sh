#!/usr/bin/env bash
# Fuzzes the readers of outside input with libFuzzer: tools/fuzz.sh [SECONDS]
# runs every target in fuzz/ for SECONDS (default 60) each, from a corpus
# seeded with assets/, and fails on any crash, leak, hang or sanitizer report.
# Needs clang; the tree is built instrumented in its own folder (FUZZ_BUILD,
# default build-fuzz). Findings land in FUZZ_BUILD/fuzz-artifacts/.
set -uo pipefail
cd "$(dirname "$0")/.."
secs=${1:-60}
build=${FUZZ_BUILD:-build-fuzz}
jobs=${JOBS:-4}
# clang 16 or newer: older ones reject parts of the C++20 the game uses.
cxx=""
for c in clang++-19 clang++-18 clang++-17 clang++-16 clang++; do
  command -v "$c" >/dev/null 2>&1 || continue
  major=$("$c" -dumpversion | cut -d. -f1)
  if [ "$major" -ge 16 ]; then
    cxx=$c
    break
  fi
done
if [ -z "$cxx" ]; then
  echo "fuzz: no clang++ 16 or newer; the fuzz targets are skipped (tools/setup.sh installs clang-16)"
  exit 0
fi
cc=${cxx/clang++/clang}

san="-fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The instrumented libraries leave the sanitizer and coverage hooks to the
# fuzz executable that loads them: undefined symbols are allowed there.
cmake -S . -B "$build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DIB_FUZZ=ON -DIB_TESTS=OFF -DIB_BENCH=OFF \
  -DCMAKE_C_FLAGS="$san -fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="$san -fsanitize=fuzzer-no-link" \
  -DCMAKE_SHARED_LINKER_FLAGS="$san" -DCMAKE_EXE_LINKER_FLAGS="$san" \
  -DCMAKE_SHARED_LINKER_FLAGS_RELWITHDEBINFO="-Wl,-z,undefs" >/dev/null || exit 1
cmake --build "$build" -j "$jobs" --target fuzz || exit 1

# Seeds: the files of assets/ that each reader takes, input scripts made from
# the hint records (each record's strokes drawn one point a frame).
corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
mkdir -p "$artifacts"
seed() {  # seed TARGET FILE...
  mkdir -p "$corpus/$1"
  local t=$1
  shift
  for f in "$@"; do cp -n "$f" "$corpus/$t/$(echo "$f" | tr / _)"; done
}
seed prefab $(find assets -name '*.prefab')
seed config assets/config/*.json
seed hint_record assets/Prompt/*.txt
seed settings assets/pack.json assets/config/*.json
mkdir -p "$corpus/input_script"
for f in assets/Prompt/*.txt; do
  awk 'BEGIN { RS = "@"; frame = 1 }
       NF { n = split($0, p, "#"); first = 1
            for (i = 2; i <= n; i++) { if (split(p[i], xy, ",") != 2) continue
              printf "%d %s %s %s\n", frame++, first ? "down" : "move", xy[1], xy[2]; first = 0; last = xy[1] " " xy[2] }
            if (!first) printf "%d up %s\n", frame++, last; frame += 10 }' "$f" >"$corpus/input_script/$(basename "$f" .txt).script"
done

# The server's seeds: a selector byte for the path (the order of the target's
# list), then a raw query as the game sends it.
mkdir -p "$corpus/server"
head="device_id=0123abcd&ver=0.1.0&log_id=7&client_ab=0&timezonehours=%2B5&timezoneminutes=%2B30"
printf '\x00%s' "$head&log_type=stage&level=3&line_count=2&sum_length=4.5&first_time=1.25&const_time=9.5&is_win=True&log=WIN&create_time=2026-12-24%2010:11:12&star_count=3&item_state=1/1&fps=59&click_hint=False&hint_create=False" >"$corpus/server/stage"
printf '\x00%s' "$head&log_type=operate&type=1" >"$corpus/server/operate"
printf '\x01%s' "operate_type=SetUserInfo&device_id=d1&nickname=Ann&head_id=0" >"$corpus/server/user"
printf '\x01%s' "operate_type=SetRankInfo&device_id=d1&max_level=3&score=120" >"$corpus/server/rank"
printf '\x01%s' "operate_type=GetRankInfo&device_id=d1" >"$corpus/server/list"
printf '\x02%s' "device_id=d1&nickname=Ann&head_id=1" >"$corpus/server/nickname"
printf '\x05%s' "device_id=d1" >"$corpus/server/ab"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for t in prefab input_script config hint_record settings server; do
  echo "== fuzz_$t for ${secs}s"
  if ! "$build/fuzz/fuzz_$t" "$corpus/$t" -max_total_time="$secs" -timeout=25 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$artifacts/$t-" 2>"$build/fuzz-$t.log"; then
    status=1
    echo "fuzz_$t found a fault; the last lines of $build/fuzz-$t.log:"
    tail -n 60 "$build/fuzz-$t.log"
  else
    grep -E "^stat::(number_of_executed_units|peak_rss_mb)|^#[0-9]+.*DONE" "$build/fuzz-$t.log" | tr '\n' ' '
    echo
  fi
done
exit $status
