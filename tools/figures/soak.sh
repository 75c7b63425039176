#!/usr/bin/env bash
# The stroke soak under the address and undefined-behaviour sanitizers, in a
# build folder of its own (BUILD-sanitize): 10,000 random strokes over a level
# with restarts. Fails on a crash, a leak, a sanitizer report or a live heap
# that keeps growing after the warm-up; prints peak memory and frame times.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
san=${build}-sanitize
strokes=${SOAK_STROKES:-10000}
cmake -S . -B "$san" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DIB_SANITIZE=ON -DIB_TESTS=OFF >/dev/null || exit 1
cmake --build "$san" -j "${JOBS:-4}" --target soak_strokes || exit 1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$san/bench/soak_strokes" "$strokes"
