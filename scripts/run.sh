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
# Arguments, when given, replace the start screen; "-gui" runs the sample in
# windows: in a window of the display when there is one, else headless. A
# headless run is watched through pictures: screen.png in the folder below
# always shows the desktop as it is now (an image viewer that reloads the
# file shows the run live), and each kill -USR1 of the program adds a
# numbered shot-NNNN.png. The lines typed in this terminal are the script of
# the user's input ("type \"12\"", "key Tab", "click 120 40", "snap name",
# "close ostframe", "answer_box IDYES"; see the window layer's notes).
export WINSYS_SHOTS=${WINSYS_SHOTS:-$work/shots}
mkdir -p "$WINSYS_SHOTS"
for argument in "$@"; do
    if [ "$argument" = "-gui" ] && { [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || [ "${WINSYS_DISPLAY:-}" = none ]; }; then
        echo "No display: the run is headless; its picture is $WINSYS_SHOTS/screen.png, and the lines typed here are its input."
    fi
done
exec "$build/app/ostrun32" "${@:-stock}" -ini "$build/examples/sample.ini"
