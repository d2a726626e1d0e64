#!/usr/bin/env bash
# What a screen reader says about the real kalnor binary: Orca on an at-spi bus of its own, with
# speech-dispatcher speaking through its dummy module, on an Xvfb server under openbox. Orca's
# debug log records every utterance ("SPEECH OUTPUT"), which the test reads.
#   orca_test.sh KALNOR_BINARY HELP_PAGE [CASE]
# CASE: results (the default) | menu | tab | datedialog | options | history | calendar |
#       help
# Exits 77 (skipped) when Orca, speech-dispatcher, the at-spi bus or pyatspi is missing.
set -euo pipefail

binary=$1
help=$2
case_name=${3:-results}
# shellcheck source=tests/e2e/xserver.sh
. "$(cd "$(dirname "$0")" && pwd)/xserver.sh"
skip() {
    echo "SKIP (orca): $*"
    exit 77
}
for tool in orca speech-dispatcher dbus-run-session Xvfb xauth openbox xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
bus_launcher=
for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$f" ] && bus_launcher=$f && break
done
[ -n "$bus_launcher" ] || skip "at-spi-bus-launcher (at-spi2-core) is not installed"
# Orca's own interpreter, whatever python3 comes first on the PATH.
python=/usr/bin/python3
"$python" -c 'import pyatspi' 2>/dev/null || skip "pyatspi (python3-pyatspi) is not installed"

# A session bus of our own: Orca, the at-spi bus and kalnor meet there and nowhere else.
if [ -z "${KALNOR_ORCA_SESSION:-}" ]; then
    export KALNOR_ORCA_SESSION=1
    exec dbus-run-session -- "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    # speech-dispatcher detaches itself: it is ended through its pid file (while that names it),
    # and ends its module.
    if [ -s "$work/speechd.pid" ]; then
        speechd=$(cat "$work/speechd.pid")
        if [ "$(cat "/proc/$speechd/comm" 2>/dev/null)" = speech-dispatch ]; then
            kill "$speechd" 2>/dev/null || true
            for _ in $(seq 20); do kill -0 "$speechd" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$speechd" 2>/dev/null || true
        fi
    fi
    # The at-spi bus launcher's own dbus-daemon would outlive it.
    if [ -n "${launcher:-}" ] && own "$launcher"; then pkill -P "$launcher" 2>/dev/null || true; fi
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do end_own "${pids[i]}"; done
    wait 2>/dev/null || true
    [ -n "${KALNOR_KEEP:-}" ] && return
    # A service the session bus started (dconf) may still write in the runtime folder as it ends.
    for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && break; sleep 0.2; done
}
trap cleanup EXIT

said=$work/orca.debug
fail() {
    echo "FAIL (orca $case_name): $*" >&2
    if [ -s "$said" ]; then
        echo "Orca said:" >&2
        grep -a "SPEECH OUTPUT" "$said" | sed 's/^.*SPEECH OUTPUT: /  /' | tail -n 40 >&2
    fi
    [ -s "$work/kalnor.log" ] && sed 's/^/kalnor: /' "$work/kalnor.log" | tail -n 20 >&2
    # Orca reads the keyboard itself and still echoes keys without the bus, while kalnor, cut
    # off, reports every key as "Not connected": said plainly when the bus went during the test.
    if [ -n "${launcher:-}" ] && ! own "$launcher"; then
        echo "The accessibility bus ended during the test, and its launcher with it:" \
            "$(tail -n 3 "$work/bus.log")" >&2
    fi
    exit 1
}

mkdir -p "$work/bin" "$work/home" "$work/runtime" "$work/speechd"
chmod 700 "$work/runtime"
cp "$binary" "$work/bin/kalnor"
cp "$help" "$work/bin/kalnor.html"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
export XDG_RUNTIME_DIR=$work/runtime XDG_CACHE_HOME=$work/home/.cache
export ASAN_OPTIONS=detect_leaks=0
unset WAYLAND_DISPLAY QT_QPA_PLATFORM SESSION_MANAGER AT_SPI_BUS_ADDRESS

start_x_server

wait_for() { # COMMAND SECONDS
    local i
    for ((i = 0; i < $2 * 10; i++)); do
        if eval "$1" >/dev/null 2>&1; then return 0; fi
        sleep 0.1
    done
    return 1
}

