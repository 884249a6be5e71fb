#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test. Usage: bash scripts/test.sh [build-dir]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-test}
bash "$here/scripts/deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/ostrivans-ccache}
# Hits across clones in other folders: paths are hashed relative to the tree.
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=true
jobs=$(nproc)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOST_SANITIZE=ON -DOST_BENCH=ON
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A PostgreSQL server on loopback for the ODBC engine's tests (skipped without it).
pg_env=$(bash "$here/scripts/pg_test_server.sh" start) || pg_env=""
eval "$pg_env"
trap 'bash "$here/scripts/pg_test_server.sh" stop "${OST_PG_DATA:-}"' EXIT
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
if [ -x "$here/scripts/fuzz.sh" ]; then
  bash "$here/scripts/fuzz.sh" "$build-fuzz"
fi
