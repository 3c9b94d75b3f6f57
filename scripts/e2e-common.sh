# What the end-to-end scripts share; sourced by scripts/e2e-*.sh after they
# set `name` (the run folder's prefix). It reads the arguments
# [--openbox] [run folder], lays out the run folder, starts a print server
# of its own (cupsd on a socket there, one queue whose backend keeps each job
# as a PDF) and an X server on a display that is free (Xvfb picks it), under
# the openbox window manager when asked, and gives the helpers below.
set -u
cd "$(dirname "$0")/.."
repo=$(pwd)
wm=
run=
for arg in "$@"; do
    case "$arg" in
        --openbox) wm=openbox ;;
        *) run=$arg ;;
    esac
done
[ -n "$run" ] || run=$(mktemp -d "/tmp/$name.XXXXXX")
mkdir -p "$run"
run=$(cd "$run" && pwd)
demo=$run/demo
shots=$run/shots
rm -rf "$demo" "$shots"
mkdir -p "$shots" "$run/print"

./scripts/install-deps.sh

fails=0
pass() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; fails=$((fails + 1)); }
check() {  # check "what" command...
    what=$1; shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
finish() {
    echo "run folder: $run"
    echo "$fails check(s) failed"
    [ "$fails" -eq 0 ]
}

pids=""
cleanup() {
    for p in $pids; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
}
trap cleanup EXIT
trap "exit 1" INT TERM

# ---- The print server ----
cups=$run/cups
mkdir -p "$cups/bin/backend" "$cups/spool" "$cups/tmp" "$cups/cache" "$cups/state"
ln -sf /usr/lib/cups/filter "$cups/bin/filter"
ln -sf /usr/lib/cups/daemon "$cups/bin/daemon"
cat > "$cups/bin/backend/pdffile" <<'EOF'
#!/bin/sh
[ $# -eq 0 ] && { echo 'direct pdffile "Unknown" "PDF to a folder"'; exit 0; }
out="${DEVICE_URI#pdffile:}/job-$1.pdf"
if [ $# -ge 6 ]; then cat "$6" > "$out.part"; else cat > "$out.part"; fi && mv "$out.part" "$out"
EOF
chmod 700 "$cups/bin/backend/pdffile"
chmod 755 "$run" "$cups"
chmod 777 "$run/print"
cat > "$cups/cups-files.conf" <<EOF
ServerRoot $cups
ServerBin $cups/bin
RequestRoot $cups/spool
TempDir $cups/tmp
CacheDir $cups/cache
StateDir $cups/state
ErrorLog $cups/error_log
AccessLog $cups/access_log
PageLog $cups/page_log
Printcap $cups/printcap
EOF
cat > "$cups/cupsd.conf" <<EOF
Listen $cups/cups.sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
export CUPS_SERVER="$cups/cups.sock" CUPS_SERVERROOT="$cups" HOME="$cups"
unset LPDEST PRINTER 2>/dev/null || true
/usr/sbin/cupsd -f -c "$cups/cupsd.conf" -s "$cups/cups-files.conf" > "$run/cupsd.log" 2>&1 &
pids="$pids $!"
i=0
until lpstat -r 2>/dev/null | grep -q "scheduler is running"; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "cupsd did not start"; cat "$cups/error_log" 2>/dev/null; exit 1; }
    sleep 0.1
done
lpadmin -p PDF -E -v "pdffile:$run/print" -m everywhere 2>/dev/null || lpadmin -p PDF -E -v "pdffile:$run/print"
lpadmin -d PDF

# ---- The display ----
# Xvfb takes the first display no other X server holds and writes its number
# to the descriptor once it listens, so no other program's display is driven.
: > "$run/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3> "$run/display" > "$run/xvfb.log" 2>&1 &
pids="$pids $!"
i=0
until [ -s "$run/display" ]; do
    i=$((i + 1)); [ $i -gt 100 ] && { echo "Xvfb did not start"; cat "$run/xvfb.log"; exit 1; }
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$run/display")"
if [ -n "$wm" ]; then
    openbox > "$run/openbox.log" 2>&1 &
    pids="$pids $!"
    i=0
    until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; do
        i=$((i + 1)); [ $i -gt 100 ] && { echo "openbox did not start"; cat "$run/openbox.log"; exit 1; }
        sleep 0.1
    done
fi
echo "display $DISPLAY${wm:+ under $wm}"

shot() {  # shot name: the whole screen as shots/NN-name.png
    sleep 0.5  # a window just shown paints first
    out=$shots/$(printf %02d "$(ls "$shots" | wc -l)")-$1.png
    xwd -root -silent | xwdtopnm > "$run/shot.pnm" 2>/dev/null
    # Xvfb's root image can miss what a dialog over another window shows: each
    # of the program's windows is laid over it from its own image, oldest first.
    for w in $(xdotool search --onlyvisible --class brovenal 2>/dev/null); do
        at=$(place "$w")
        xwd -id "$w" -silent 2>/dev/null | xwdtopnm > "$run/window.pnm" 2>/dev/null &&
            pnmpaste -replace "$run/window.pnm" $at "$run/shot.pnm" > "$run/shot2.pnm" 2>/dev/null &&
            mv "$run/shot2.pnm" "$run/shot.pnm"
    done
    pnmtopng "$run/shot.pnm" > "$out" 2>/dev/null
    rm -f "$run/shot.pnm" "$run/shot2.pnm" "$run/window.pnm"
}
# Waits for a window whose title matches; prints its id.
window() {
    i=0
    while :; do
        w=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1)
        [ -n "$w" ] && { echo "$w"; return 0; }
        i=$((i + 1)); [ $i -gt ${2:-300} ] && return 1
        sleep 0.1
    done
}
# Waits for a window of the program of the given size (the touch front
# end's windows have no title); prints its id.
sized() {  # width height [tries]
    i=0
    while :; do
        for w in $(xdotool search --onlyvisible --class brovenal 2>/dev/null); do
            xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: $1x$2\$" && { echo "$w"; return 0; }
        done
        i=$((i + 1)); [ $i -gt ${3:-50} ] && return 1
        sleep 0.1
    done
}
gone() {  # waits until no visible window matches
    i=0
    while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
        i=$((i + 1)); [ $i -gt 100 ] && return 1
        sleep 0.1
    done
}
focus() {
    if [ -n "$wm" ]; then
        # The window manager may still be placing a window just shown.
        a=$(place "$1" 2>/dev/null); i=0
        while sleep 0.2; b=$(place "$1" 2>/dev/null); [ "$a" != "$b" ] && [ $i -lt 20 ]; do a=$b; i=$((i + 1)); done
        xdotool windowactivate --sync "$1" 2>/dev/null
    fi
    xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
    [ -z "$wm" ] || active "$1"
    sleep 0.3
}
# Under a window manager: waits until the window is the active one (keys
# typed before that go elsewhere).
active() {
    i=0
    while [ "$(xdotool getactivewindow 2>/dev/null)" != "$1" ]; do
        i=$((i + 1)); [ $i -gt 30 ] && return 1
        [ $((i % 10)) -eq 0 ] && xdotool windowactivate "$1" 2>/dev/null
        sleep 0.1
    done
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
hidden() { ! viewable "$1"; }
key() { xdotool key --delay 80 "$@"; sleep 0.4; }
typed() { xdotool type --delay 60 "$1"; sleep 0.3; }
click() {  # click window x y (inside the window, from its client area's corner)
    pos=$(place "$1")
    xdotool mousemove $((${pos% *} + $2)) $((${pos#* } + $3)); sleep 0.2; xdotool click 1; sleep 0.6
}
# The window's place on the screen: "x y".
place() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }'
}
# True when the window manager shows the window maximised.
maximised() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q "_NET_WM_STATE_MAXIMIZED_VERT.*_NET_WM_STATE_MAXIMIZED_HORZ\|_NET_WM_STATE_MAXIMIZED_HORZ.*_NET_WM_STATE_MAXIMIZED_VERT"; }
sql() { sqlite3 "$demo/ShopTmp.mdb" "$1"; }
journal() { cat "$demo"/jrn/*.csv 2>/dev/null | iconv -f WINDOWS-1251 -t UTF-8; }

# The journal file written last.
last_journal() { iconv -f WINDOWS-1251 -t UTF-8 "$(ls -t "$demo"/jrn/*.csv | head -n 1)"; }

# Starts the demo and waits for its first window (sets app, and shown: that window).
start_demo() {  # first window's title, [again]: the program alone, on the folder as it stands; [run-demo options]
    title=$1; shift
    # A program left running by a failed check would answer the new start
    # with "Программа уже запущена!" and take the keys meant for the new one.
    if [ -n "${app:-}" ] && kill -0 "$app" 2>/dev/null; then
        echo "(the earlier program still runs: ended before the start)"
        kill "$app"; ended
    fi
    if [ "${1:-}" = again ]; then
        (cd "$demo" && exec ./brovenal) >> "$run/app.log" 2>&1 &
    else
        ./scripts/run-demo.sh "$@" "$demo" >> "$run/app.log" 2>&1 &
    fi
    app=$!
    pids="$pids $app"
    shown=$(window "$title" 1200) || { echo "no window \"$title\""; cat "$run/app.log"; exit 1; }
    focus "$shown"
    sleep 1
}
# The refusal of a mistyped login: a box with the login window's title in
# front of it; prints its id.
refusal() {
    for w in $(xdotool search --onlyvisible --name "^Аутентификация кассира\$" 2>/dev/null); do
        [ "$w" != "$login" ] && { echo "$w"; return 0; }
    done
    return 1
}
# The cashier login (window `login`). A Cyrillic key is typed through a
# keycode remapped for it, and the first such key can come before the
# program has seen the new map: one is typed and wiped first, and a refused
# login is answered and typed again, as a cashier would.
type_login() {  # name password: into the login window's two boxes
    focus "$login"
    click "$login" 179 21
    xdotool type --delay 150 "ж"; sleep 0.3
    key ctrl+a BackSpace
    xdotool type --delay 150 "$1"; sleep 0.3
    click "$login" 179 46
    key ctrl+a BackSpace
    typed "$2"
}
login_as() {  # name password [screenshot]
    for attempt in 1 2 3 4 5; do
        type_login "$1" "$2"
        if [ $attempt -eq 1 ] && [ -n "${3:-}" ]; then shot "$3"; elif [ $attempt -gt 1 ]; then shot "login-again-$attempt"; fi
        key Return
        # Accepted: the login window goes; refused: the box comes.
        i=0; r=
        while viewable "$login"; do
            r=$(refusal) && break
            i=$((i + 1)); [ $i -gt 50 ] && return 0
            sleep 0.1
        done
        [ -n "$r" ] || return 0
        echo "(login as $1 refused, attempt $attempt: typed again)"
        focus "$r"; key Return
        gone_id "$r"
        # The focus is back in the login window, on the password.
        [ -z "$wm" ] || active "$login" || fail "the login window is active again after the refusal"
    done
}
window_of() {  # waits for what the function prints: window_of function [tries]
    i=0
    until w=$("$1"); do i=$((i + 1)); [ $i -gt ${2:-50} ] && return 1; sleep 0.1; done
    echo "$w"
}
gone_id() {  # waits until the window is no longer viewable
    i=0
    while viewable "$1"; do i=$((i + 1)); [ $i -gt 50 ] && return 1; sleep 0.1; done
}
ended() {  # waits up to 5 s for the program to end
    i=0
    while kill -0 "$app" 2>/dev/null; do i=$((i + 1)); [ $i -gt 50 ] && return 1; sleep 0.1; done
}
