#!/usr/bin/env bash
# The web API server under load on loopback, once per database: SQLite in a
# temporary file, then PostgreSQL on a throwaway server. 50 clients send
# 20,000 log records (one in 20 sent twice), then 1,000 progress uploads and
# 2,000 rank list queries. Takes the build folder as $1.
set -uo pipefail
build=${1:-build}
exe="$build/bench/server_load"
[ -x "$exe" ] || { echo "server_load: no executable at $exe" >&2; exit 1; }
status=0
dir=$(mktemp -d)
"$exe" "sqlite:$dir/load.db" || status=1
rm -rf "$dir"
# The PostgreSQL run gets a database of its own on the throwaway server.
bash tools/with-postgres.sh sh -c '
  db="${IB_TEST_POSTGRES%/*}/ib_load"
  psql -q "$IB_TEST_POSTGRES" -c "CREATE DATABASE ib_load" && "$0" "$db"' "$exe" || status=1
exit $status
