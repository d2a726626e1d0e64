#!/usr/bin/env bash
# Drives the real kalnor binary on its own X server, as a person would: typing with xdotool,
# reading the clipboard with xclip.
#   e2e_test.sh KALNOR_BINARY HELP_PAGE CASE
# CASE: calculate | instance | tray | date | emptylock | noruntime | installed
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
binary=$1
help=$2
case_name=$3

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL ($case_name): $*" >&2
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
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

# A display number the server picks itself, so that parallel runs never collide.
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
display=
for _ in $(seq 100); do
    read -r -t 0.1 -u "$fd" display || true
    [ -n "$display" ] && break
done
[ -n "$display" ] || fail "Xvfb did not start"
export DISPLAY=:$display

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

clipboard_is() { [ "$(xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; }

caption='かるのる'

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

# An installed copy (beside share/kalnor/kalnor.html), run as root and then as an ordinary
# user: each keeps its settings in its own configuration folder, none beside the executable.
case_installed() {
    local prefix=$work/prefix user_home=$work/nobody p
    mkdir -p "$prefix/bin" "$prefix/share/kalnor" "$user_home"
    cp "$binary" "$prefix/bin/kalnor"
    cp "$help" "$prefix/share/kalnor/kalnor.html"
    chmod 755 "$work"
    chown 65534:65534 "$user_home"
    for run in root nobody; do
        if [ $run = root ]; then
            "$prefix/bin/kalnor" >>"$work/kalnor.log" 2>&1 &
        else
            env -u XDG_RUNTIME_DIR HOME="$user_home" XDG_CONFIG_HOME="$user_home/.config" \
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
    [ "$(xdotool search --onlyvisible --name "$caption" | wc -l)" = 1 ] || fail "not exactly one window"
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
    # A notification area on the bare server.
    trayer --edge top --align right --widthtype request --height 24 >"$work/trayer.log" 2>&1 &
    pids+=($!)
    wait_for "xdotool search --class trayer" 10 || fail "trayer did not start"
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
*)
    fail "unknown case"
    ;;
esac
echo "PASS ($case_name)"
