#!/usr/bin/env bash
# Drives the real kalnor binary on its own X server under a real window manager (openbox), as a
# person would: typing with xdotool, reading the clipboard with xclip.
#   e2e_test.sh KALNOR_BINARY HELP_PAGE CASE [SESSION_MANAGER_BINARY]
# CASE: calculate | instance | tray | date | emptylock | noruntime | installed | infront |
#       infrontstart | endsignal | traygone | session | scale | inputmethod | traynodock |
#       traytakeover | xdies | emptyenv | descriptors | silentbus | atspi |
#       traylate | statusnotifierlate | toggle | togglestart | summonrefused
# A case whose programs are not installed says why and exits 77 (skipped), as does a case that
# needs the notification area watched in a build that does not watch it (KALNOR_TRAY_AREA, from
# the build: x11 or inert). KALNOR_FAKE_WATCHER names the test's StatusNotifier watcher.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/e2e/xserver.sh
. "$here/xserver.sh"
binary=$1
help=$2
case_name=$3
session_manager=${4:-}
case "$case_name" in
traygone | traynodock | traytakeover | traylate | statusnotifierlate)
    if [ "${KALNOR_TRAY_AREA:-x11}" != x11 ]; then
        echo "SKIP ($case_name): built without X11 (KALNOR_X11=OFF): the notification area is not watched"
        exit 77
    fi
    ;;
esac

# The test's own folder under /tmp whatever TMPDIR says: the installed case runs the program as
# another user, who must reach its folders and the display's cookie.
work=$(mktemp -d -p /tmp kalnor-e2e.XXXXXX)
pids=()
cleanup() {
    # The accessibility bus launcher's own dbus-daemon would outlive it.
    if [ -n "${launcher:-}" ] && own "$launcher"; then pkill -P "$launcher" 2>/dev/null || true; fi
    end_own "${pids[@]}"
    wait 2>/dev/null || true
    # A service the session bus started (dconf) may still write in the runtime folder as it ends.
    for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && break; sleep 0.2; done
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*" >&2
    [ -s "$work/kalnor.log" ] && sed 's/^/kalnor: /' "$work/kalnor.log" | tail -n 20 >&2
    exit 1
}

# A portable copy in a folder of its own, so that its settings file stays in the test's folder,
# and a home, config and runtime folder of its own (the single-instance lock lives there).
mkdir -p "$work/bin" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$binary" "$work/bin/kalnor"
cp "$help" "$work/bin/kalnor.html"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
export ASAN_OPTIONS=detect_leaks=0
# Never the desktop's own session manager or compositor.
unset WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER

start_x_server

# A window manager, as on a desktop: it decides focus and stacking, and honours the in-front state.
# It runs the start-up command once it has taken on the screen and handles events: a window mapped
# earlier may be missed.
openbox --sm-disable --startup "touch $work/openbox.ready" >"$work/openbox.log" 2>&1 &
pids+=($!)

# waits (up to $2 seconds) until the command succeeds
wait_for() {
    local what=$1 seconds=$2
    for _ in $(seq $((seconds * 10))); do
        if eval "$what" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

start_kalnor() {
    "$work/bin/kalnor" >>"$work/kalnor.log" 2>&1 &
    last_pid=$!
    pids+=("$last_pid")
}

visible_window() { # prints the id of the visible window whose title matches $1
    xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1
}

wait_window() {
    wait_for "[ -n \"\$(visible_window '$1')\" ]" "${2:-30}" || fail "no window '$1'"
    visible_window "$1"
}

focus() {
    xdotool mousemove --window "$1" 40 15
    xdotool windowfocus --sync "$1"
}

# The program's notification icon: its viewable window other than the main one.
tray_icon() {
    local w
    for w in $(xdotool search --class kalnor 2>/dev/null); do
        # (no grep -q on a pipe: under pipefail the writer's SIGPIPE would fail the test)
        if [[ "$(xdotool getwindowname "$w" 2>/dev/null)" != *"$caption"* ]] &&
            [[ "$(xwininfo -id "$w" 2>/dev/null)" == *IsViewable* ]]; then
            echo "$w"
            return
        fi
    done
}

# Every window of the program's, with its name and whether it shows, for a failure's message.
windows_of_kalnor() {
    local w
    for w in $(xdotool search --class kalnor 2>/dev/null); do
        printf '%s "%s" %s; ' "$w" "$(xdotool getwindowname "$w" 2>/dev/null)" \
            "$(xwininfo -id "$w" 2>/dev/null | sed -n 's/.*Map State: //p')"
    done
}

# The program's pop-up menu while it shows: its viewable window other than the main one and the
# notification icon (ICON).
menu_window() { # ICON
    local w
    for w in $(xdotool search --onlyvisible --class kalnor 2>/dev/null); do
        if [ "$w" != "$1" ] && [[ "$(xdotool getwindowname "$w" 2>/dev/null)" != *"$caption"* ]]; then
            echo "$w"
            return
        fi
    done
}

wait_for "[ -e '$work/openbox.ready' ]" 30 || fail "openbox did not start: $(cat "$work/openbox.log")"

clipboard_is() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }

# Types an expression, calculates and copies; the clipboard then holds the result if the keys
# reached the expression box.
calculates() { # EXPRESSION RESULT
    xdotool key Escape
    xdotool type --delay 40 "$1"
    xdotool key Return ctrl+c
    wait_for "clipboard_is '$2'" 10 ||
        fail "typed '$1': the clipboard holds '$(xclip -o -selection clipboard 2>&1)', not $2"
}

active_window() { xdotool getactivewindow 2>/dev/null; }
is_above() { [[ "$(xprop -id "$1" _NET_WM_STATE 2>/dev/null)" == *_NET_WM_STATE_ABOVE* ]]; }
# The window manager stacks window A above window B (its list runs from the bottom up).
stacked_above() { # A B
    local list a b i=0 w
    list=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*#//; s/,/ /g')
    for w in $list; do
        i=$((i + 1))
        [ $((w)) = $(($1)) ] && a=$i
        [ $((w)) = $(($2)) ] && b=$i
    done
    [ -n "${a:-}" ] && [ -n "${b:-}" ] && [ "$a" -gt "$b" ]
}

