#!/usr/bin/env bash
# Writes an ODBC configuration of its own for a PostgreSQL server: the
# driver's entry in odbcinst.ini and one data source in odbc.ini, both in the
# folder given, so that the machine's files under /etc stay as they are.
#
#   bash scripts/pg_odbc_source.sh FOLDER [DATA_SOURCE]
#   export ODBCSYSINI=FOLDER ODBCINI=FOLDER/odbc.ini
#
# The server is the one OST_PG_HOST, OST_PG_PORT, OST_PG_DB and OST_PG_USER
# name (scripts/pg_test_server.sh start prints them). The data source is
# named DATA_SOURCE, "stockdb" when not given.
set -euo pipefail
folder=${1:?usage: $0 FOLDER [DATA_SOURCE]}
source_name=${2:-stockdb}

driver=""
for candidate in /usr/lib/x86_64-linux-gnu/odbc/psqlodbca.so /usr/lib/aarch64-linux-gnu/odbc/psqlodbca.so \
                 /usr/lib/odbc/psqlodbca.so /usr/lib64/psqlodbca.so /usr/local/lib/psqlodbca.so; do
    if [ -f "$candidate" ]; then driver=$candidate; break; fi
done
if [ -z "$driver" ]; then
    echo "pg_odbc_source: the PostgreSQL ODBC driver is not installed (Debian: odbc-postgresql)" >&2
    exit 1
fi

mkdir -p "$folder"
cat >"$folder/odbcinst.ini" <<EOF
[PostgreSQL]
Description=PostgreSQL ODBC driver
Driver=$driver
EOF
cat >"$folder/odbc.ini" <<EOF
[$source_name]
Driver=PostgreSQL
Servername=${OST_PG_HOST:-127.0.0.1}
Port=${OST_PG_PORT:-5432}
Database=${OST_PG_DB:-ost}
Username=${OST_PG_USER:-ost}
EOF
