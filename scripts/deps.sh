#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Runs once per machine: a stamp file records the package list installed.
set -euo pipefail
packages=(cmake ninja-build g++ clang lld ccache pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev
          zlib1g-dev libpng-dev libjpeg-dev libxml2-dev libhpdf-dev
          poppler-utils qpdf ghostscript fonts-dejavu-core
          unixodbc unixodbc-dev odbcinst libsqliteodbc postgresql odbc-postgresql
          libsqlite3-dev sqlite3 libclang-rt-14-dev valgrind
          libpixman-1-dev libfreetype-dev libfontconfig-dev fonts-liberation2 libsdl2-dev
          xvfb xdotool imagemagick libx11-dev openbox wmctrl x11-utils
          default-jdk-headless
          libgmime-3.0-dev libcurl4-openssl-dev python3-aiosmtpd
          libgd-dev libgif-dev libwmf-bin lua5.4)
# The presentation-measure tests need a locale whose decimal point is a comma
# (kept apart from the package list so that the stamp stays as it is).
comma_locale() {
  if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
    if [ ! -f /usr/share/i18n/locales/de_DE ]; then
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends locales >/dev/null ||
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends locales >/dev/null; }
    fi
    localedef -i de_DE -f UTF-8 de_DE.UTF-8
  fi
}
stamp=/var/tmp/ostrivans-deps.stamp
want="${packages[*]}"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ] && dpkg -s "${packages[@]}" >/dev/null 2>&1; then
  comma_locale
  exit 0
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${packages[@]}" >/dev/null
echo "$want" > "$stamp"
comma_locale
