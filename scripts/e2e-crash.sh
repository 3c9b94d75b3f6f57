#!/bin/sh
# A fiscal sale that survives a crash, end to end: the README's demo under
# Xvfb, a cashier logs in (петрова/2024), scans a good and posts it with F11;
# the program runs under gdb with a breakpoint right after the receipt's
# "EndChk" (sale::MarkPrinted), where gdb kills it (SIGKILL, as a power cut
# would). The program is started again on the same folder: after the login
# it shows the box that the check was finished, and the sale stands booked
# once and printed once. The product carries no crash switch of its own.
#
# Usage: scripts/e2e-crash.sh [--openbox] [run folder]   (default: a new
# folder under /tmp); --openbox runs it under that window manager.
# Leaves the run folder with the demo folder, the program's output and the
# screenshots (shots/*.png). Exit 0 when every check passed. Not part of ctest.
name=e2e-crash
. "$(dirname "$0")/e2e-common.sh"
command -v gdb >/dev/null || { echo "gdb is needed"; exit 1; }

scan() { xdotool type --delay 20 "$1"; xdotool key Return; sleep 0.8; }
receipts() { grep -c '^EndChk' "$demo/fiscal_tape.txt" 2>/dev/null || echo 0; }

# ---- The demo folder, laid out by the README's command ----
start_demo "Аутентификация кассира"
kill "$app"; ended

# ---- The sale, killed between its receipt and its booking ----
(cd "$demo" && exec gdb -q -batch -ex 'set breakpoint pending on' -ex 'break sale::MarkPrinted' -ex run \
    -ex 'echo killed after the receipt\n' -ex kill ./brovenal) >> "$run/app.log" 2>&1 &
gdbpid=$!
pids="$pids $gdbpid"
login=$(window "Аутентификация кассира" 1200) || { echo "no login window"; cat "$run/app.log"; exit 1; }
login_as "петрова" 2024
form=$(window "ЖЕВ Рабочее место кассира" 300) || { fail "the cashier window opens"; shot no-window; exit 1; }
focus "$form"
check=$(sql "select nakl_number from nakl")
scan 4821011000034
shot scanned
key F11
calc=$(window "Калькулятор" 50) || fail "the calculator opens on F11"
focus "$calc"
typed 100
key Return
q=$(window "^Brovenal" 50) && { focus "$q"; shot fiscal-question; key Return; }
i=0
while kill -0 "$gdbpid" 2>/dev/null; do i=$((i + 1)); [ $i -gt 300 ] && break; sleep 0.1; done
check "the program died at the breakpoint" sh -c "! kill -0 $gdbpid 2>/dev/null && grep -q 'killed after the receipt' '$run/app.log'"
check "its receipt is on the tape" test "$(receipts)" = 1
check "the sale is not booked yet" test "$(sql "select count(*) from nakl_arh where nakl_number_master=$check")" = 0
check "the posting's record is left" test -e "$demo/posting_record.txt"

# ---- The start again ----
start_demo "Аутентификация кассира" again
login=$shown
login_as "петрова" 2024
q=$(window "^Brovenal" 100) && focus "$q"
shot finished-box
box=$(xdotool getwindowname "$q" 2>/dev/null)
check "a box after the login ($box)" test -n "$q"
key Return
form=$(window "ЖЕВ Рабочее место кассира" 300) || fail "the cashier window opens again"
shot started-again
check "the check booked once" test "$(sql "select count(*) from nakl_arh where nakl_number_master=$check")" = 1
check "as fiscal" test "$(sql "select fiscal_document from nakl_arh where nakl_number_master=$check")" = 1
check "printed once" test "$(receipts)" = 1
check "its exchange file published" sh -c "ls '$demo/grr' | grep -q '^GIN${check}_.*\.grr$' && ! ls '$demo/grr' | grep -q '\.tmp$'"
check "its journal lines once" test "$(cat "$demo"/jrn/*.csv | iconv -f WINDOWS-1251 -t UTF-8 | grep -c ";$check;Утв. по F11;")" = 1
check "the record is closed" test ! -e "$demo/posting_record.txt"
check "a new check is open" test "$(sql "select nakl_number from nakl")" -gt "$check"
[ -n "$form" ] && { focus "$form"; key ctrl+q; }

finish
