#!/bin/sh
# The demo bar end to end, as a waiter works it: the README's run command with
# --restaurant on a fresh folder under Xvfb, touched with real mouse clicks
# (xdotool) at the tiles' places. It sets the persons on the keypad, opens a
# category, adds three dishes, raises a portion in the line editor and pays
# the order with "ПРОВЕСТИ ФИСКАЛЬНО" and the amount on the keypad; checks
# the exchange files, the shift's documents, the desks, "in_chk.txt" in the
# fiscal folder and the new order; pays a second order fiscally while the
# first "in_chk.txt" is still there (it waits in the queue and follows once
# the fiscal program has taken the first); then goes to the cash desks
# through the login and ends with Escape.
#
# The demo's cafe (trading point 2) is served with the fiscal printer here,
# as the settings window would set it, so that its fiscal orders are handed
# to the fiscal program.
#
# Usage: scripts/e2e-restaurant.sh [--openbox] [run folder]   (default: a new
# folder under /tmp); --openbox runs it under that window manager. Leaves the
# run folder with the demo folder, the program's output and the screenshots
# (shots/*.png). Exit 0 when every check passed.
name=e2e-restaurant
. "$(dirname "$0")/e2e-common.sh"

# The touch window (1024 x 768, borderless) and its windows without a title:
# the keypad (309 x 378) and the order line editor (304 x 124).
desk() { window "Vav'o'Ruvidozaza" 50; }
keypad() { sized 309 378; }
no_keypad() { ! sized 309 378 5 >/dev/null; }
editor() { sized 304 124; }
# A tile at a position of the page in view: five in a row, 145 by 91 pixels
# apart, touched on its picture.
tile() {  # position
    click "$touch" $((97 + $1 % 5 * 145)) $((93 + $1 / 5 * 91))
}
# A key of the keypad: rows 1 to 4, columns 1 to 3, 99 by 78 pixels, under
# the entry; the summary's OK is one key across the bottom.
kp() {  # row column
    k=$(keypad) || { fail "the keypad is open"; return; }
    click "$k" $((55 + ($2 - 1) * 99)) $((97 + ($1 - 1) * 78))
}
kp_digits() {  # digits typed on the keypad
    for d in $(echo "$1" | sed 's/./& /g'); do
        case $d in
            0) kp 4 1 ;;
            *) kp $((3 - (d - 1) / 3)) $(((d - 1) % 3 + 1)) ;;
        esac
    done
}
kp_summary_ok() { k=$(keypad) && click "$k" 154 331; }
fiscal_pay() { click "$touch" 52 730; }  # "ПРОВЕСТИ ФИСКАЛЬНО"
persons() { click "$touch" 669 729; }     # the persons frame
home() { click "$touch" 50 32; }
orders() { sql "select count(distinct nakl_number) from nakl_arh"; }
# The total as the bottom bar shows it, in cents, from the open order's lines.
order_cents() { sql "select cast(round(sum(kol*cena_rozn)*100) as integer) from list"; }

# ---- The start ----
./scripts/run-demo.sh --restaurant "$demo" > "$run/app.log" 2>&1 &
app=$!
pids="$pids $app"
touch=$(window "Vav'o'Ruvidozaza" 1200) || { fail "the touch window opens"; cat "$run/app.log"; finish; exit 1; }
sleep 1
sqlite3 "$demo/ShopTmp.mdb" "update point_access set fiscal_print=1 where point_number=2"
shot touch-window
check "the touch window: 1024 x 768 at the top-left corner" sh -c "xdotool getwindowgeometry $touch | grep -q 'Position: 0,0' && xdotool getwindowgeometry $touch | grep -q 'Geometry: 1024x768'"
check "an empty new order" test "$(sql 'select count(*) from nakl')/$(sql 'select count(*) from list')" = 1/0
order1=$(sql "select nakl_number from nakl")

# ---- Persons, a category, three dishes ----
persons
kp_digits 2
shot persons
k=$(keypad) && click "$k" 204 331   # OK over columns 2 and 3
sleep 0.5
check "the keypad closed with the persons" no_keypad
tile 3   # "Кухня"
tile 0   # "Горячие блюда"
shot hot-dishes
for p in 0 1 2; do tile $p; done
shot three-dishes
check "three dishes in the order, two persons each" test "$(sql "select count(*) || '/' || min(kol) || '/' || max(kol) from list")" = "3/2.0/2.0"

