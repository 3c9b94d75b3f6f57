#!/bin/sh
# Builds the program and starts it from a demo program folder (default ./demo,
# or the folder given as argument). With --restaurant the demo runs as the
# touch front end of a bar: the working database's program_type is set, the
# demo pictures go into "interface" and the fiscal folder "fiscal" is made;
# without it the shop's checkout runs. The first run lays the folder out:
# the program, a fresh working database "ShopTmp.mdb", the demo back office
# "db_gate.mdb" with the marker "db_gate.ini" (so the first start connects it)
# and the exchange folder "grr", with the emulated fiscal printer on and the
# slips on where the machine has a default printer. Later runs keep what the shop has done and
# refresh only the program.
set -e
cd "$(dirname "$0")/.."
demo=demo
restaurant=
for arg in "$@"; do
    case "$arg" in
        --restaurant) restaurant=1 ;;
        *) demo=$arg ;;
    esac
done

./scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target brovenal shipped_db demo_db demo_interface

mkdir -p "$demo"
# A copy, not a link: the program folder is the folder of the program file.
cp build/bin/brovenal "$demo/.brovenal.new"
mv -f "$demo/.brovenal.new" "$demo/brovenal"

if [ ! -e "$demo/db_gate.mdb" ]; then
    cp build/schema/db_gate.mdb "$demo/db_gate.mdb"
    chmod u+w "$demo/db_gate.mdb"
fi
fresh=
if [ ! -e "$demo/ShopTmp.mdb" ]; then
    cp build/schema/ShopTmp.mdb "$demo/ShopTmp.mdb"
    chmod u+w "$demo/ShopTmp.mdb"
    # A fresh working database names "db_gate.mdb" without a folder: the
    # marker points it at the back office beside the program.
    : > "$demo/db_gate.ini"
    fresh=1
fi
mkdir -p "$demo/grr"
here=$(cd "$demo" && pwd)
# An unset exchange folder gets the demo's own; a folder set earlier stays.
sqlite3 "$demo/ShopTmp.mdb" "update settings set
    path_to_output=case when coalesce(path_to_output,'')='' then '$here/grr' else path_to_output end"
if [ -n "$fresh" ]; then
    # The fresh demo prints fiscal checks on the emulated printer (its tape is
    # "fiscal_tape.txt" here) and slips only where there is a default printer.
    slips=0
    if command -v lpstat >/dev/null 2>&1 && lpstat -d 2>/dev/null | grep -q ': '; then slips=1; fi
    sqlite3 "$demo/ShopTmp.mdb" "update settings set fp_enable=1, print_slips=$slips"
fi

if [ -n "$restaurant" ]; then
    # The pictures of the tiles, the path and the line editor.
    mkdir -p "$demo/interface"
    cp -R -n build/schema/interface/. "$demo/interface/"
    mkdir -p "$demo/fiscal"
    # An unset fiscal folder gets the demo's own; a folder set earlier stays.
    sqlite3 "$demo/ShopTmp.mdb" "update settings set program_type=1,
        path_to_fiscal_printer=case when coalesce(path_to_fiscal_printer,'')='' then '$here/fiscal'
                                    else path_to_fiscal_printer end"
else
    sqlite3 "$demo/ShopTmp.mdb" "update settings set program_type=0"
fi

cd "$demo"
exec ./brovenal
