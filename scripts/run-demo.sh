#!/bin/sh
# Builds the program and starts it from a demo program folder (default ./demo,
# or the folder given as the one argument). The first run lays the folder out:
# the program, a fresh working database "ShopTmp.mdb", the demo back office
# "db_gate.mdb" with the marker "db_gate.ini" (so the first start connects it)
# and the exchange folder "grr". Later runs keep what the shop has done and
# refresh only the program.
set -e
cd "$(dirname "$0")/.."
demo=${1:-demo}

./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target brovenal shipped_db demo_db

mkdir -p "$demo"
# A copy, not a link: the program folder is the folder of the program file.
cp build/bin/brovenal "$demo/.brovenal.new"
mv -f "$demo/.brovenal.new" "$demo/brovenal"

if [ ! -e "$demo/db_gate.mdb" ]; then
    cp build/schema/db_gate.mdb "$demo/db_gate.mdb"
    chmod u+w "$demo/db_gate.mdb"
fi
if [ ! -e "$demo/ShopTmp.mdb" ]; then
    cp build/schema/ShopTmp.mdb "$demo/ShopTmp.mdb"
    chmod u+w "$demo/ShopTmp.mdb"
    # A fresh working database names "db_gate.mdb" without a folder: the
    # marker points it at the back office beside the program.
    : > "$demo/db_gate.ini"
fi
mkdir -p "$demo/grr"

cd "$demo"
exec ./brovenal
