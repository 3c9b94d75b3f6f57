#!/bin/sh
# Installs the Debian packages that the build, the tests and the demo need.
# Safe to run again: it does nothing (and says nothing) when all is there.
set -e
PKGS="cmake ninja-build g++ pkg-config qt6-base-dev libqt6sql6-sqlite libsqlite3-dev \
libzint-dev libgtest-dev libgmock-dev libbenchmark-dev libx11-dev gdb xvfb xauth xdotool x11-apps openbox netpbm poppler-utils sqlite3 \
fonts-dejavu-core fonts-dejavu-extra fonts-liberation2 \
cups-daemon cups-client cups-filters \
libqt6sql6-odbc unixodbc unixodbc-dev tdsodbc odbc-postgresql postgresql"
missing=""
for p in $PKGS; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