# Whether the window manager stacks window $1 over window $2 (its list runs bottom to top).
stacked_over() { # UPPER LOWER
    local order
    order=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*#//' | tr ',' '\n' |
        while read -r w; do printf '%d\n' "$w"; done | grep -xE "$1|$2" | tr '\n' ' ')
    [ "$order" = "$2 $1 " ]
}

# The options menu from the keyboard: Ctrl+M opens the menu, O the options, then the entry.
toggle_option() { # NUMBER_OF_DOWN_KEYS
    xdotool key ctrl+m
    sleep 0.3
    xdotool key o
    sleep 0.3
    local i
    for ((i = 0; i < $1; i++)); do xdotool key Down; done
    xdotool key Return
    sleep 0.3
}

ini_file() { # mnu21 .. mnu25 as True/False, the way the program writes the file
    printf 'Top       =3000\r\nLeft      =3000\r\nmnu21     =%s\r\nmnu22     =%s\r\nmnu23     =%s\r\nmnu24     =%s\r\nmnu25     =%s\r\n' "$@"
}

start_trayer() {
    trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
    trayer_pid=$!
    pids+=("$trayer_pid")
    wait_for "xdotool search --class trayer" 10 || fail "trayer did not start"
}

caption='かるのる'

# A notification area that takes the selection and never docks an icon.
start_fake_tray() {
    coproc fake_tray { exec "$here/fake_tray.py"; }
    pids+=("$fake_tray_PID")
    local line=
    read -r -t 10 -u "${fake_tray[0]}" line || true
    [ "$line" = owner ] || fail "the fake notification area did not take the selection"
}

# Started hidden where the notification area never docks the icon: the window shows within a
# few seconds, a second start finds it, and a close ends the program rather than hiding it
# where nobody can reach it.
case_traynodock() {
    start_fake_tray
    ini_file True True False False False >"$work/bin/kalnor.ini"
    start_kalnor
    local first=$last_pid
    win=$(wait_window "$caption" 10)
    [ -z "$(tray_icon)" ] || fail "an icon shows outside any notification area"
    start_kalnor
    box=$(wait_window '^kalnor$')
    focus "$box"
    xdotool key Return
    wait_for "! kill -0 $last_pid" 10 || fail "the second copy did not end"
    [ "$(visible_window "$caption")" = "$win" ] || fail "the first copy's window is not shown"
    "$here/wm_delete.py" "$win"
    wait_for "! kill -0 $first" 10 || fail "a close hid the window with no icon to bring it back"
}

# Docked in a real notification area, the window stays hidden; when an area that never docks
# takes the selection over, the window comes back.
case_traytakeover() {
    start_trayer
    ini_file True True False False False >"$work/bin/kalnor.ini"
    start_kalnor
    wait_for '[ -n "$(tray_icon)" ]' 30 || fail "no tray icon"
    sleep 4 # longer than a notification area is given to dock
    [ -z "$(visible_window "$caption")" ] || fail "the window shows although its icon is docked"
    start_fake_tray
    wait_window "$caption" 10 >/dev/null
    kill -0 "$last_pid" || fail "the program ended"
}

# A close from now on hides the window into the notification area, and the program runs on.
closes_into_the_area() { # WINDOW
    "$here/wm_delete.py" "$1"
    wait_for '[ -z "$(visible_window "$caption")" ]' 10 ||
        fail "a close did not hide the window into the notification area"
    kill -0 "$last_pid" || fail "a close ended the program"
}

# Started to hide in the notification area before there is one (at sign-in, before the panel):
# the window shows; once an XEmbed area comes, the icon docks in it, a close hides the window
# there and a click on the icon brings it back.
case_traylate() {
    ini_file True True False False False >"$work/bin/kalnor.ini"
    start_kalnor
    win=$(wait_window "$caption" 15)
    start_trayer
    wait_for '[ -n "$(tray_icon)" ]' 30 || fail "no icon in the notification area that came later"
    closes_into_the_area "$win"
    xdotool mousemove --window "$(tray_icon)" 8 8 click 1
    win=$(wait_window "$caption" 10)
    # トレイアイコンを終了 takes the icon away; a close then hides the window and adds it again.
    focus "$win"
    xdotool key ctrl+m
    sleep 0.3
    xdotool key f
    sleep 0.3
    xdotool key Down Return
    wait_for '[ -z "$(tray_icon)" ]' 10 || fail "トレイアイコンを終了 left the icon"
    closes_into_the_area "$win"
    wait_for '[ -n "$(tray_icon)" ]' 10 || fail "a close into the notification area added no icon"
}

# The same with a StatusNotifier host that comes later on the session bus (a D-Bus panel), its
# watcher first and the host a moment after: the program registers its item with the watcher
# once the host is there, and the host's click on it brings the window back. When the watcher
# goes, the window hidden there shows again; a watcher started again (the panel restarted) is
# given the item again.
case_statusnotifierlate() {
    command -v dbus-daemon >/dev/null || {
        echo "SKIP ($case_name): not installed: dbus-daemon"
        exit 77
    }
    [ -x "${KALNOR_FAKE_WATCHER:-}" ] || fail "no StatusNotifier watcher given (KALNOR_FAKE_WATCHER)"
    dbus-daemon --session --address="unix:path=$work/bus" --nofork --nopidfile \
        >"$work/dbus.log" 2>&1 &
    pids+=($!)
    wait_for "[ -S '$work/bus' ]" 10 || fail "no session bus: $(cat "$work/dbus.log")"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/bus
    ini_file True True False False False >"$work/bin/kalnor.ini"
    start_kalnor
    win=$(wait_window "$caption" 15)
    local line= round
    for round in --host-later again; do
        coproc watcher { exec "$KALNOR_FAKE_WATCHER" "$round"; }
        pids+=("$watcher_PID")
        read -r -t 10 -u "${watcher[0]}" line || true
        [ "$line" = watcher ] || fail "the StatusNotifier watcher did not start: '$line'"
        if [ "$round" = --host-later ]; then
            line=
            read -r -t 1 -u "${watcher[0]}" line || true
            [ -z "$line" ] || fail "an item registered before there was a host: '$line'"
            echo host >&"${watcher[1]}"
        fi
        # (an item given up at once may come first: Qt registers its icon again with a new
        # watcher, and the program makes its icon afresh)
        line=
        while [ "$line" != "item kalnor" ] && read -r -t 15 -u "${watcher[0]}" line; do :; done
        [ "$line" = "item kalnor" ] || fail "no item registered with the watcher ($round): '$line'"
        closes_into_the_area "$win"
        echo activate >&"${watcher[1]}"
        win=$(wait_window "$caption" 10)
        closes_into_the_area "$win"
        kill "$watcher_PID"
        wait "$watcher_PID" 2>/dev/null || true
        win=$(wait_window "$caption" 10)
    done
}

