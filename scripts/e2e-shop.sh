#!/bin/sh
# The demo shop end to end, as a cashier works it: the README's run command on
# a fresh folder under Xvfb, driven with real keys (xdotool). It logs in as
# петрова/2024, scans three goods (one a weight code), applies a discount
# card, posts with F2 through the calculator, checks what the posting left
# (the exchange file, the shift's documents and desks, the journal, the new
# check), posts a fiscal check with F11 (the emulator's tape), takes the cash
# out of both desks, prints the Z report and quits with Ctrl+Q.
#
# Slips and the Z report go to a print server of the script's own (cupsd on a
# socket in the run's folder, one queue whose backend keeps each job as a PDF).
#
# Usage: scripts/e2e-shop.sh [--openbox] [run folder]   (default: a new folder
# under /tmp); --openbox runs it under that window manager, where the cashier
# window must open maximised. Leaves the run folder with the demo folder, the
# printed PDFs, the program's output and the screenshots (shots/*.png). Exit 0
# when every check passed.
name=e2e-shop
. "$(dirname "$0")/e2e-common.sh"

scan() { xdotool type --delay 20 "$1"; xdotool key Return; sleep 0.8; }
# The top box of the program (a message box has the application's title).
box() { window "^Brovenal" 50; }
# Starts the shop and waits for the login window (sets app, login).
start_shop() { start_demo "Аутентификация кассира" "$@"; login=$shown; [ -n "${1:-}" ] && shot restart; }

# ---- The start ----
start_shop
shot login
# A wrong password first: refused, then the focus is back on the password
# with its text selected, so the right one typed over it logs in.
type_login "петрова" 9999
key Return
if r=$(window_of refusal 50); then
    shot wrong-password
    focus "$r"; key Return
    gone_id "$r"
    [ -z "$wm" ] || check "the login window is active again after the refusal" active "$login"
    typed 2024
    shot login-typed
    key Return
    sleep 1
    check "the right password typed over the selected wrong one logs in" hidden "$login"
else
    fail "a wrong password is refused"
fi
viewable "$login" && login_as "петрова" 2024
form=$(window "ЖЕВ Рабочее место кассира" 100) || { fail "the cashier window opens"; shot no-window; exit 1; }
pass "the cashier window opens after the login"
if [ -n "$wm" ]; then
    sleep 1
    check "the cashier window opens maximised" maximised "$form"
else
    # No window manager maximises it: the script gives it the screen as one would.
    xdotool windowsize "$form" 1280 800 2>/dev/null