openbox --sm-disable --startup "touch $work/openbox.ready" >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_for "[ -e '$work/openbox.ready' ]" 30 || fail "openbox did not start"

"$bus_launcher" --launch-immediately >"$work/bus.log" 2>&1 &
launcher=$!
pids+=("$launcher")

# Speech goes to the dummy module and on to ALSA's null device: nothing is heard, and Orca logs
# every utterance.
printf 'AddModule "dummy" "sd_dummy" ""\nDefaultModule dummy\nAudioOutputMethod "alsa"\nAudioALSADevice "null"\n' >"$work/speechd/speechd.conf"
mkdir -p "$XDG_RUNTIME_DIR/speech-dispatcher"
speech-dispatcher -s -t 0 -C "$work/speechd" -c unix_socket -P "$work/speechd.pid" \
    -S "$XDG_RUNTIME_DIR/speech-dispatcher/speechd.sock" -L "$work/speechd" \
    >"$work/speechd.log" 2>&1 &
pids+=($!)
wait_for "[ -s '$work/speechd.pid' ]" 10 || fail "speech-dispatcher did not start"

# Orca writes its log through a buffer of its own; the test reads it as it goes, so the log is
# opened line-buffered.
orca_line_buffered='
import builtins, runpy, sys
log = sys.argv[1]
real_open = builtins.open
def open_log(file, mode="r", *args, **kwargs):
    if file == log:
        return real_open(file, mode, buffering=1, encoding="utf-8")
    return real_open(file, mode, *args, **kwargs)
builtins.open = open_log
orca = "/usr/bin/orca"
sys.argv = [orca, "--debug-file=" + log]
runpy.run_path(orca, run_name="__main__")
'
# Orca will not start while another Orca of the same user runs anywhere on the machine (another
# run of this test), which it asks pgrep; this one keeps to its own buses, so it is told of none.
mkdir -p "$work/alone"
printf '#!/bin/sh\nexit 1\n' >"$work/alone/pgrep"
chmod +x "$work/alone/pgrep"
PATH=$work/alone:$PATH "$python" -c "$orca_line_buffered" "$said" >"$work/orca.log" 2>&1 &
pids+=($!)
wait_for "grep -aq 'SPEECH OUTPUT' '$said'" 30 || fail "Orca did not start: $(tail -n 5 "$work/orca.log")"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$work/bin/kalnor" >"$work/kalnor.log" 2>&1 &
pids+=($!)
wait_for "grep -aq \"SPEECH OUTPUT: '数式 text\" '$said'" 30 ||
    fail "Orca never reached the expression box"

# The word at the end of the named text box, asked for over AT-SPI; with the name *, the number of
# text objects of the program that answered, each asked at its end, nameless or hidden ones too.
query() { # NAME
    timeout 15 "$python" - "$1" <<'PY'
import sys, pyatspi
app = [a for a in pyatspi.Registry.getDesktop(0) if a and a.name == "kalnor"][0]
def walk(o):
    for c in o:
        if c is not None:
            yield c
            yield from walk(c)
answered = 0
for o in walk(app):
    if sys.argv[1] in ("*", o.name):
        try:
            t = o.queryText()
        except NotImplementedError:
            continue
        n = t.characterCount
        word = t.getTextAtOffset(n, pyatspi.TEXT_BOUNDARY_WORD_START)[0]
        answered += 1
        if sys.argv[1] != "*":
            print(word)
            break
if sys.argv[1] == "*":
    print(answered)
PY
}

# The utterances after the mark, one a line.
mark() { mark_at=$(grep -ac "SPEECH OUTPUT" "$said" || true); }
utterances() {
    grep -a "SPEECH OUTPUT" "$said" | tail -n +"$((mark_at + 1))" |
        sed "s/^.*SPEECH OUTPUT: '//; s/' \?{.*\$//; s/'[^']*\$//"
}
heard() { utterances | grep -qE "$1"; }
expect_heard() { # REGEX WHAT
    wait_for "heard '$1'" 15 || fail "$2: never heard /$1/; heard: $(utterances | tr '\n' '|')"
}
times_heard() { utterances | grep -cE "$1" || true; }