# The X server dies after a move and an option change: the program ends with status 1 within
# 5 s, and the file holds what was changed.
case_xdies() {
    ini_file False False False False False >"$work/bin/kalnor.ini"
    start_kalnor
    win=$(wait_window "$caption")
    focus "$win"
    toggle_option 3 # 擬似NumLockをＯＮ
    xdotool windowmove --sync "$win" 400 300
    wait_for "grep -q 'mnu24     =True' '$work/bin/kalnor.ini' && ! grep -q 'Left      =3000' '$work/bin/kalnor.ini'" 3 ||
        fail "not saved a moment after the change: $(tr -d '\r' <"$work/bin/kalnor.ini" | tr '\n' ' ')"
    kill -9 "${pids[0]}" # Xvfb
    wait_for "! kill -0 $last_pid" 5 || fail "still running 5 s after the X server died"
    status=0
    wait "$last_pid" || status=$?
    [ "$status" = 1 ] || fail "exit status $status after the X server died"
    grep -q 'mnu24     =True' "$work/bin/kalnor.ini" || fail "the option change was lost"
    ! grep -q 'Left      =3000' "$work/bin/kalnor.ini" || fail "the move was lost"
}

# A start killed before it wrote its lock leaves an empty lock file: the next start runs.
case_emptylock() {
    : >"$XDG_RUNTIME_DIR/kalnor.lock"
    start_kalnor
    wait_window "$caption" 15 >/dev/null
    [ -z "$(visible_window '^kalnor$')" ] || fail "the empty lock still locks out"
}

# No runtime folder (a root shell, ssh): the lock goes to a private folder, nothing is said on
# stderr, and a second start still finds the first.
case_noruntime() {
    local run_dir=$XDG_RUNTIME_DIR
    unset XDG_RUNTIME_DIR
    "$work/bin/kalnor" 2>"$work/first.err" &
    pids+=($!)
    wait_window "$caption" >/dev/null
    [ ! -s "$work/first.err" ] || fail "stderr at start: $(cat "$work/first.err")"
    [ -e "$HOME/.cache/kalnor/kalnor.lock" ] || fail "no lock in the private folder"
    [ "$(stat -c %a "$HOME/.cache/kalnor")" = 700 ] || fail "the private folder is not private"
    [ ! -e "$run_dir/kalnor.lock" ] || fail "a lock in the runtime folder"
    start_kalnor
    wait_window '^kalnor$' >/dev/null
}

# Too few file descriptors for the program's run: the start is refused with the notice, before
# a window shows (at 10 to 16 the window came up and the first Enter aborted inside GLib). With a
# low soft limit under a higher hard one the program raises it, and calculates.
case_descriptors() {
    local n status
    for n in 10 16; do
        status=0
        (ulimit -n "$n" && exec timeout 10 "$work/bin/kalnor") 2>"$work/refused.err" || status=$?
        [ "$status" = 1 ] || fail "with $n descriptors: exit status $status, not 1"
        grep -q 'ファイル記述子が足りない' "$work/refused.err" ||
            fail "with $n descriptors: no notice: $(cat "$work/refused.err")"
    done
    [ -z "$(visible_window "$caption")" ] || fail "a window showed"
    (ulimit -Sn 12 && exec "$work/bin/kalnor") >>"$work/kalnor.log" 2>&1 &
    last_pid=$!
    pids+=("$last_pid")
    win=$(wait_window "$caption")
    focus "$win"
    calculates '1+2' 3
    calculates '6*7' 42
    kill -0 "$last_pid" || fail "the program ended"
}

# A session bus that takes the connection and never answers (Qt's accessibility bridge waited
# 267 s on it): asked once, briefly, and left out; the program starts, says so, and calculates.
# SIGTERM while it asks ends the program with the settings written, as it does later.
case_silentbus() {
    python3 -c '
import os, socket, sys
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(sys.argv[1])
s.listen(16)
held = []
while True:
    held.append(s.accept()[0])  # taken, never answered
' "$work/silentbus" &
    pids+=($!)
    wait_for "[ -S '$work/silentbus' ]" 10 || fail "the fake bus did not start"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/silentbus
    start_kalnor
    sleep 0.5
    kill -s TERM "$last_pid"
    wait_for "! kill -0 $last_pid" 10 || fail "still running 10 s after SIGTERM at the start"
    status=0
    wait "$last_pid" || status=$?
    [ "$status" = 0 ] || fail "SIGTERM at the start: exit status $status"
    [ -e "$work/bin/kalnor.ini" ] || fail "SIGTERM at the start: the settings were not written"
    start_kalnor
    win=$(wait_window "$caption" 15)
    grep -q 'セッションバス (D-Bus) が応答しない' "$work/kalnor.log" ||
        fail "no notice of the silent bus: $(cat "$work/kalnor.log")"
    focus "$win"
    calculates '1+2' 3
}

# A screen reader's range calls over AT-SPI, on a session and an accessibility bus of the test's
# own: every text object (the boxes, the date dialog's pickers, the help page) answers any range
# a client gives, to INT_MAX, from INT_MIN, reversed (Qt's own adaptor walked to INT_MAX for
# ever, and a subtraction overflowed), a long expression's whole range is measured at once,
# and the program lives on and calculates.
case_atspi() {
    local f python=/usr/bin/python3
    launcher=
    for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
        [ -x "$f" ] && launcher=$f && break
    done
    if [ -z "$launcher" ] || ! command -v dbus-daemon >/dev/null ||
        ! "$python" -c 'import pyatspi' 2>/dev/null; then
        echo "SKIP (atspi): at-spi2-core, dbus or python3-pyatspi is not installed"
        exit 77
    fi
    dbus-daemon --session --nofork --address="unix:path=$work/session" >"$work/dbus.log" 2>&1 &
    pids+=($!)
    wait_for "[ -S '$work/session' ]" 10 || fail "the session bus did not start"
    export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/session
    unset AT_SPI_BUS_ADDRESS
    "$launcher" --launch-immediately >"$work/bus.log" 2>&1 &
    launcher=$!
    pids+=("$launcher")
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_kalnor
    win=$(wait_window "$caption")
    focus "$win"
    ranges() { timeout 120 "$python" "$here/atspi_ranges.py" "$@" 2>&1 || fail "$*: $?"; }
    ranges long
    xdotool key Escape Tab Tab space
    wait_window '日付計算' >/dev/null
    ranges texts 4
    xdotool key Escape
    sleep 0.5
    xdotool key ctrl+m
    sleep 0.3
    xdotool key h
    wait_window 'ヘルプ' >/dev/null
    ranges texts 3
    kill -0 "$last_pid" || fail "the program ended"
    focus "$win"
    calculates '1+2' 3
}