# ---- A portion more in the line editor ----
click "$touch" 860 45   # the order's first line
e=$(editor) || fail "the line editor opens on the order's line"
[ -n "${e:-}" ] && { shot editor; click "$e" 152 90; click "$e" 250 90; }
check "the portion raised to 3" test "$(sql 'select max(kol) from list')" = 3.0
shot portion-raised
total=$(order_cents)

# ---- Too little received: the box closed with Enter keeps the order fiscal ----
fiscal_pay
check "the fiscal pay button marks the order fiscal" test "$(sql 'select fiscal_document from nakl')" = 1
kp_digits 1
kp 4 3
kp_summary_ok
q=$(window "Внимание!" 50) || fail "too little received is refused"
[ -n "${q:-}" ] && { focus "$q"; shot too-little; key Return; }
sleep 1
check "Enter on the box opens no keypad behind it" no_keypad
check "the order stays fiscal and unpaid" test "$(sql 'select fiscal_document from nakl')/$(orders)" = 1/0

# ---- The fiscal payment ----
fiscal_pay
kp_digits 1000
kp 4 3     # OK: the summary
shot summary
kp_summary_ok
sleep 1.5
while q=$(window "^Brovenal" 5); do focus "$q"; shot box; key Return; sleep 0.5; done
shot paid
check "the order is in the shift's documents, as fiscal" test "$(sql "select count(*) || '/' || min(fiscal_document) from nakl_arh")" = "1/1"
check "its sum is the order's ($total cents)" test "$(sql "select cast(round(sum(sum_rozn)*100) as integer) from nakl_arh")" = "$total"
check "the cafe's fiscal desk holds it" test "$(sql "select cast(round(coalesce(rest_kassa_fiscal,0)*100) as integer) from point_access where point_number=2")" = "$total"
check "one exchange file in grr" test "$(ls "$demo/grr" | grep -c '\.grr$')" = 1
grr=$(ls "$demo"/grr/*.grr 2>/dev/null | head -n 1)
check "the exchange file holds the three dishes" test "$(iconv -f WINDOWS-1251 -t UTF-8 "$grr" | grep -c '^"",0,')" = 3
check "no temporary file left in grr" sh -c "! ls '$demo/grr' | grep -q '\.tmp$'"
receipt_lines() { iconv -f WINDOWS-1251 -t UTF-8 "$demo/fiscal/in_chk.txt" | tail -n +2 | wc -l; }
check "in_chk.txt in the fiscal folder, a line per dish" test "$(receipt_lines)" = 3
check "a new, empty order" test "$(sql 'select count(*) from list')/$(sql "select nakl_number > $order1 from nakl")" = 0/1
first_receipt=$(md5sum < "$demo/fiscal/in_chk.txt")

# ---- A second fiscal order while the first in_chk.txt is still there ----
home
tile 3
tile 3   # "Салаты"
tile 0
shot second-order
fiscal_pay
kp_digits 500
kp 4 3
kp_summary_ok
sleep 1.5
while q=$(window "^Brovenal" 5); do focus "$q"; shot box; key Return; sleep 0.5; done
check "the second order booked" test "$(orders)" = 2
check "the first in_chk.txt stays as it was" test "$(md5sum < "$demo/fiscal/in_chk.txt")" = "$first_receipt"
check "the second receipt waits in the queue" sh -c "ls '$demo' | grep -q '^in_chk_.*\.txt$'"
# The fiscal program takes the first; within the 3 seconds of the timer the second follows.
rm -f "$demo/fiscal/in_chk.txt"
sleep 4
check "the queued receipt handed over, the second order's one dish" test "$(receipt_lines)" = 1
check "the queue is empty" sh -c "! ls '$demo' | grep -q '^in_chk_.*\.txt$'"
check "no in_chk.tmp left" test ! -e "$demo/fiscal/in_chk.tmp"

# ---- To the cash desks through the login ----
home
tile 30  # "НАСТРОЙКИ", bottom left of the top level
login=$(window "Аутентификация кассира" 50) || fail "the settings tile asks for the login"
if [ -n "${login:-}" ]; then
    focus "$login"
    login_as "петрова" 2024 login-typed
    desks=$(window "Кассы - движение средств" 50) || { fail "the cash desks open after the login"; shot no-cash-desks; }
    [ -n "${desks:-}" ] && { focus "$desks"; shot cash-desks; key Escape; }
    sleep 0.5
fi
check "back on the touch window" sh -c "! xdotool search --onlyvisible --name 'Кассы - движение средств' >/dev/null 2>&1"

# ---- Escape ends the program ----
focus "$touch"
key Escape
ended
check "Escape ended the program" sh -c "! kill -0 $app 2>/dev/null"

finish