case_results() {
    # After Enter the result is spoken once, whole.
    mark
    xdotool type --delay 60 '13/4'
    xdotool key Return
    expect_heard '3\.25' "the result of 13/4"
    sleep 1.5
    [ "$(times_heard '3\.25')" = 1 ] || fail "3.25 heard $(times_heard '3\.25') times"

    # A screen reader's word query at the end of a text box returns (it used to spin for ever), and
    # gives the number whole.
    word=$(query 数式) || fail "the word query on 数式 did not return"
    [ "$word" = 4 ] || fail "the word at the end of 13/4 is '$word'"
    word=$(query 計算結果) || fail "the word query on 計算結果 did not return"
    [ "$word" = 3.25 ] || fail "the word at the end of the result box is '$word'"
    # So does every text object a reader can reach, in the window and the date dialog: the hidden
    # formula cell is not among them (its box hung in Qt's own text interface).
    xdotool key Tab Tab space
    expect_heard '開始日' "the date dialog"
    answered=$(query '*') || fail "a word query at the end of a text object did not return"
    [ "$answered" = 4 ] || fail "$answered text objects answered, not the two boxes and two pickers"
    xdotool key Escape
    sleep 1

    # An error is spoken as such.
    mark
    xdotool key Escape
    xdotool type --delay 60 '1/0'
    xdotool key Return
    expect_heard 'Error' "the error of 1/0"
    sleep 1.5
    [ "$(times_heard 'Error')" = 1 ] || fail "Error heard $(times_heard 'Error') times"

    # Back in the expression box, the text is read whole.
    mark
    xdotool key Escape
    xdotool type --delay 60 '12+34'
    xdotool key Tab
    expect_heard 'AC (push )?button' "the AC button when it takes the focus"
    mark
    xdotool key shift+Tab
    expect_heard '12\+34' "the expression 12+34 when the box takes the focus"

    # The date dialog: the picker's date when it takes the focus, with its era date and the
    # interval; a new date, its era date and the new interval when it changes.
    today=$(date +%Y年%-m月%-d日)
    next=$(($(date +%Y) + 1))年$(date +%-m月%-d日)
    next_era=令和$(($(date +%Y) + 1 - 2018))年$(date +%-m月%-d日)
    mark
    xdotool key Tab Tab space
    expect_heard "開始日 (spin button )?$today" "the first picker's date when it takes the focus"
    expect_heard '間隔 0日' "the interval when the picker takes the focus"
    mark
    xdotool key Up
    # Orca 48 may read the picker's text before it changes (its value event comes first); the new
    # date is then heard in the era calendar only, at the head of the announcement.
    expect_heard "^($next|$next_era)" "the new date"
    expect_heard '間隔 -36[56]日' "the new interval"
}

# Ctrl+M: the menu has the focus and its first entry is heard, after the outcome of the
# calculation the chord's carriage return makes; the expression box does not take the focus back.
case_menu() {
    xdotool type --delay 60 '1+2'
    mark
    xdotool key ctrl+m
    expect_heard '^ファイル' "the menu's first entry"
    expect_heard '^(notification )?3\.?$' "the outcome of the calculation"
    sleep 1.5
    ! heard '数式 text' || fail "the expression box took the focus back: $(utterances | tr '\n' '|')"
    mark
    xdotool key Down
    expect_heard '^オプション' "the menu's second entry"
    xdotool key Escape
}

# Tab from コピー goes on to the expression box (the result box hands it on): that box is heard,
# the result box is not.
case_tab() {
    xdotool type --delay 60 '12+34'
    xdotool key Tab Tab Tab
    mark
    xdotool key Tab
    expect_heard 'コピー' "the copy button"
    mark
    xdotool key Tab
    expect_heard '^数式 text' "the expression box after Tab from the copy button"
    expect_heard '12\+34' "the expression after Tab from the copy button"
    sleep 1.5
    ! heard '計算結果' || fail "the result box was heard: $(utterances | tr '\n' '|')"
}