# An installed copy (beside share/kalnor/kalnor.html), run as root and then as an ordinary
# user: each keeps its settings in its own configuration folder, none beside the executable.
case_installed() {
    local prefix=$work/prefix user_home=$work/nobody p
    mkdir -p "$prefix/bin" "$prefix/share/kalnor" "$user_home"
    cp "$binary" "$prefix/bin/kalnor"
    cp "$help" "$prefix/share/kalnor/kalnor.html"
    chmod 755 "$work"
    chown 65534:65534 "$user_home"
    # The ordinary user reaches the display with a copy of the cookie of its own.
    cp "$XAUTHORITY" "$user_home/.Xauthority"
    chown 65534:65534 "$user_home/.Xauthority"
    for run in root nobody; do
        if [ $run = root ]; then
            "$prefix/bin/kalnor" >>"$work/kalnor.log" 2>&1 &
        else
            env -u XDG_RUNTIME_DIR -u TMPDIR HOME="$user_home" XDG_CONFIG_HOME="$user_home/.config" \
                XAUTHORITY="$user_home/.Xauthority" \
                setpriv --reuid=65534 --regid=65534 --clear-groups \
                "$prefix/bin/kalnor" >>"$work/kalnor.log" 2>&1 &
        fi
        p=$!
        pids+=("$p")
        "$here/wm_delete.py" "$(wait_window "$caption")"
        wait_for "! kill -0 $p" 10 || fail "the copy run as $run did not end on close"
    done
    grep -q 'mnu21     =False' "$XDG_CONFIG_HOME/kalnor/kalnor.ini" || fail "root's settings are not in its folder"
    [ "$(stat -c %u "$user_home/.config/kalnor/kalnor.ini")" = 65534 ] ||
        fail "the ordinary user's settings are not in its folder"
    [ "$(ls -A "$prefix/bin")" = kalnor ] || fail "written beside the executable: $(ls -A "$prefix/bin")"
}

# A Japanese desktop's input method (fcitx5 with mozc) turned on in the expression box: typed keys
# still reach the box and calculate; texts pasted from the clipboard and the selection, full-width
# as an input method writes them, calculate too. Everything runs as an ordinary user, since the
# mozc server refuses to run as root.
case_inputmethod() {
    local missing= tool
    for tool in fcitx5 dbus-daemon setpriv /usr/lib/mozc/mozc_server; do
        command -v "$tool" >/dev/null || missing+=" $tool"
    done
    compgen -G '/usr/lib/*/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so' \
        >/dev/null || missing+=" fcitx5-frontend-qt6"
    if [ -n "$missing" ]; then
        echo "SKIP ($case_name): not installed:$missing"
        exit 77
    fi
    # (not local: the clean-up at the exit needs them)
    user_home=$work/nobody run_dir=$work/nobody-runtime
    mkdir -p "$user_home/.config/fcitx5" "$run_dir"
    chmod 755 "$work"
    chmod 700 "$run_dir"
    cp "$XAUTHORITY" "$user_home/.Xauthority"
    # mozc alone: whatever accepts an input method gets mozc, on from the start.
    printf '%s\n' '[Groups/0]' 'Name=Default' 'Default Layout=us' 'DefaultIM=mozc' '' \
        '[Groups/0/Items/0]' 'Name=mozc' 'Layout=' '' '[GroupOrder]' '0=Default' \
        >"$user_home/.config/fcitx5/profile"
    # One input state for all programs: on in one, on in all.
    printf '%s\n' '[Behavior]' 'ShareInputState=All' >"$user_home/.config/fcitx5/config"
    chown -R 65534:65534 "$user_home" "$run_dir"
    local as_user=(env -i PATH=/usr/bin:/bin HOME="$user_home" XDG_CONFIG_HOME="$user_home/.config"
        XDG_RUNTIME_DIR="$run_dir" DISPLAY="$DISPLAY" XAUTHORITY="$user_home/.Xauthority"
        DBUS_SESSION_BUS_ADDRESS="unix:path=$run_dir/bus" XMODIFIERS=@im=fcitx QT_IM_MODULE=fcitx
        LANG=C.UTF-8 ASAN_OPTIONS=detect_leaks=0 setpriv --reuid=65534 --regid=65534 --clear-groups)
    # The mozc server leaves its client behind: ours is known by its home.
    end_mozc() {
        local p
        for p in $(pgrep -u 65534 -x mozc_server 2>/dev/null); do
            if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "HOME=$user_home"; then
                kill -9 "$p" 2>/dev/null || true
            fi
        done
    }
    trap 'end_mozc; cleanup' EXIT
    "${as_user[@]}" dbus-daemon --session --address="unix:path=$run_dir/bus" --nofork --nopidfile \
        >"$work/dbus.log" 2>&1 &
    pids+=($!)
    wait_for "[ -S '$run_dir/bus' ]" 10 || fail "no session bus: $(cat "$work/dbus.log")"
    "${as_user[@]}" fcitx5 >"$work/fcitx5.log" 2>&1 &
    pids+=($!)
    wait_for "grep -q 'Loaded addon mozc' '$work/fcitx5.log'" 30 ||
        fail "fcitx5 did not start with mozc: $(tail -5 "$work/fcitx5.log")"
    "${as_user[@]}" "$work/bin/kalnor" >>"$work/kalnor.log" 2>&1 &
    pids+=($!)
    local win
    win=$(wait_window "$caption")
    focus "$win"
    # Ctrl+Space, as a person turns the input method on (mozc is the only one, so it stays on).
    xdotool key ctrl+space
    sleep 0.3
    calculates '1+2' 3
    calculates '(4-1)*5' 15
    # Ctrl+V with a full-width, grouped text on the clipboard.
    xdotool key Escape
    printf '%s' '１，２３４＋５' | xclip -selection clipboard
    xdotool key ctrl+v Return ctrl+c
    wait_for "clipboard_is 1239" 10 ||
        fail "pasted: the clipboard holds '$(xclip -o -selection clipboard 2>&1)', not 1239"
    # The middle button inserts the selection, normalised, at the pointer (past the text's end),
    # not at the caret (at the start) nor in place of the text.
    xdotool key Escape
    xdotool type --delay 40 '1+'
    xdotool key Home
    printf '%s' '３×４' | xclip -selection primary
    xdotool mousemove --window "$win" 120 14 click 2
    sleep 0.3
    xdotool key Return ctrl+c
    wait_for "clipboard_is 13" 10 ||
        fail "middle button: the clipboard holds '$(xclip -o -selection clipboard 2>&1)', not 13"
    # The box's own menu, in Japanese: 貼り付け(&P) inserts at the caret.
    xdotool key Escape
    xdotool type --delay 40 '2*'
    printf '%s' '（３＋４）' | xclip -selection clipboard
    xdotool mousemove --window "$win" 120 14 click 3
    sleep 0.5
    xdotool key p
    sleep 0.3
    xdotool key Return ctrl+c
    wait_for "clipboard_is 14" 10 ||
        fail "the box's menu: the clipboard holds '$(xclip -o -selection clipboard 2>&1)', not 14"
}

