#!/usr/bin/env bash
# The Windows build end to end under Wine, on its own X server with a window manager, looking
# only at its own Wine prefix's processes and its own display:
#   tests/windows/e2e.sh [BUILD]        (default build/windows; after scripts/windows-package)
# The portable folder unpacked from the zip into a new Wine prefix: it starts, 1+2 Enter shows 3,
# Ctrl+C puts 3 on the X clipboard, --toggle and --show send the window away and bring it back
# with the keyboard, F1 opens the help, closing writes kalnor.ini beside kalnor.exe (seven CRLF
# lines), a second start shows the notice over the first copy kept in front of all others,
# --show brings up the resident window, --toggle starts a copy that shows, the end of the
# session ends the resident program with its settings written, at 96 and 144 dpi the main
# window and the help window lie wholly on the screen, the notification icon's menu takes the
# keys, a copy on a read-only medium keeps its settings under %APPDATA%. Then the installer and
# the uninstaller (installer-e2e.sh).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
# The X server of the run's own, and the clean-up of its children (and a UTF-8 locale).
# shellcheck source=tests/e2e/xserver.sh
. "$root/tests/e2e/xserver.sh"
build=$(cd "${1:-$root/build/windows}" && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$build/kalnor-$version-win64.zip
setup=$build/kalnor-$version-win64-setup.exe
work=$(mktemp -d "${TMPDIR:-/tmp}/kalnor-wine-e2e.XXXXXX")
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
failures=0
pids=()

fail() {
  echo "FAIL $*"
  exit 1
}
cleanup() {
  wineserver -k 2>/dev/null
  end_own "${pids[@]}"
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

check() { # check WHAT COMMAND...
  local what=$1
  shift
  if "$@"; then
    echo "ok   $what"
  else
    echo "FAIL $what"
    failures=$((failures + 1))
  fi
}

# Waits up to $2 seconds (default 30) for a command to succeed.
await() {
  local cmd=$1 until=$((SECONDS + ${2:-30}))
  while [ "$SECONDS" -lt "$until" ]; do
    eval "$cmd" && return 0
    sleep 0.2
  done
  eval "$cmd"
}

# The X server and the window manager. The server takes a display number no other server holds
# and only this run's cookie (tests/e2e/xserver.sh): a program of another prefix or run, left
# with that number when its own server went, cannot show its windows on this run's display.
start_x_server
openbox >/dev/null 2>&1 &
pids+=($!)

wine wineboot -i >/dev/null 2>&1
wine regedit /S "Z:$root/tests/windows/japanese-fonts.reg"
timeout 60 wineserver -w
c=$WINEPREFIX/drive_c
user=$(ls "$c/users" | grep -vx Public | head -1)
appdata=$c/users/$user/AppData/Roaming/kalnor

main_window() { xdotool search --onlyvisible --name '数式電卓' 2>/dev/null | head -1; }
# Wine's processes carry the program's file name alone; only this prefix's count.
running() {
  local p
  for p in $(pgrep -x kalnor.exe); do
    tr '\0' '\n' < "/proc/$p/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX" && return 0
  done
  return 1
}

# --- The portable folder -------------------------------------------------------------------
(cd "$c" && unzip -q "$zip")
portable=$c/kalnor-$version-win64
(cd "$portable" && wine kalnor.exe >/dev/null 2>&1 &)
check "the portable kalnor.exe starts and shows its window" await '[ -n "$(main_window)" ]' 60
w=$(main_window)
tray_area() { xdotool search --onlyvisible --name 'Wine System Tray' 2>/dev/null | head -1; }
# Keys are typed at window $1 only once it has the keyboard: on a busy machine Wine maps it before
# it takes it. Wine's own notification area is a window of its own, mapped when the icon is first
# added, which kalnor does once its window is drawn, and the window manager gives that window the
# keyboard as it maps: so it is waited for first (up to $2 seconds).
keyboard_to() { # WINDOW [SECONDS]
  local target=$1 # await's own $1 is its command
  await '[ -n "$(tray_area)" ]' "${2:-10}"
  await '[ "$(xdotool getactivewindow 2>/dev/null)" = "$target" ] ||
         { xdotool windowactivate "$target" >/dev/null 2>&1; false; }' 30
}
check "the window takes the keyboard" keyboard_to "$w" 30
sleep 0.5
xdotool type --delay 80 '1+2'
xdotool key Return
check "1+2 Enter, Ctrl+C puts 3 on the X clipboard" \
  await 'xdotool key ctrl+c; sleep 0.3; [ "$(xclip -o -selection clipboard 2>/dev/null)" = 3 ]' 10
import -window root "$build/e2e-windows-portable.png" 2>/dev/null
help_window() { xdotool search --onlyvisible --name 'ヘルプ' 2>/dev/null | head -1; }
xdotool key F1
check "F1 opens the help window" await '[ -n "$(help_window)" ]' 20
h=$(help_window)
[ -n "$h" ] && { xdotool windowactivate --sync "$h" >/dev/null 2>&1; xdotool key Escape; }
check "Esc closes the help window" await '[ -z "$(help_window)" ]' 10
await '[ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] ||
       { xdotool windowactivate "$w" >/dev/null 2>&1; false; }' 30

# A second start shows the notice and leaves the first copy running. The first is put in front
# of all others (常に前面に表示 from the keyboard): the notice comes over it all the same.
in_front() { xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_ABOVE; }
# Whether the window manager stacks window $1 over window $2 (its list runs bottom to top).
stacked_over() {
  local order
  order=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/.*#//' | tr ',' '\n' |
    while read -r x; do printf '%d\n' "$x"; done | grep -xE "$1|$2" | tr '\n' ' ')
  [ "$order" = "$2 $1 " ]
}
xdotool key ctrl+m
sleep 0.5
xdotool key o
sleep 0.5
xdotool key Return
check "常に前面に表示 puts the window in front of all others" await 'in_front "$w"' 10
(cd "$portable" && wine kalnor.exe >/dev/null 2>&1 &)
notice() { xdotool search --onlyvisible --name '^kalnor$' 2>/dev/null | head -1; }
check "a second start shows the notice" await '[ -n "$(notice)" ]' 30
check "the notice comes over the window in front of all others" \
  await 'stacked_over "$(notice)" "$w"' 10
import -window root "$build/e2e-windows-notice.png" 2>/dev/null
n=$(notice)
[ -n "$n" ] && { xdotool windowactivate --sync "$n" >/dev/null 2>&1; xdotool key Return; }
check "the second copy ends after the notice" await '[ -z "$(notice)" ]' 20

# kalnor.exe --toggle on the active window sends it into the notification area; --show brings it
# back in front with the keyboard in the expression box and its text selected, so that typing
# replaces it. Each command ends at once with status 0.
summon() { (cd "$portable" && timeout 20 wine kalnor.exe "$1" >/dev/null 2>&1); }
await '[ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ] ||
       { xdotool windowactivate "$w" >/dev/null 2>&1; false; }' 30
check "kalnor.exe --toggle ends with status 0" summon --toggle
check "... and sends the active window away" await '[ -z "$(main_window)" ]' 20
check "kalnor.exe --show ends with status 0" summon --show
check "... and brings the window up" await '[ "$(main_window)" = "$w" ]' 20
check "... with the keyboard" await '[ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ]' 20
xdotool type --delay 80 '2*3'
xdotool key Return
check "... in the expression box, its text selected: typed 2*3 replaces 1+2 and gives 6" \
  await 'xdotool key ctrl+c; sleep 0.3; [ "$(xclip -o -selection clipboard 2>/dev/null)" = 6 ]' 10

# The close button, as the window manager sends it (whatever has the keyboard).
close_window() { "$root/tests/e2e/wm_delete.py" "$1"; }
close_window "$w"
check "closing ends the program" await '! running && [ -z "$(main_window)" ]' 30
ini=$portable/kalnor.ini
lines_ok() {
  [ -f "$1" ] && [ "$(grep -c $'\r$' "$1")" -eq 7 ] && [ "$(wc -l < "$1")" -eq 7 ] &&
    head -1 "$1" | grep -q '^Top       =' && sed -n 7p "$1" | grep -q '^mnu25     ='
}
check "closing wrote kalnor.ini beside kalnor.exe: seven CRLF lines" lines_ok "$ini"
check "the portable copy wrote nothing under %APPDATA%" test ! -e "$appdata"
timeout 60 wineserver -w

# The end of the session while resident (started hidden in the notification area, kept there
# on close, as a kalnor.ini saved by Notepad as "Unicode" says): the settings are written, in
# the seven ASCII lines, and the program ends.
{
  printf '\xff\xfe'
  printf '%s\r\n' 'Top       =3000' 'Left      =3000' 'mnu21     =True' 'mnu22     =True' \
    'mnu23     =False' 'mnu24     =False' 'mnu25     =False' | iconv -f UTF-8 -t UTF-16LE
} > "$ini"
(cd "$portable" && wine kalnor.exe >/dev/null 2>&1 &)
await running 30
sleep 4
check "started resident as the kalnor.ini in UTF-16 says, the window stays hidden" \
  test -z "$(main_window)"
rm -f "$ini"
check "kalnor.exe --show brings the resident window up" \
  bash -c 'cd "$0" && timeout 20 wine kalnor.exe --show >/dev/null 2>&1' "$portable"
check "... and shows it" await '[ -n "$(main_window)" ]' 20
check "the system's end-of-session messages reach the program's windows" \
  env LANG=C.UTF-8 wine "$build/bin/endsession.exe" 'かるのる'
check "the end of the session ends the resident program" \
  await '! running' 30
resident_written() {
  grep -q "^mnu22     =True" "$1" && lines_ok "$1" && ! LC_ALL=C grep -qP '[^\x20-\x7e\r]' "$1"
}
check "the end of the session wrote the settings in seven ASCII CRLF lines" resident_written "$ini"
timeout 60 wineserver -w

# No copy running: kalnor.exe --toggle starts one that shows, although kalnor.ini says to start
# in the notification area.
printf '%s\r\n' 'Top       =3000' 'Left      =3000' 'mnu21     =True' 'mnu22     =False' \
  'mnu23     =False' 'mnu24     =False' 'mnu25     =False' > "$ini"
(cd "$portable" && wine kalnor.exe --toggle >/dev/null 2>&1 &)
check "with no copy running, kalnor.exe --toggle starts one that shows" \
  await '[ -n "$(main_window)" ]' 60
close_window "$(main_window)"
await '! running' 30
rm -f "$ini"
timeout 60 wineserver -w

# --- Windows on the screen ----------------------------------------------------------------
# At 96 and 144 dpi, with the saved position below the screen's bottom-left corner and the
# window in front of all others: the main window comes back wholly on the screen, its frame
# included, and the help window, centred over it, is moved up and right until it is too, as
# Windows itself reports their rectangles.
desktop='HKCU\Control Panel\Desktop'
rects() { env LANG=C.UTF-8 wine "$build/bin/windowrects.exe" "$1" | tr -d '\r'; }
for dpi in 96 144; do
  wine reg add "$desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  timeout 60 wineserver -w
  printf '%s\r\n' 'Top       =30000' 'Left      =-500' 'mnu21     =False' 'mnu22     =False' \
    'mnu23     =True' 'mnu24     =False' 'mnu25     =False' > "$ini"
  (cd "$portable" && wine kalnor.exe >/dev/null 2>&1 &)
  await '[ -n "$(main_window)" ]' 60
  w=$(main_window)
  check "at $dpi dpi the window pulled back in front lies wholly on the screen" rects '数式電卓'
  keyboard_to "$w"
  xdotool key ctrl+m
  sleep 1
  xdotool key h
  await '[ -n "$(xdotool search --onlyvisible --name ヘルプ 2>/dev/null)" ]' 20
  sleep 1
  check "at $dpi dpi the help window over it lies wholly on the screen" rects 'ヘルプ'
  close_window "$w"
  await '! running' 30
  timeout 60 wineserver -w
done
wine reg delete "$desktop" /v LogPixels /f >/dev/null 2>&1
rm -f "$ini"
timeout 60 wineserver -w

# --- The notification icon's menu from the keyboard -----------------------------------------
# Resident and hidden, with another window in front: a right click on the icon (in Wine's own
# notification area, no other being there) opens the menu, which takes the keys: Down, Right,
# Down, Enter choose ファイル, トレイアイコンを終了, and the program ends. Windows gives a menu
# the keys only once its window is the foreground window; the call that makes it so works here.
foreground_test() {
  "$root/tests/windows/wine-run" "$WINEPREFIX" "$build/bin/winbackend_test.exe" \
    --gtest_filter='WinForeground.*' >"$work/foreground.log" 2>&1 || { cat "$work/foreground.log"; false; }
}
check "a window given is made the foreground window" foreground_test
printf '%s\r\n' 'Top       =3000' 'Left      =3000' 'mnu21     =True' 'mnu22     =True' \
  'mnu23     =False' 'mnu24     =False' 'mnu25     =False' > "$ini"
(cd "$portable" && wine kalnor.exe >/dev/null 2>&1 &)
await running 30
await '[ -n "$(tray_area)" ]' 30
sleep 2
(wine notepad >/dev/null 2>&1 &)
await '[ -n "$(xdotool search --onlyvisible --name Notepad 2>/dev/null)" ]' 30
np=$(xdotool search --onlyvisible --name Notepad | head -1)
xdotool windowsize "$np" 400 300 windowmove "$np" 500 100
xdotool windowactivate --sync "$np" >/dev/null 2>&1
t=$(tray_area)
tx=$(xwininfo -id "$t" | sed -n 's/.*Absolute upper-left X: *//p')
ty=$(xwininfo -id "$t" | sed -n 's/.*Absolute upper-left Y: *//p')
xdotool mousemove $((tx + 8)) $((ty + 8))
sleep 0.3
xdotool click 3
sleep 1
xdotool key Down
sleep 0.3
xdotool key Right
sleep 0.3
xdotool key Down
sleep 0.3
xdotool key Return
check "the icon's menu takes the keys: トレイアイコンを終了 ends the hidden program" \
  await '! running' 20
import -window root "$build/e2e-windows-traymenu.png" 2>/dev/null
close_window "$np"
timeout 60 wineserver -w
rm -f "$ini"

# --- A portable copy on a medium that takes no writes ---------------------------------------
# The portable folder on a read-only mount (as a write-protected stick, a CD or a read-only share
# meets a write: the folder's access rights allow writing, the write fails). In a mount table
# of its own, which the Wine server started for it shares. 擬似NumLockをＯＮ from the keyboard,
# then the close: the settings go to %APPDATA%; a later start reads them from there (the option
# turned off again is what it then writes).
stick=$c/stick
cp -a "$portable" "$stick"
rm -f "$stick/kalnor.ini"
on_stick() {
  unshare -m --propagation private sh -c \
    'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && cd "$0" && exec wine kalnor.exe' \
    "$stick" >/dev/null 2>&1 &
}
toggle_numlock() {
  local w
  await '[ -n "$(main_window)" ]' 60 || return 1
  w=$(main_window)
  keyboard_to "$w"
  xdotool key ctrl+m
  sleep 0.5
  xdotool key o
  sleep 0.5
  xdotool key Down Down Down Return
  sleep 1
  close_window "$w"
  await '! running' 30
}
# The keys go to the menu as fast as a person could type them; on a loaded machine one may come
# before the menu is open. A start whose keys missed closes with the option as it was, so the
# copy is started again (each start reading what the last one saved) until the option saved is
# VALUE: True only if the save went to %APPDATA%, then False only if a start read it there.
numlock_saved_as() { # VALUE
  local try
  for try in 1 2 3; do
    on_stick
    toggle_numlock
    timeout 60 wineserver -w
    grep -q "^mnu24     =$1" "$appdata/kalnor.ini" 2>/dev/null && return 0
    [ -e "$appdata/kalnor.ini" ] || return 1
    echo "(the option's keys were missed; start $try again)"
  done
  return 1
}
if [ "$(id -u)" = 0 ]; then
  rm -rf "$appdata"
  numlock_saved_as True || true
  check "on a read-only medium the settings go to %APPDATA%" \
    bash -c 'grep -q "^mnu24     =True" "$0" && [ "$(wc -l < "$0")" -eq 7 ]' "$appdata/kalnor.ini"
  check "nothing was written on the read-only medium" test ! -e "$stick/kalnor.ini"
  numlock_saved_as False || true
  check "a later start on the read-only medium reads the settings from %APPDATA%" \
    grep -q "^mnu24     =False" "$appdata/kalnor.ini"
  rm -rf "$appdata"
else
  echo "skip a portable copy on a read-only medium: mounting needs root"
fi

# --- The installer ---------------------------------------------------------------------------
. "$root/tests/windows/installer-e2e.sh"

echo "$failures failed"
[ "$failures" -eq 0 ]
