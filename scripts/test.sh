#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and
# runs every test; builds the tree once more in Release with GCC and in Debug
# with Clang (warnings are errors in all three), and runs the ODBC tests of the
# Release build under valgrind's memcheck, which sees faults in the driver
# manager's and drivers' handles that the sanitizers cannot.
# Usage: bash scripts/test.sh [build-dir]   (the other builds go beside it)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-test}
bash "$here/scripts/deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/ostrivans-ccache}
# Hits across clones in other folders: paths are hashed relative to the tree.
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=true
jobs=$(nproc)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOST_SANITIZE=ON -DOST_BENCH=ON -DOST_WERROR=ON
cmake --build "$build" -j "$jobs"
# The other builds: only built, except the ODBC tests below.
cmake -S "$here" -B "$build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOST_BENCH=ON -DOST_WERROR=ON
cmake --build "$build-release" -j "$jobs"
CC=clang CXX=clang++ cmake -S "$here" -B "$build-clang" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOST_BENCH=ON -DOST_WERROR=ON
cmake --build "$build-clang" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A PostgreSQL server on loopback for the ODBC engine's tests (skipped without it).
pg_env=$(bash "$here/scripts/pg_test_server.sh" start) || pg_env=""
eval "$pg_env"
trap 'bash "$here/scripts/pg_test_server.sh" stop "${OST_PG_DATA:-}"' EXIT
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
# Any memcheck error fails the run; the leaks that the driver manager's
# configuration reader and the PostgreSQL driver keep inside themselves are
# suppressed by scripts/valgrind-odbc.supp.
(cd "$build-release" && valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite --suppressions="$here/scripts/valgrind-odbc.supp" \
  tests/test_odbc --gtest_brief=1)
if [ -x "$here/scripts/fuzz.sh" ]; then
  bash "$here/scripts/fuzz.sh" "$build-fuzz"
fi