# Started with an empty environment (no locale at all, as from a bare service or chroot): the
# window's legacy title, which window lists without EWMH read, is as right as its EWMH one.
case_emptyenv() {
    env -i DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" \
        ASAN_OPTIONS="$ASAN_OPTIONS" "$work/bin/kalnor" >>"$work/kalnor.log" 2>&1 &
    pids+=($!)
    local win legacy
    # Found by its class: a garbled legacy title is found by no name.
    wait_for '[ -n "$(xdotool search --onlyvisible --class kalnor)" ]' 30 || fail "no window"
    win=$(xdotool search --onlyvisible --class kalnor | head -n1)
    legacy=$(xprop -id "$win" WM_NAME)
    [ "$legacy" = 'WM_NAME(COMPOUND_TEXT) = "数式電卓  【かるのる】"' ] ||
        [ "$legacy" = 'WM_NAME(UTF8_STRING) = "数式電卓  【かるのる】"' ] ||
        fail "the legacy title reads $legacy; the EWMH one $(xprop -id "$win" _NET_WM_NAME)"
    calculates '1+2' 3
}

# kalnor --toggle or --show as a desktop's key binding starts it: with the time of the key press
# in the startup notification's id. The command itself must end at once with status 0.
summon() { # --toggle | --show
    local time status=0
    time=$("$here/server_time.py")
    DESKTOP_STARTUP_ID="e2e-key_TIME$time" timeout 5 "$work/bin/kalnor" "$1" \
        >>"$work/kalnor.log" 2>&1 || status=$?
    [ "$status" = 0 ] || fail "kalnor $1: exit status $status"
    summon_time=$time
}

# The key press's time passed on is the window's user time, which window managers that refuse
# to hand the focus to a program nobody pressed a key for (KWin, Mutter) compare.
user_time_is() { # WINDOW TIME
    local w
    w=$(xprop -id "$1" _NET_WM_USER_TIME_WINDOW | sed -n 's/.*# //p')
    [ "$(xprop -id "${w:-$1}" _NET_WM_USER_TIME | sed -n 's/.* = //p')" = "$2" ]
}

# Another program's window, clicked into and typed at: the window manager takes the user to be
# working there, and lets no program take the focus from it without a later key press's time.
start_other_window() {
    xev -name other-window >/dev/null 2>&1 &
    pids+=($!)
    other=$(wait_window '^other-window$' 10)
    use_other_window
}
use_other_window() {
    xdotool mousemove --window "$other" 50 50 click 1
    wait_for '[ "$(active_window)" = "$other" ]' 10 || fail "the other window did not take the focus"
    xdotool key a
}

# The keyboard is in the expression box with its text selected: what is typed replaces it.
types_in_box() { # EXPRESSION RESULT
    xdotool type --delay 40 "$1"
    xdotool key Return ctrl+c
    wait_for "clipboard_is '$2'" 10 ||
        fail "typed '$1': the clipboard holds '$(xclip -o -selection clipboard 2>&1)', not $2"
}

# A running copy summoned: hidden in trayer's area, then active, then behind another window.
case_toggle() {
    start_trayer
    ini_file True True False False False >"$work/bin/kalnor.ini"
    start_kalnor
    local first=$last_pid
    wait_for '[ -n "$(tray_icon)" ]' 30 || fail "no tray icon"
    [ -z "$(visible_window "$caption")" ] || fail "the window shows although started hidden"
    summon --toggle
    win=$(wait_window "$caption" 10)
    wait_for '[ "$(active_window)" = "$win" ]' 10 ||
        fail "out of the tray without the keyboard: $(active_window) is active"
    calculates '1+2' 3
    # Active already: away into the notification area, and the icon stays.
    summon --toggle
    wait_for '[ -z "$(visible_window "$caption")" ]' 10 || fail "--toggle did not hide the active window"
    [ -n "$(tray_icon)" ] || fail "the icon went away"
    # Behind another program's window: in front, with the keyboard, the last expression selected.
    summon --show
    win=$(wait_window "$caption" 10)
    start_other_window
    summon --show
    wait_for '[ "$(active_window)" = "$win" ]' 10 ||
        fail "--show left the keyboard with $(active_window), not the calculator $win"
    wait_for "user_time_is $win $summon_time" 5 || fail "the key press's time was not passed on"
    wait_for "stacked_above $win $other" 5 || fail "--show left the window behind the other"
    types_in_box '6*7' 42
    # --show on the active window keeps it.
    summon --show
    sleep 0.5
    [ "$(active_window)" = "$win" ] || fail "--show on the active window took it away"
    # The same from behind, by --toggle.
    use_other_window
    summon --toggle
    wait_for '[ "$(active_window)" = "$win" ]' 10 || fail "--toggle from behind did not bring it up"
    types_in_box '2^5' 32
    kill -0 "$first" || fail "the running copy ended"
}

