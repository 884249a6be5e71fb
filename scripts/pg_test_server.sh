#!/usr/bin/env bash
# A throw-away PostgreSQL server on loopback for the ODBC engine's tests.
#
#   eval "$(bash scripts/pg_test_server.sh start)"   # prints the variables to export
#   bash scripts/pg_test_server.sh stop "$OST_PG_DATA"
#
# start makes a cluster in a new temporary directory (trust authentication,
# listening on 127.0.0.1 only, on the first free port from 54330), runs it as
# an unprivileged user (the postgres account when run as root) and prints
# OST_PG_PORT, OST_PG_HOST, OST_PG_USER, OST_PG_DB and OST_PG_DATA as shell
# assignments. Without PostgreSQL it prints nothing and exits 0, so the tests
# that need it are skipped. stop shuts the server down and removes the
# directory.
set -euo pipefail

pg_bin() {
    local dir
    for dir in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
        if [ -x "$dir/initdb" ] && [ -x "$dir/pg_ctl" ]; then
            echo "$dir"
            return 0
        fi
    done
    command -v initdb >/dev/null 2>&1 && dirname "$(command -v initdb)"
}

# Runs a command as the server's user.
as_server_user() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

free_port() {
    local port
    for port in $(seq 54330 54399); do
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

start() {
    local bin data port user=ost db=ost
    bin=$(pg_bin) || true
    if [ -z "$bin" ]; then
        echo "pg_test_server: PostgreSQL is not installed; its tests will be skipped" >&2
        return 0
    fi
    if [ "$(id -u)" = 0 ] && ! id postgres >/dev/null 2>&1; then
        echo "pg_test_server: no postgres account to run the server as; its tests will be skipped" >&2
        return 0
    fi
    data=$(mktemp -d /tmp/ost-pg.XXXXXX)
    chmod 755 "$data"
    [ "$(id -u)" = 0 ] && chown postgres "$data"
    port=$(free_port)
    # A start that fails (or is interrupted) leaves no server and no folder.
    if ! as_server_user "$bin/initdb" -D "$data/db" -U "$user" -A trust -E UTF8 >"$data/initdb.log" 2>&1 ||
        ! as_server_user "$bin/pg_ctl" -D "$data/db" -l "$data/server.log" -w -t 60 \
            -o "-p $port -c listen_addresses=127.0.0.1 -k $data -c fsync=off" start >/dev/null ||
        ! as_server_user "$bin/createdb" -h 127.0.0.1 -p "$port" -U "$user" "$db"; then
        echo "pg_test_server: the server could not be started" >&2 || true
        stop "$data"
        rm -rf "$data"
        return 1
    fi
    echo "export OST_PG_PORT=$port OST_PG_HOST=127.0.0.1 OST_PG_USER=$user OST_PG_DB=$db OST_PG_DATA=$data"
}

stop() {
    local data=${1:-} bin
    [ -n "$data" ] && [ -d "$data/db" ] || return 0
    bin=$(pg_bin) || true
    [ -n "$bin" ] && as_server_user "$bin/pg_ctl" -D "$data/db" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$data"
}

case "${1:-}" in
    start) start ;;
    stop) stop "${2:-}" ;;
    *) echo "usage: $0 start | stop <data directory>" >&2; exit 2 ;;
esac
