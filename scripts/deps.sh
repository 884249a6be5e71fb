#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Runs once per machine: a stamp file records the package list installed.
set -euo pipefail
packages=(cmake ninja-build g++ clang ccache pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev libpng-dev libjpeg-dev libxml2-dev libhpdf-dev
          poppler-utils qpdf ghostscript fonts-dejavu-core
          unixodbc unixodbc-dev odbcinst libsqliteodbc postgresql odbc-postgresql
          libsqlite3-dev libclang-rt-14-dev valgrind)
stamp=/var/tmp/ostrivans-deps.stamp
want="${packages[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
echo "$want" > "$stamp"