# No copy running: --toggle starts one that shows with the keyboard, although it would start
# hidden in the notification area.
case_togglestart() {
    start_trayer
    ini_file True True False False False >"$work/bin/kalnor.ini"
    local time
    time=$("$here/server_time.py")
    DESKTOP_STARTUP_ID="e2e-key_TIME$time" "$work/bin/kalnor" --toggle >>"$work/kalnor.log" 2>&1 &
    last_pid=$!
    pids+=("$last_pid")
    win=$(wait_window "$caption" 15)
    wait_for '[ "$(active_window)" = "$win" ]' 10 || fail "started by --toggle without the keyboard"
    calculates '1+2' 3
    wait_for '[ -n "$(tray_icon)" ]' 10 || fail "no tray icon"
    summon --toggle
    wait_for '[ -z "$(visible_window "$caption")" ]' 10 || fail "--toggle did not hide the active window"
    kill -0 "$last_pid" || fail "the program ended"
}

# Writes a message to the running copy's socket as the given user: sudo-free, with setpriv.
send_raw() { # UID PYTHON_BYTES_EXPRESSION [SECONDS_HELD_OPEN]
    local as=()
    [ "$1" = "$(id -u)" ] || as=(setpriv --reuid="$1" --regid="$1" --clear-groups)
    "${as[@]}" /usr/bin/python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect(sys.argv[1])
try:
    s.sendall(eval(sys.argv[2]))
except OSError:
    pass  # refused: the other end closed
time.sleep(float(sys.argv[3]))
' "$XDG_RUNTIME_DIR/kalnor.socket" "$2" "${3:-0}"
}

# Only the user's own copies are heard, and only the fixed messages: another user's process that
# reaches the socket, garbage, an oversized line and one that never ends are all ignored, and the
# program still answers. It listens on no network address. Without a notification area, --toggle
# minimises.
case_summonrefused() {
    start_kalnor
    win=$(wait_window "$caption")
    wait_for "[ -S '$XDG_RUNTIME_DIR/kalnor.socket' ]" 10 || fail "no socket in the runtime folder"
    [ "$(stat -c %a "$XDG_RUNTIME_DIR/kalnor.socket")" = 600 ] || fail "the socket is open to others"
    if ss -H -p -a -t -u -w 2>/dev/null | grep -q "pid=$last_pid,"; then
        fail "a network socket: $(ss -H -p -a -t -u -w | grep "pid=$last_pid,")"
    fi
    start_other_window
    # Another user, let through the folder and the socket's mode: the peer's credentials refuse it.
    if [ "$(id -u)" = 0 ]; then
        chmod 711 "$work" "$XDG_RUNTIME_DIR"
        chmod 666 "$XDG_RUNTIME_DIR/kalnor.socket"
        send_raw 65534 'b"kalnor-summons/1 show - -\n"' || fail "uid 65534 could not connect"
        chmod 600 "$XDG_RUNTIME_DIR/kalnor.socket"
        chmod 700 "$XDG_RUNTIME_DIR"
    fi
    local uid
    uid=$(id -u)
    send_raw "$uid" 'b"garbage\n"'
    send_raw "$uid" 'b"kalnor-summons/1 show " + b"A" * 100000 + b" -\n"'
    send_raw "$uid" 'b"kalnor-summons/1 show - -\n\x00\xff"'
    send_raw "$uid" 'b"kalnor-summons/1 show - -"' 3 & # never ends its line
    pids+=($!)
    sleep 1.5
    [ "$(active_window)" = "$other" ] || fail "a message not taken moved the focus to $(active_window)"
    summon --show
    wait_for '[ "$(active_window)" = "$win" ]' 10 || fail "the program no longer answers"
    calculates '1+2' 3
    # With no notification area, --toggle on the active window minimises it, and brings it back.
    summon --toggle
    wait_for "[[ \"\$(xprop -id $win WM_STATE)\" == *Iconic* ]]" 10 ||
        fail "--toggle with no notification area did not minimise: $(xprop -id "$win" WM_STATE)"
    summon --toggle
    wait_for '[ "$(active_window)" = "$win" ]' 10 || fail "--toggle did not bring the minimised window back"
    calculates '2*4' 8
}

case $case_name in
calculate)
    start_kalnor
    win=$(wait_window "$caption")
    focus "$win"
    xdotool type --delay 40 '1+2*3'
    xdotool key Return ctrl+c
    wait_for 'clipboard_is 7' 10 || fail "clipboard holds '$(xclip -o -selection clipboard 2>&1)', not 7"
    # Escape clears; letters are dropped.
    xdotool key Escape
    xdotool type --delay 40 '(1+2)*3^2x'
    xdotool key Return ctrl+c
    wait_for 'clipboard_is 27' 10 || fail "clipboard holds '$(xclip -o -selection clipboard 2>&1)', not 27"
    # A result in exponent form, copied and pasted back, is the double it shows: the smallest
    # subnormal times 2^1074 is 1 (0 if the paste rounds it away); a pasted 3E-1 is 0.3.
    calculates '2^-1074' 4.94065645841247E-324
    xdotool key Escape ctrl+v
    xdotool type --delay 40 '*2^1000*2^74'
    xdotool key Return ctrl+c
    wait_for 'clipboard_is 1' 10 || fail "pasted back: the clipboard holds '$(xclip -o -selection clipboard 2>&1)', not 1"
    printf '%s' '3E-1-0.3' | xclip -selection clipboard
    xdotool key Escape ctrl+v Return ctrl+c
    wait_for 'clipboard_is 0' 10 || fail "3E-1-0.3: the clipboard holds '$(xclip -o -selection clipboard 2>&1)', not 0"
    # Grouped by three, Ctrl+C copies the result as shown and Ctrl+Shift+C without grouping.
    toggle_option 4 # ３桁ごとに区切る
    calculates '1234.5' 1,234.5
    xdotool key Escape
    xdotool type --delay 40 '1234.5'
    xdotool key Return ctrl+shift+c
    wait_for 'clipboard_is 1234.5' 10 ||
        fail "Ctrl+Shift+C: the clipboard holds '$(xclip -o -selection clipboard 2>&1)', not 1234.5"
    ;;
