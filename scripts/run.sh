#!/usr/bin/env bash
# Builds the runtime and runs the main job. Usage: bash scripts/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$here/build
bash "$here/scripts/deps.sh"
export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/ostrivans-ccache}
# Hits across clones in other folders: paths are hashed relative to the tree.
export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=true
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOST_TESTS=OFF
cmake --build "$build" -j "$(nproc)"
# The sample application (examples/README.md) in this terminal. Its database
# is made on the first run in build/examples/run and kept between runs.
work=$build/examples/run
mkdir -p "$work"
cd "$work"
export SMBASE=$build/base
export SMFLIBS=$build/examples/sample.lib
# The search path finds the sample's module and the system library.
export SMPATH="$build/examples|$build/base"
export SMINITZEL=sample.zel
# Arguments, when given, replace the start screen.
exec "$build/app/ostrun32" "${@:-stock}" -ini "$build/examples/sample.ini"
