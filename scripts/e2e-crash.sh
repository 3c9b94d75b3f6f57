#!/bin/sh
# A fiscal sale that survives a crash, end to end: the README's demo under
# Xvfb, a cashier logs in (петрова/2024), scans a good and posts it with F11;
# the program runs under gdb with a breakpoint right after the receipt's
# "EndChk" (sale::MarkPrinted), where gdb kills it (SIGKILL, as a power cut
# would). The program is started again on the same folder: after the login
# it shows the box that the check was finished, and the sale stands booked
# once and printed once. The product carries no crash switch of its own.
#
# Usage: scripts/e2e-crash.sh [run folder]   (default: a new folder under /tmp)
# Leaves the run folder with the demo folder, the program's output and the
# screenshots (shots/*.png). Exit 0 when every check passed. Not part of ctest.
set -u
cd "$(dirname "$0")/.."
run=${1:-$(mktemp -d /tmp/e2e-crash.XXXXXX)}
mkdir -p "$run"
run=$(cd "$run" && pwd)
demo=$run/demo
shots=$run/shots
rm -rf "$demo" "$shots"
mkdir -p "$shots"

./scripts/install-deps.sh
command -v gdb >/dev/null || { echo "gdb is needed"; exit 1; }

fails=0
pass() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; fails=$((fails + 1)); }
check() {  # check "what" command...
    what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT INT TERM

# ---- A display nobody uses ----
disp=90
while [ -e "/tmp/.X11-unix/X$disp" ] || [ -e "/tmp/.X$disp-lock" ]; do disp=$((disp + 1)); done
Xvfb ":$disp" -screen 0 1280x800x24 -nolisten tcp > "$run/xvfb.log" 2>&1 &
pids="$pids $!"
export DISPLAY=":$disp"
i=0
until xdotool getmouselocation >/dev/null 2>&1; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "Xvfb did not start"; exit 1; }
    sleep 0.1
done
# No default printer: no slips.
export CUPS_SERVER="$run/no-cups.sock"

shot() {
    n=$(ls "$shots" | wc -l)
    xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng > "$shots/$(printf %02d "$n")-$1.png" 2>/dev/null
}
window() {  # window title-pattern [tenths of a second]: prints the id
    i=0
    while :; do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        i=$((i + 1)); [ $i -gt ${2:-300} ] && return 1
        sleep 0.1
    done
}
focus() { xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"; sleep 0.3; }
key() { xdotool key --delay 80 "$@"; sleep 0.4; }
typed() { xdotool type --delay 60 "$1"; sleep 0.3; }
scan() { xdotool type --delay 20 "$1"; xdotool key Return; sleep 0.8; }
click() { xdotool mousemove --window "$1" "$2" "$3"; sleep 0.2; xdotool click 1; sleep 0.6; }
sql() { sqlite3 "$demo/ShopTmp.mdb" "$1"; }
receipts() { grep -c '^EndChk' "$demo/fiscal_tape.txt" 2>/dev/null || echo 0; }
# A Cyrillic name may need a second try while the X key map settles.
login_as() {
    login=$(window "Аутентификация кассира" 1200) || { echo "no login window"; cat "$run/app.log"; exit 1; }
    for attempt in 1 2 3 4 5; do
        focus "$login"
        click "$login" 179 21
        key ctrl+a BackSpace
        xdotool type --delay 150 "$1"; sleep 0.3
        click "$login" 179 46
        key ctrl+a BackSpace
        typed "$2"
        key Return
        sleep 1
        xdotool search --onlyvisible --name "Аутентификация кассира" >/dev/null 2>&1 || return 0
        q=$(xdotool search --onlyvisible --name "^Brovenal" 2>/dev/null | tail -1)
        [ -n "$q" ] && { focus "$q"; key Return; }
    done
}

# ---- The demo folder, laid out by the README's command ----
./scripts/run-demo.sh "$demo" > "$run/app.log" 2>&1 &
first=$!
window "Аутентификация кассира" 1200 >/dev/null || { echo "the demo did not start"; cat "$run/app.log"; exit 1; }
kill "$first"; wait "$first" 2>/dev/null

# ---- The sale, killed between its receipt and its booking ----
(cd "$demo" && exec gdb -q -batch -ex 'set breakpoint pending on' -ex 'break sale::MarkPrinted' -ex run \
    -ex 'echo killed after the receipt\n' -ex kill ./brovenal) >> "$run/app.log" 2>&1 &
gdbpid=$!
pids="$pids $gdbpid"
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
(cd "$demo" && exec ./brovenal) >> "$run/app.log" 2>&1 &
app=$!
pids="$pids $app"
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

echo "$fails failed; screenshots in $shots"
[ "$fails" -eq 0 ]