instance)
    # Two copies started at the same instant: exactly one runs, the other shows the notice.
    start_kalnor
    a=$last_pid
    start_kalnor
    b=$last_pid
    box=$(wait_window '^kalnor$')
    wait_window "$caption" >/dev/null
    focus "$box"
    xdotool key Return
    wait_for "! kill -0 $a || ! kill -0 $b" 10 || fail "neither copy ended"
    if kill -0 "$a" 2>/dev/null; then first=$a; else first=$b; fi
    kill -0 "$first" || fail "both copies ended"
    # The server drops the ended copy's windows when it sees the connection close, a moment later.
    wait_for "[ \"\$(xdotool search --onlyvisible --name '$caption' | wc -l)\" = 1 ]" 5 ||
        fail "not exactly one window: $(xdotool search --onlyvisible --name "$caption" | wc -l)"
    # A later copy shows the notice and ends when it is acknowledged; the first runs on.
    start_kalnor
    second=$last_pid
    box=$(wait_window '^kalnor$')
    focus "$box"
    xdotool key Return
    wait_for "! kill -0 $second" 10 || fail "the second copy did not end"
    kill -0 "$first" || fail "the first copy ended"
    [ -n "$(visible_window "$caption")" ] || fail "the first copy's window is gone"
    # A killed copy leaves its lock behind; the next start takes it over.
    kill -9 "$first"
    wait "$first" 2>/dev/null || true
    start_kalnor
    wait_window "$caption" >/dev/null
    ;;
tray)
    # A notification area.
    start_trayer
    printf 'mnu21     =True\r\nmnu22     =True\r\n' >"$work/bin/kalnor.ini"
    start_kalnor
    # Started hidden: only the icon shows, docked in the notification area.
    wait_for '[ -n "$(tray_icon)" ]' 30 || fail "no tray icon"
    icon=$(tray_icon)
    [ -z "$(visible_window "$caption")" ] || fail "the window shows although started hidden"
    # A left click on the icon brings the window.
    xdotool mousemove --window "$icon" 8 8 click 1
    win=$(wait_window "$caption" 10)
    # With mnu22 the close button hides the window; the program and its icon stay.
    "$here/wm_delete.py" "$win"
    wait_for '[ -z "$(visible_window "$caption")" ]' 10 || fail "the close button did not hide"
    kill -0 "$last_pid" || fail "the program ended"
    [ "$(tray_icon)" = "$icon" ] || fail "the icon went away"
    grep -q 'mnu22     =True' "$work/bin/kalnor.ini" || fail "the settings were not written"
    # A right click on the icon opens the program's menu at the pointer, and its entries work.
    # Clicked once more if no menu shows within 5 s: in one full parallel run of the suite a right
    # click brought no menu, which thirty runs since (alone, side by side, under load) never did.
    xdotool mousemove --window "$icon" 8 8 click 3
    if ! wait_for '[ -n "$(menu_window "$icon")" ]' 5; then
        xdotool mousemove --window "$icon" 8 8 click 3
        wait_for '[ -n "$(menu_window "$icon")" ]' 10 ||
            fail "no menu after a right click on the icon; the program's windows: $(windows_of_kalnor)"
    fi
    xdotool key o
    sleep 0.3
    xdotool key Down Down Down Return # 擬似NumLockをＯＮ
    wait_for "grep -q 'mnu24     =True' '$work/bin/kalnor.ini'" 10 ||
        fail "the option chosen in the icon's menu was not taken"
    [ -z "$(menu_window "$icon")" ] || fail "the menu stayed open"
    ;;
date)
    start_kalnor
    win=$(wait_window "$caption")
    focus "$win"
    # The date button sits at 60, 480 twips (345 x 345): its centre at 96 dpi.
    xdotool mousemove --window "$win" 15 43 click 1
    wait_window '日付計算' 15 >/dev/null
    ;;
emptylock) case_emptylock ;;
noruntime) case_noruntime ;;
installed) case_installed ;;
inputmethod) case_inputmethod ;;
infront)
    # 常に前面に表示 from the menu, on and off: the window stays where it was, stays active, and
    # the keys typed next arrive in the expression box.
    start_kalnor
    win=$(wait_window "$caption")
    wait_for '[ "$(active_window)" = "$win" ]' 10 || fail "the window did not get the focus"
    place=$(xdotool getwindowgeometry "$win" | grep Position)
    toggle_option 0
    wait_for "is_above $win" 10 || fail "not in front after the option was checked"
    [ "$(active_window)" = "$win" ] || fail "the window lost the focus when put in front"
    calculates '1+2' 3
    toggle_option 0
    wait_for "! is_above $win" 10 || fail "still in front after the option was cleared"
    calculates '2*5' 10
    [ "$(visible_window "$caption")" = "$win" ] || fail "the window was made anew"
    [ "$(xdotool getwindowgeometry "$win" | grep Position)" = "$place" ] || fail "the window moved"
    # In front again, the help window and the date dialog open in front of it, not under it.
    toggle_option 0
    wait_for "is_above $win" 10 || fail "not in front after the option was checked again"
    xdotool key ctrl+m
    sleep 0.3
    xdotool key h
    help=$(wait_window 'ヘルプ' 10)
    wait_for "stacked_above $help $win" 10 ||
        fail "the help window opened under the calculator: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    xdotool key Escape
    wait_for '[ -z "$(visible_window ヘルプ)" ]' 10 || fail "Esc did not close the help window"
    xdotool mousemove --window "$win" 15 43 click 1 # the date button
    dialog=$(wait_window '日付計算' 15)
    wait_for "stacked_above $dialog $win" 10 ||
        fail "the date dialog opened under the calculator: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    ;;
infrontstart)
    # Saved in front: the window starts in front with the focus, and typing works at once.
    ini_file False False True False False >"$work/bin/kalnor.ini"
    start_kalnor
    win=$(wait_window "$caption")
    wait_for '[ "$(active_window)" = "$win" ]' 10 || fail "the window did not get the focus"
    calculates '6*7' 42
    is_above "$win" || fail "not in front although saved so: $(xprop -id "$win" _NET_WM_STATE WM_STATE)"
    # A second copy's notice comes over it, with the program's picture, and has the keyboard.
    start_kalnor
    second=$last_pid
    box=$(wait_window '^kalnor$')
    wait_for "stacked_over $box $win" 10 ||
        fail "the notice is not over the window in front: $(xprop -root _NET_CLIENT_LIST_STACKING)"
    [[ "$(xprop -id "$box" _NET_WM_ICON 2>/dev/null)" == *Icon* ]] || fail "the notice has no picture"
    wait_for '[ "$(active_window)" = "$box" ]' 10 || fail "the notice did not get the keyboard"
    xdotool key Return
    wait_for "! kill -0 $second" 10 || fail "the second copy did not end"
    ;;
