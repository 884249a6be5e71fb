#!/usr/bin/env bash
# Builds the tree three times, warnings as errors in each, and tests it:
#  - Debug with GCC, AddressSanitizer and UndefinedBehaviorSanitizer: every
#    test runs (ctest starts each test program once, apart from the suites
#    that must run in a process of their own);
#  - Release with GCC (the libraries, the programs, the tools, the benchmarks
#    and the ODBC tests, whose run under valgrind's memcheck sees faults in the
#    driver manager's and drivers' handles that the sanitizers cannot);
#  - Debug with Clang, the sanitizers and the fuzzer's instrumentation (the
#    libraries, the programs, the tools and the fuzz targets; the test
#    programs and the benchmarks are the GCC builds' to compile), whose fuzz
#    targets then run for a total time of about five minutes (scripts/fuzz.sh).
# The builds share one ccache. The time each phase took is printed as it ends
# and once more at the end.
# Usage: bash scripts/test.sh [build-dir]   (the other builds go beside it)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-test}

# Phases and their times.
phase_name=""
phase_start=0
phase_times=()
run_start=$SECONDS
duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
end_phase() {
  if [ -n "$phase_name" ]; then
    local took=$((SECONDS - phase_start))
    phase_times+=("$(printf '%-28s %s%s' "$phase_name" "$(duration "$took")" "${1:-}")")
    echo "== $phase_name: $(duration "$took")${1:-}"
    phase_name=""
  fi
}
phase() {
  end_phase
  phase_name=$1
  phase_start=$SECONDS
  echo "== $phase_name ($(df -h --output=avail "$here" | tail -1 | tr -d ' ') free on the disk)"
}
pg_data=""
finish() {
  local status=$?
  if [ "$status" -ne 0 ]; then end_phase " (failed)"; else end_phase; fi
  if [ -n "$pg_data" ]; then bash "$here/scripts/pg_test_server.sh" stop "$pg_data" || true; fi
  echo "== phases:"
  printf '   %s\n' "${phase_times[@]}"
  echo "   $(printf '%-28s %s' total "$(duration $((SECONDS - run_start)))")"
  exit "$status"
}
trap finish EXIT

phase "packages"
bash "$here/scripts/deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/ostrivans-ccache}
# Hits across clones in other folders: paths are hashed relative to the tree.
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=true
# A miss is looked up by the source and the headers the compiler lists in its
# dependency file, without running the preprocessor first: on a cold cache
# that run is about a twentieth of every compile's time, for nothing.
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
jobs=$(nproc)

phase "build Debug, GCC, sanitized"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOST_SANITIZE=ON -DOST_BENCH=ON -DOST_WERROR=ON
cmake --build "$build" -j "$jobs"

phase "tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The window layer's end-to-end runs keep their pictures here as artefacts:
# the sample's snapshots in windows, and a failed test's desktop and window
# tree.
export WINSYS_ARTIFACTS=$build/winsys-artifacts
mkdir -p "$WINSYS_ARTIFACTS"
# A PostgreSQL server on loopback for the ODBC engine's tests (skipped without it).
pg_env=$(bash "$here/scripts/pg_test_server.sh" start) || pg_env=""
eval "$pg_env"
pg_data=${OST_PG_DATA:-}
# No one run takes more than a minute alone on two cores (most well under
# it); the timeout gives each five times that, room for a two-core machine
# with other work beside the tests, and stops a run that hangs within it.
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 300)
# The test programs and the object files behind them are most of the disk the
# three builds take together (about 5 of 9 GB, debug information for the
# sanitizers' traces); once the tests have passed nothing after this reads
# them, and a small disk fills up before the fuzz targets are linked. The
# libraries, the programs and the window layer's pictures stay.
find "$build" \( -name '*.o' -o -path "$build/tests/test_*" -type f -perm -u+x \) -delete
echo "   disk after the tests: $(df -h --output=avail "$build" | tail -1 | tr -d ' ') free"

phase "build Release, GCC"
# The test programs other than the ODBC tests are left out: the GCC Debug
# build compiles them.
cmake -S "$here" -B "$build-release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOST_BENCH=ON -DOST_WERROR=ON \
  -DOST_TEST_PROGRAMS=odbc
cmake --build "$build-release" -j "$jobs"

phase "valgrind of the ODBC tests"
# Any memcheck error fails the run; what the driver manager and the drivers
# keep or do inside themselves is suppressed, each with its reason, by
# scripts/valgrind-odbc.supp.
(cd "$build-release/tests" && valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
  --errors-for-leak-kinds=definite --suppressions="$here/scripts/valgrind-odbc.supp" \
  ./test_odbc --gtest_brief=1)

phase "build Debug, Clang, fuzzer"
# The test programs and the benchmarks, more than half of what the tree
# compiles, are left out: the GCC builds compile them, and the fuzz targets
# need only the libraries.
CC=clang CXX=clang++ cmake -S "$here" -B "$build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DOST_FUZZ=ON \
  -DOST_SANITIZE=ON -DOST_TESTS=OFF -DOST_BENCH=OFF -DOST_WERROR=ON
cmake --build "$build-fuzz" -j "$jobs"

phase "fuzzing"
bash "$here/scripts/fuzz.sh" "$build-fuzz"
