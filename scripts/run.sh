#!/usr/bin/env bash
# Builds the runtime and runs the main job. Usage: bash scripts/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
bash "$here/scripts/deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/ostrivans-ccache}
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOST_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
if [ -x "$build/app/ostrun32" ]; then
  exec "$build/app/ostrun32" "$@"
fi
echo "Built: the runtime program does not start applications yet; the libraries are in $build."