endsignal)
    # SIGTERM and SIGHUP write the settings and end the program cleanly within a second.
    # The fourth option, 擬似NumLockをＯＮ, is turned on, then off again.
    for round in 'TERM True' 'HUP False'; do
        read -r signal expected <<<"$round"
        start_kalnor
        win=$(wait_window "$caption")
        focus "$win"
        toggle_option 3
        kill -s "$signal" "$last_pid"
        wait_for "! kill -0 $last_pid" 1 || fail "still running a second after SIG$signal"
        status=0
        wait "$last_pid" || status=$?
        [ "$status" = 0 ] || fail "SIG$signal: exit status $status"
        grep -q "mnu24     =$expected" "$work/bin/kalnor.ini" ||
            fail "SIG$signal: the settings file does not hold mnu24=$expected"
    done
    # Ctrl+C in the terminal it was started from (SIGINT) ends it as SIGTERM does: a move made
    # just before, while the window has not rested yet, is written.
    # (Started as from a terminal's prompt: a script's job in the background has SIGINT ignored,
    # which the program leaves so.)
    ini_file False False False False False >"$work/bin/kalnor.ini"
    (trap - INT && exec "$work/bin/kalnor") >>"$work/kalnor.log" 2>&1 &
    last_pid=$!
    pids+=("$last_pid")
    win=$(wait_window "$caption")
    xdotool windowmove --sync "$win" 400 300
    kill -s INT "$last_pid"
    wait_for "! kill -0 $last_pid" 1 || fail "still running a second after SIGINT"
    status=0
    wait "$last_pid" || status=$?
    [ "$status" = 0 ] || fail "SIGINT: exit status $status"
    left=$(sed -n 's/^Left      =\([0-9]*\).*/\1/p' "$work/bin/kalnor.ini")
    [ -n "$left" ] && [ "$left" != 3000 ] ||
        fail "SIGINT: the move was not written: $(tr '\r\n' '  ' <"$work/bin/kalnor.ini")"
    ;;
descriptors) case_descriptors ;;
silentbus) case_silentbus ;;
atspi) case_atspi ;;
traygone)
    # Hidden in the notification area when the area goes away: the window comes back.
    start_trayer
    ini_file True True False False False >"$work/bin/kalnor.ini"
    start_kalnor
    wait_for '[ -n "$(tray_icon)" ]' 30 || fail "no tray icon"
    [ -z "$(visible_window "$caption")" ] || fail "the window shows although started hidden"
    kill -9 "$trayer_pid"
    wait_window "$caption" 10 >/dev/null
    kill -0 "$last_pid" || fail "the program ended"
    ;;
session)
    # A save of the session writes the settings and the program runs on; the end of the session
    # (the save for the logout, then the session manager's "die") ends it within a second, also
    # when a close would only hide it in the notification area.
    [ -x "$session_manager" ] || fail "no session manager given"
    start_trayer
    ini_file False True False False False >"$work/bin/kalnor.ini"
    coproc manager { "$session_manager"; }
    pids+=("$manager_PID")
    expect_manager() {
        local line=
        read -r -t 10 -u "${manager[0]}" line || true
        [ "$line" = "$1" ] || fail "the session manager said '$line', not '$1'"
    }
    read -r -t 10 -u "${manager[0]}" address || fail "the session manager did not start"
    export SESSION_MANAGER=$address
    start_kalnor
    unset SESSION_MANAGER
    expect_manager registered
    win=$(wait_window "$caption")
    focus "$win"
    toggle_option 3
    echo save >&"${manager[1]}"
    expect_manager saved
    grep -q 'mnu24     =True' "$work/bin/kalnor.ini" || fail "a save did not write the settings"
    sleep 0.5
    kill -0 "$last_pid" || fail "a save of the session ended the program"
    [ "$(visible_window "$caption")" = "$win" ] || fail "a save of the session hid the window"
    toggle_option 3
    echo logout >&"${manager[1]}"
    expect_manager saved
    echo die >&"${manager[1]}"
    wait_for "! kill -0 $last_pid" 1 || fail "still running a second after the session ended"
    status=0
    wait "$last_pid" || status=$?
    [ "$status" = 0 ] || fail "exit status $status at the end of the session"
    grep -q 'mnu24     =False' "$work/bin/kalnor.ini" || fail "the session's end did not write"
    ;;
traynodock) case_traynodock ;;
traytakeover) case_traytakeover ;;
traylate) case_traylate ;;
statusnotifierlate) case_statusnotifierlate ;;
xdies) case_xdies ;;
emptyenv) case_emptyenv ;;
toggle) case_toggle ;;
togglestart) case_togglestart ;;
summonrefused) case_summonrefused ;;
scale)
    # Saved centred at scale 1 on this 1280x800 screen, started at scale 2: the whole window,
    # its frame included, lies on the screen.
    printf 'Top       =5200\r\nLeft      =7400\r\nmnu21     =False\r\nmnu22     =False\r\nmnu23     =False\r\nmnu24     =False\r\nmnu25     =False\r\n' \
        >"$work/bin/kalnor.ini"
    QT_SCALE_FACTOR=2 start_kalnor
    win=$(wait_window "$caption")
    sleep 0.5
    read -r x y w h < <(xwininfo -id "$win" | awk '/Absolute upper-left X/{x=$NF}
        /Absolute upper-left Y/{y=$NF} /Width:/{w=$NF} /Height:/{h=$NF} END{print x, y, w, h}')
    # The window manager's frame around it: left, right, top, bottom.
    read -r fl fr ft fb < <(xprop -id "$win" _NET_FRAME_EXTENTS | sed 's/.*=//; s/,/ /g')
    x=$((x - fl)) y=$((y - ft)) w=$((w + fl + fr)) h=$((h + ft + fb))
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1280 ] && [ $((y + h)) -le 800 ] ||
        fail "the window at scale 2 lies at $x,$y, $w x $h: not whole on the 1280x800 screen"
    [ "$w" -gt 500 ] || fail "the window is $w px wide: not drawn at scale 2"
    [ -z "${E2E_SHOT:-}" ] || import -window root "$E2E_SHOT"
    calculates '13/4' 3.25
    ;;
*)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