fi
focus "$form"
sleep 0.5
shot cashier-window
title=$(xdotool getwindowname "$form")
check "journal: the compaction and the login" sh -c "$(cat <<'EOF'
cat "$0"/jrn/*.csv | iconv -f WINDOWS-1251 -t UTF-8 | grep -q ';Успешно сжата база данных.;База до сжатия сохранена в файл;' &&
cat "$0"/jrn/*.csv | iconv -f WINDOWS-1251 -t UTF-8 | grep -q ';Вход в Brovenal. Аутентификация кассира прошла успешно;петрова;'
EOF
)" "$demo"
first=$(sql "select nakl_number from nakl")

# ---- A check: two goods, a weight code, a discount card ----
scan 4821011000010
scan 4821011000027
scan 2500001005007
shot three-goods
check "three lines in the check" test "$(sql 'select count(*) from list')" = 3
check "the weight code sold 0.5 kg" test "$(sql "select kol from list where tovar_bar_code like '25%'")" = 0.5

key F9
card=$(window "Дисконтная карта" 50) && focus "$card"
typed 2800000000011
shot card
key Return
gone "Дисконтная карта"
focus "$form"
shot card-applied
check "the card's buyer on the check" test "$(sql 'select point2_number from nakl')" = 11

key F2
calc=$(window "Калькулятор" 50) || fail "the calculator opens on F2"
focus "$calc"
typed 500
shot calculator
key Return
q=$(box) && { focus "$q"; shot question; key Return; }
sleep 1.5
# A slip on the PDF queue, where slips are on.
while q=$(window "^Brovenal" 5); do focus "$q"; shot "box"; key Return; sleep 0.5; done
focus "$form"
shot posted
second=$(sql "select nakl_number from nakl")
check "a new check after the posting ($first -> $second)" test "$second" -gt "$first"
# One document of the shift per trading point of the check's goods.
check "the check in the shift's documents" test "$(sql "select count(*) > 0 from nakl_arh where nakl_number_master=$first")" = 1
check "its three lines archived" test "$(sql "select count(*) from list_arh l join nakl_arh n on n.nakl_number=l.nakl_number where n.nakl_number_master=$first")" = 3
check "the documents' sums make the check's" test "$(sql "select round(sum(sum_rozn),2) from nakl_arh where nakl_number_master=$first")" = "$(sql "select round(sum(round(l.kol*l.cena_rozn,2)),2) from list_arh l join nakl_arh n on n.nakl_number=l.nakl_number where n.nakl_number_master=$first")"
check "the non-fiscal desks hold the check's sum" test "$(sql "select round(sum(rest_kassa),2) = (select round(sum(sum_rozn),2) from nakl_arh where nakl_number_master=$first) from point_access")" = 1
check "an exchange file in grr" sh -c "ls '$demo/grr' | grep -q '^GIN$first'"
check "no temporary file left in grr" sh -c "! ls '$demo/grr' | grep -q '\.tmp$'"
check "journal: the posting by F2" sh -c "cat '$demo'/jrn/*.csv | iconv -f WINDOWS-1251 -t UTF-8 | grep -q ';$first;Утв. по F2;'"

# ---- A fiscal check ----
scan 4821011000034
key F11
calc=$(window "Калькулятор" 50) || fail "the calculator opens on F11"
focus "$calc"
typed 100
key Return
q=$(box) && { focus "$q"; shot fiscal-question; key Return; }
sleep 1.5
while q=$(window "^Brovenal" 5); do focus "$q"; shot "box"; key Return; sleep 0.5; done
focus "$form"
shot fiscal-posted
check "the fiscal receipt on the emulator's tape" sh -c "grep -q 'EndChk' '$demo/fiscal_tape.txt' && grep -q 'BegChk' '$demo/fiscal_tape.txt'"
check "the fiscal desk holds the receipt" test "$(sql 'select round(sum(rest_kassa_fiscal),2) > 0 from point_access')" = 1

# ---- The keypad's "/" posts once ----
before=$(sql "select nakl_number from nakl")
scan 4821011000041
key KP_Divide
calc=$(window "Калькулятор" 50) || fail "the calculator opens on the keypad's /"
check "one calculator for one key" test "$(xdotool search --onlyvisible --name "Калькулятор" | wc -l)" = 1
focus "$calc"
typed 100
key Return
q=$(box) && { focus "$q"; key Return; }
sleep 1.5
while q=$(window "^Brovenal" 5); do focus "$q"; shot "box"; key Return; sleep 0.5; done
focus "$form"
check "the keypad's / posted the check once" test "$(sql "select count(distinct nakl_number_master) from nakl_arh where nakl_number_master>=$before")" = 1
check "no / in the check's lines" test "$(sql "select count(*) from list_arh where tovar_bar_code like '%/%'")" = 0

# ---- Cash out of both desks, the Z report ----
key ctrl+k
desks=$(window "Кассы - движение средств" 50) || fail "the cash desks open"
focus "$desks"
shot cash-desks
# Each trading point's row of the grid, then each of its desks that holds money.
for point in 1 2; do
    for desk in fiscal nonfiscal; do
        if [ $desk = fiscal ]; then col=rest_kassa_fiscal; x=283; else col=rest_kassa; x=659; fi
        sum=$(sql "select $col from point_access where point_number=$point")
        [ "$(sql "select coalesce($col,0) > 0 from point_access where point_number=$point")" = 1 ] || continue
        click "$desks" 60 $((10 + point * 30))
        click "$desks" $x 275
        sleep 0.3
        xdotool key ctrl+a; typed "$sum"
        shot "cash-out-$point-$desk"
        key Return
        while q=$(window "^Brovenal" 5); do focus "$q"; shot "box"; key Return; sleep 0.3; done
        focus "$desks"
    done
done
check "both desks emptied" test "$(sql 'select round(sum(rest_kassa)+sum(rest_kassa_fiscal),2) from point_access')" = 0.0
printed=$(ls "$run/print" | wc -l)
click "$desks" 431 329
zx=$(window "Отчеты по кассе" 50) || fail "the X and Z window opens"
focus "$zx"
click "$zx" 244 46
q=$(box) && { focus "$q"; shot z-question; key Return; }
sleep 2
while q=$(window "^Brovenal" 5); do focus "$q"; shot "box"; key Return; sleep 0.3; done
check "the Z report closed the shift" test "$(sql 'select count(*) from nakl_arh')" = 0
sleep 1
check "the Z report printed" test "$(ls "$run/print" | wc -l)" -gt "$printed"
gone "Отчеты по кассе" || { focus "$zx"; key Escape; }
focus "$desks"
key Escape
sleep 0.5
check "journal: the Z report" sh -c "cat '$demo'/jrn/*.csv | iconv -f WINDOWS-1251 -t UTF-8 | grep -q 'Распечатан Z-отчет'"

# ---- Ctrl+Q ----
focus "$form"
key ctrl+q
q=$(box) && { focus "$q"; shot quit-question; key Return; }
ended
check "the program ended on Ctrl+Q" sh -c "! kill -0 $app 2>/dev/null"
check "journal: the closing with code 1" sh -c "cat '$demo'/jrn/*.csv | iconv -f WINDOWS-1251 -t UTF-8 | grep -q 'Код 1 (The Unload statement is invoked from code)'"

# ---- A user with the cash totals only ----
start_shop again
login_as "контролер" 5555
q=$(window "Права на операции" 50) && { focus "$q"; shot rights-refusal; key Return; }
q=$(window "Режим ограниченной функциональности" 50) && { focus "$q"; shot cash-totals-only; key Return; }
desks=$(window "Кассы - движение средств" 50) && { focus "$desks"; shot cash-totals-desks; key Escape; }
q=$(window "Режим ограниченной функциональности" 50) && { focus "$q"; shot cash-totals-close; key Return; }
ended
check "cash totals only: the program ends with the cash desks" sh -c "! kill -0 $app 2>/dev/null"
check "journal: the cash-totals login" sh -c "cat '$demo'/jrn/*.csv | iconv -f WINDOWS-1251 -t UTF-8 | grep -q ';Вход в Brovenal. Пользователь с доступом к итогам по кассе;контролер;'"

# ---- A termination signal, as a task manager sends it ----
# With the posting's last question open: the program ends at once and the
# check is not booked.
start_shop again
login_as "петрова" 2024
form=$(window "ЖЕВ Рабочее место кассира" 100) && focus "$form"
scan 4821011000041
documents=$(sql "select count(*) from nakl_arh")
key F2
calc=$(window "Калькулятор" 50) && { focus "$calc"; typed 100; key Return; }
q=$(box) && shot sigterm-question
kill -TERM "$app"
sleep 1
check "SIGTERM with \"Утвердить чек?\" open ends the program within a second" sh -c "! kill -0 $app 2>/dev/null"
ended
code3_last() { last_journal | tail -n 1 | grep -q 'Код 3 (The Microsoft Windows Task Manager is closing the application)'; }
check "journal: the closing with code 3 is the last line" code3_last
check "nothing booked after it" test "$(sql "select count(*) from nakl_arh")" = "$documents"

# During the start, in the cash-totals mode.
start_shop again
login_as "контролер" 5555
q=$(window "Права на операции" 50) && { focus "$q"; key Return; }
q=$(window "Режим ограниченной функциональности" 50) && { focus "$q"; key Return; }
desks=$(window "Кассы - движение средств" 50)
kill -TERM "$app"
sleep 1
check "SIGTERM in the cash-totals mode ends the program within a second" sh -c "! kill -0 $app 2>/dev/null"
ended
totals_then_code3() {
    last_journal | tail -n 2 | head -n 1 | grep -q ';Вход в Brovenal. Пользователь с доступом к итогам по кассе;контролер;' && code3_last
}
check "journal: code 3 right after the cash-totals login" totals_then_code3

# ---- An unset exchange folder stops the start ----
sql "update settings set path_to_output=''"
start_shop again
login_as "петрова" 2024
q=$(window "Настройки приложения." 50) && { focus "$q"; shot no-exchange-folder; key Tab space; }
ended
check "an unset exchange folder ends the start" sh -c "! kill -0 $app 2>/dev/null"
check "its error report" sh -c "iconv -f WINDOWS-1251 -t UTF-8 '$demo/err_report.txt' | grep -q 'Form1: Form_Load(check path_to_output)'"

finish
