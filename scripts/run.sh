#!/usr/bin/env bash
# Builds the runtime and runs the main job.
# Usage: bash scripts/run.sh [--postgres] [screen] [-gui]
# With --postgres the sample runs on a PostgreSQL server through the ODBC
# engine: a throw-away server (scripts/pg_test_server.sh) with an ODBC data
# source of its own, both gone when the sample ends.
set -euo pipefail
postgres=0
arguments=()
for argument in "$@"; do
    if [ "$argument" = "--postgres" ]; then postgres=1; else arguments+=("$argument"); fi
done
set -- "${arguments[@]}"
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
ini=$build/examples/sample.ini
if [ "$postgres" = 1 ]; then
    # The server and the ODBC configuration live in temporary folders; the
    # sample's tables are made on its first connection to the new server.
    # Both are removed however the run ends: a hang-up or an interrupt while
    # the server starts waits until it is known, and none cuts the clean-up
    # short.
    OST_PG_DATA=""
    odbc_dir=""
    tty_saved=""
    # What is typed while the server starts neither shows nor reaches the
    # sample: the terminal leaves echo off meanwhile, and the keys are dropped.
    tty_quiet() {
        if [ -t 0 ]; then
            tty_saved=$(stty -g)
            stty -echo -icanon
        fi
    }
    tty_restore() {
        if [ -n "$tty_saved" ]; then
            while IFS= read -r -s -t 0.05 -n 1 _; do :; done
            stty "$tty_saved"
            tty_saved=""
        fi
    }
    pg_clean_up() {
        trap '' HUP INT TERM
        tty_restore || true
        if [ -n "$OST_PG_DATA" ]; then bash "$here/scripts/pg_test_server.sh" stop "$OST_PG_DATA" || true; fi
        if [ -n "$odbc_dir" ]; then rm -rf "$odbc_dir"; fi
    }
    trap pg_clean_up EXIT
    trap '' HUP INT TERM
    echo "run.sh: starting a PostgreSQL server for the sample; this takes a few seconds..."
    tty_quiet
    pg_env=$(bash "$here/scripts/pg_test_server.sh" start)
    tty_restore
    if [ -z "$pg_env" ]; then
        echo "run.sh: --postgres needs PostgreSQL (scripts/deps.sh installs it)" >&2
        exit 1
    fi
    eval "$pg_env"
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    odbc_dir=$(mktemp -d /tmp/ost-odbc.XXXXXX)
    bash "$here/scripts/pg_odbc_source.sh" "$odbc_dir" stockdb
    export ODBCSYSINI=$odbc_dir ODBCINI=$odbc_dir/odbc.ini
    work=$build/examples/run-pg
    ini=$build/examples/sample-pg.ini
fi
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
if [ "$postgres" = 1 ]; then
    # Not exec: the server is stopped when the sample ends.
    "$build/app/ostrun32" "${@:-stock}" -ini "$ini"
else
    exec "$build/app/ostrun32" "${@:-stock}" -ini "$ini"
fi
