#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a bounded time from its seed
# corpus in tests/fixtures/fuzz/<name>/, with fuzz/<name>.dict when there is
# one. The targets share a budget of time (OST_FUZZ_BUDGET, 300 seconds by
# default), split evenly among them; OST_FUZZ_SECONDS gives each target a time
# of its own instead. OST_FUZZ_TARGETS names the targets to run (all by
# default). The targets run as many at once as there are cores
# (OST_FUZZ_JOBS), each for its whole time. A crash, a hang, a leak or a
# sanitizer report fails the run; the
# input that caused it is kept under <build-dir>/artifacts/. A build directory
# already configured for fuzzing (scripts/test.sh's Clang build) is used as it
# is.
# Usage: bash scripts/fuzz.sh <build-dir>
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: fuzz.sh <build-dir>}
budget=${OST_FUZZ_BUDGET:-300}
only=${OST_FUZZ_TARGETS:-}

# The fuzzer runtime comes with clang's runtime libraries, which a minimal
# clang installation leaves out.
runtime_dir=$(clang --print-runtime-dir 2>/dev/null || true)
if ! ls "$runtime_dir"/libclang_rt.fuzzer*.a >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --no-install-recommends libclang-rt-dev >/dev/null 2>&1 ||
    { apt-get update -qq && apt-get install -y -qq --no-install-recommends libclang-rt-dev >/dev/null; }
fi

export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/ostrivans-ccache}
# No preprocessor run on a miss (see scripts/test.sh).
export CCACHE_DEPEND=${CCACHE_DEPEND:-true}
if ! grep -qx 'OST_FUZZ:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DOST_FUZZ=ON -DOST_TESTS=OFF -DOST_SANITIZE=ON >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/artifacts"
targets=()
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  name=${name#fuzz_}
  if [ -n "$only" ] && [[ " $only " != *" $name "* ]]; then continue; fi
  targets+=("$target")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi
seconds=${OST_FUZZ_SECONDS:-$((budget / ${#targets[@]}))}
[ "$seconds" -ge 1 ] || seconds=1
# Each target runs on one core: as many run at once as there are cores, so
# that each still gets its whole time while the budget passes that many times
# faster. A target's output is kept in its log and shown when it ends.
jobs=${OST_FUZZ_JOBS:-$(nproc)}
[ "$jobs" -ge 1 ] || jobs=1
logs=$build/fuzz-logs
rm -rf "$logs"
mkdir -p "$logs"
fuzz_one() {
  local target=$1 name=$2
  local seeds=$here/tests/fixtures/fuzz/$name
  local corpus=$build/corpus/$name
  mkdir -p "$corpus"
  # Inputs may grow to the size of the largest seed (a library, a database).
  local args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$build/artifacts/$name-")
  if [ -f "$here/fuzz/$name.dict" ]; then
    args+=(-dict="$here/fuzz/$name.dict")
  fi
  local rc=0
  "$target" "${args[@]}" "$corpus" "$seeds" >"$logs/$name.log" 2>&1 || rc=$?
  echo "$rc" >"$logs/$name.status"
}
# Shows the log of each target that has ended and not been shown yet.
shown=()
show_ended() {
  local name
  for name in "${names[@]}"; do
    [ -f "$logs/$name.status" ] || continue
    [[ " ${shown[*]} " == *" $name "* ]] && continue
    shown+=("$name")
    echo "== fuzz target $name (${seconds}s)"
    cat "$logs/$name.log"
  done
  return 0
}
names=()
running=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  name=${name#fuzz_}
  names+=("$name")
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
    show_ended
  fi
  echo "fuzzing $name for ${seconds}s"
  fuzz_one "$target" "$name" &
  running=$((running + 1))
done
wait
show_ended
status=0
failed=()
for name in "${names[@]}"; do
  if [ "$(cat "$logs/$name.status")" != 0 ]; then
    echo "fuzz target $name failed; see $build/artifacts/" >&2
    failed+=("$name")
    status=1
  fi
done
# The log's tail is often all that survives a CI run: name the failed targets
# last and show each failing input, so that it can be replayed.
for name in "${failed[@]}"; do
  echo "FAILED: fuzz target $name"
  for input in "$build/artifacts/$name-"*; do
    [ -f "$input" ] || continue
    echo "input $(basename "$input") ($(stat -c %s "$input") bytes), base64:"
    head -c 4096 "$input" | base64 -w 100
  done
done
exit $status