# The date dialog: each picker's name is heard once when it takes the focus, and a change is
# heard without the dialog's name and role before it.
case_datedialog() {
    mark
    xdotool key Tab Tab space
    expect_heard '間隔 0日' "the interval when the first picker takes the focus"
    sleep 1.5
    [ "$(times_heard '開始日')" = 1 ] || fail "開始日 heard $(times_heard '開始日') times: $(utterances | tr '\n' '|')"
    mark
    xdotool key Up
    expect_heard '間隔 -36[56]日' "the new interval"
    sleep 1.5
    ! heard '日付計算' || fail "the change was heard with the dialog: $(utterances | tr '\n' '|')"
    mark
    xdotool key Tab Tab Tab
    expect_heard '間隔 -36[56]日' "the interval when the second picker takes the focus"
    sleep 1.5
    [ "$(times_heard '終了日')" = 1 ] || fail "終了日 heard $(times_heard '終了日') times: $(utterances | tr '\n' '|')"
}

# The options are check items with their state, and the new state is heard after a choice.
case_options() {
    mark
    xdotool key ctrl+m
    expect_heard '^ファイル' "the menu's first entry"
    mark
    xdotool key Down Right
    expect_heard '^常に前面に表示.* not checked' "the first option with its state"
    mark
    xdotool key Down
    expect_heard '^トレイにアイコンで起動.* not checked' "the second option with its state"
    mark
    xdotool key Return
    expect_heard 'トレイにアイコンで起動 オン' "the option's new state"
    mark
    xdotool key ctrl+m
    expect_heard '^ファイル' "the menu's first entry"
    xdotool key Down Right Down
    expect_heard '^トレイにアイコンで起動.* checked' "the option now checked"
    ! heard '^トレイにアイコンで起動.* not checked' || fail "the option was heard unchecked"
    mark
    xdotool key Return
    expect_heard 'トレイにアイコンで起動 オフ' "the option's new state"
}

# The history: Alt+Down says the chosen (newest) entry, not only the size of the list, and a blank
# entry is heard as one.
case_history() {
    xdotool type --delay 60 '1+2'
    xdotool key Return
    xdotool key Escape
    xdotool type --delay 60 '3*4'
    xdotool key Return
    sleep 1
    mark
    xdotool key alt+Down
    expect_heard '^3\*4' "the newest entry when the history opens"
    mark
    xdotool key Down
    expect_heard '^1\+2' "the next entry"
    xdotool key Escape
    xdotool key Escape Return
    sleep 1
    mark
    xdotool key alt+Down
    expect_heard '^空欄' "a blank entry"
    xdotool key Escape
}

# The calendar (F4 in a picker): the chosen date is heard when it opens and at each move, not a
# table read a week row at a time.
case_calendar() {
    day() { date -d "$1" +%Y年%-m月%-d日; }
    xdotool key Tab Tab space
    mark
    expect_heard '間隔 0日' "the first picker when the dialog opens"
    mark
    xdotool key F4
    expect_heard "^$(day today)" "today's date when the calendar opens"
    mark
    xdotool key Right
    expect_heard "^$(day tomorrow)" "the next day"
    mark
    xdotool key Down
    expect_heard "^$(day '8 days')" "the day a week later"
    sleep 1.5
    ! heard '^[0-9]+\.$' || fail "days were read as bare numbers: $(utterances | tr '\n' '|')"
    # Esc closes the calendar on the day the arrows chose; opened again, it says that day.
    xdotool key Escape
    sleep 1
    mark
    xdotool key F4
    expect_heard "^$(day '8 days')" "the chosen date when the calendar opens again"
    xdotool key Escape Escape
}

# The help window is a document: its first line when it opens, the next at each Down, the next
# and the previous heading at H and Shift+H; and no mark of the document's own in what is read.
case_help() {
    mark
    xdotool key ctrl+m
    expect_heard '^ファイル' "the menu's first entry"
    mark
    xdotool key h
    expect_heard 'ヘルプ .*document.*数式電卓' "the help page as a document with its first line"
    mark
    xdotool key Down
    expect_heard 'かるのるは、式を打ち込んで' "the next line"
    mark
    xdotool key h
    expect_heard '1\. 画面、見出し2' "the next heading"
    mark
    xdotool key h
    expect_heard '2\. 式の入力、見出し2' "the heading after it"
    mark
    xdotool key Down
    expect_heard '.' "the line after the heading"
    mark
    xdotool key shift+h
    expect_heard '2\. 式の入力、見出し2' "the heading before"
    ! grep -aq $'\xef\xb7\x90\|\xef\xb7\x91' "$said" || fail "a mark of the document was read"
    xdotool key Escape
}

"case_$case_name"
echo "PASS (orca $case_name)"
