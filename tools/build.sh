#!/usr/bin/env bash
# Sets up, configures and builds, one short line a stage. The full log is
# BUILD/build.log; a failing stage prints its path (and, on CI, the log).
# usage: tools/build.sh BUILD JOBS [CMAKE_OPTION...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
jobs=${2:-2}
shift $(($# < 2 ? $# : 2))
mkdir -p "$build"
log="$build/build.log"
: >"$log"

failed() {
  echo "==> $1 failed; the full log: $log" >&2
  if [ "${CI:-}" = true ]; then
    cat "$log" >&2
  else
    grep -E -m 20 "error|Error" "$log" >&2 || tail -n 20 "$log" >&2
  fi
  exit 1
}

# Make's "[ 42%]" lines as one line that counts up, where someone watches.
progress() {
  local line pct last=""
  while IFS= read -r line; do
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      pct=${BASH_REMATCH[1]}
      [ "$pct" != "$last" ] && printf '\r    %s%%' "$pct" && last=$pct
    fi
  done
  printf '\r\033[K'
}

echo "==> Setting up: checking the Debian packages"
bash tools/setup.sh "$log" || failed "Setting up"
echo "==> Configuring $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >>"$log" 2>&1 || failed "Configuring"
echo "==> Building with $jobs jobs (full log: $log)"
if [ -t 1 ]; then
  set +e
  cmake --build "$build" -j "$jobs" 2>&1 | tee -a "$log" | progress
  rc=${PIPESTATUS[0]}
  set -e
else
  rc=0
  cmake --build "$build" -j "$jobs" >>"$log" 2>&1 || rc=$?
fi
[ "$rc" -eq 0 ] || failed "Building"
