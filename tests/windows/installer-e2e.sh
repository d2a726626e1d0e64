# The installer and the uninstaller end to end: sourced by e2e.sh after the portable folder's
# part, in its Wine prefix ($WINEPREFIX, $c, $user), on its display, with its check, await,
# main_window, close_window, running and lines_ok.
#   the installer silently for this user: the installed copy keeps its settings under
#   %APPDATA%, the silent uninstaller removes the program and leaves the settings;
#   every switch the README gives, in every combination of /AllUsers and /CurrentUser with
#   /D= (none, C:\kalnor2, a folder with Japanese characters and a space);
#   a copy for all users and one for this user side by side: each uninstaller, started by its
#   own path, removes its own installation and leaves the other's; an install in one mode
#   removes the other mode's copy;
#   with kalnor running from the folder, the silent uninstaller and a silent upgrade end it as
#   the end of a session does (it writes its settings), then remove or replace every file; a
#   kalnor that does not end stops both, with exit code 2 and nothing changed;
#   what the programs list and the Start menu show, "start with Windows" kept over an upgrade
#   and switched silently, the lock file removed, no elevation asked for by either program.
hkcu='HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion'
hklm='HKEY_LOCAL_MACHINE\Software\Microsoft\Windows\CurrentVersion'
user_links=$c/users/$user/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs
all_links=$c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
per_user_dir="C:\\users\\$user\\AppData\\Local\\Programs\\kalnor"
all_users_dir='C:\Program Files\kalnor'

# A string value as UTF-8 (wine reg prints only the ANSI code page); fails when there is none.
regval() { # regval KEY NAME
  rm -f "$work/export.reg"
  LANG=C.UTF-8 wine regedit /E "Z:${work//\//\\}\\export.reg" "$1" >/dev/null 2>&1
  [ -f "$work/export.reg" ] || return 1
  iconv -f UTF-16LE -t UTF-8 "$work/export.reg" | tr -d '\r' |
    sed -n "s/^\"$2\"=\"\\(.*\\)\"$/\\1/p" | sed 's/\\\(.\)/\1/g' | grep .
}
unix_path() { LANG=C.UTF-8 winepath -u "$1" 2>/dev/null | sed 's|/$||'; }
# kalnor's Start-menu entry in a Start-menu folder (its name begins with kalnor).
has_link() { compgen -G "$1/kalnor*.lnk" >/dev/null; }
# The installer started from cmd as a user types it: /D= takes the rest of the line, spaces and
# all, and must not be quoted (which wine does to an argument with a space).
cp "$setup" "$c/kalnor-setup.exe"
run_setup() { LANG=C.UTF-8 wine cmd /c "C:\\kalnor-setup.exe $*" >/dev/null 2>&1; }
# The uninstaller as the programs list starts it (QuietUninstallString), waited for: it goes on
# from a copy of itself in %TEMP% and the first process returns at once.
registered_uninstall() { # registered_uninstall HIVE
  local line exe
  line=$(regval "$1\\Uninstall\\kalnor" QuietUninstallString) || return 1
  exe=${line#\"}
  exe=${exe%%\"*}
  # shellcheck disable=SC2086 # the switches after the quoted program
  LANG=C.UTF-8 wine "$exe" ${line:${#exe}+2} >/dev/null 2>&1
  await "! regval '$1\\Uninstall\\kalnor' InstallLocation >/dev/null" 60
}

wine "$setup" /S >/dev/null 2>&1
installed=$(find "$c/users/$user" -path '*/Programs/kalnor/kalnor.exe' -print -quit 2>/dev/null)
check "the installer installs silently for this user" test -n "$installed"
instdir=$(dirname "$installed")
check "the installer writes the uninstaller and the Start-menu entry" \
  bash -c '[ -f "$0/uninstall.exe" ] && find "$1" -iname "kalnor*.lnk" | grep -q .' "$instdir" "$c/users/$user"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\kalnor'
check "the installer lists the program in the programs list" \
  bash -c 'wine reg query "$0" /v UninstallString 2>/dev/null | grep -q uninstall.exe' "$key"
(cd "$instdir" && wine kalnor.exe >/dev/null 2>&1 &)
check "the installed copy starts" await '[ -n "$(main_window)" ]' 60
close_window "$(main_window)"
check "closing ends the installed copy" await '! running && [ -z "$(main_window)" ]' 30
timeout 60 wineserver -w
check "the installed copy keeps its settings under %APPDATA%" lines_ok "$appdata/kalnor.ini"
check "the installed copy wrote nothing beside itself" test ! -e "$instdir/kalnor.ini"

wine "$instdir/uninstall.exe" /S >/dev/null 2>&1
check "the silent uninstaller removes the program" await '[ ! -e "$instdir" ]' 60
check "the uninstaller removes the Start-menu entry" \
  bash -c '! find "$0" -iname "kalnor*.lnk" | grep -q .' "$c/users/$user"
check "the uninstaller leaves the user's settings" test -f "$appdata/kalnor.ini"
check "the uninstaller leaves the programs list" bash -c '! wine reg query "$0" >/dev/null 2>&1' "$key"


# Every switch combination, each installed and removed again.
for mode in "" /CurrentUser /AllUsers; do
  for dir in "" 'C:\kalnor2' 'C:\ツール\かるのる 2'; do
    hive=$hkcu links=$user_links expected=${dir:-$per_user_dir}
    if [ "$mode" = /AllUsers ]; then hive=$hklm links=$all_links expected=${dir:-$all_users_dir}; fi
    what="setup.exe /S${mode:+ $mode}${dir:+ /D=$dir}"
    run_setup /S $mode ${dir:+"/D=$dir"}
    folder=$(unix_path "$expected")
    check "$what installs into $expected" test -f "$folder/kalnor.exe" -a -f "$folder/uninstall.exe"
    check "$what registers that folder in its programs list" \
      test "$(regval "$hive\\Uninstall\\kalnor" InstallLocation)" = "$expected"
    check "$what makes its Start-menu entry" has_link "$links"
    registered_uninstall "$hive"
    check "$what: its uninstaller removes it again" \
      eval '[ ! -e "$folder" ] && ! has_link "$links"'
    timeout 60 wineserver -w
  done
done

# A copy for all users and one for this user side by side: everything each installation wrote
# (its files, its programs-list entry, its Start-menu entry, its Run value).
autostart() { # autostart HIVE FOLDER: the Run value "start with Windows" writes
  LANG=C.UTF-8 wine reg add "$1\\Run" /v kalnor /d "\"$2\\kalnor.exe\"" /f >/dev/null 2>&1
}
whole() { # whole HIVE FOLDER LINKS
  local folder
  folder=$(unix_path "$2")
  [ -f "$folder/kalnor.exe" ] && [ -f "$folder/uninstall.exe" ] && has_link "$3" &&
    [ "$(regval "$1\\Uninstall\\kalnor" InstallLocation)" = "$2" ] &&
    [ "$(regval "$1\\Run" kalnor)" = "\"$2\\kalnor.exe\"" ]
}
gone() { # gone HIVE FOLDER LINKS
  [ ! -e "$(unix_path "$2")" ] && ! has_link "$3" &&
    ! regval "$1\\Uninstall\\kalnor" InstallLocation >/dev/null &&
    ! regval "$1\\Run" kalnor >/dev/null
}
all_users=("$hklm" "$all_users_dir" "$all_links")
this_user=("$hkcu" "$per_user_dir" "$user_links")
both() {
  run_setup /S /AllUsers
  run_setup /S /CurrentUser /KeepOther
  autostart "$hklm" "$all_users_dir"
  autostart "$hkcu" "$per_user_dir"
  whole "${all_users[@]}" && whole "${this_user[@]}"
}
declare -A called=([all_users]="the copy for all users" [this_user]="this user's copy")
for own in all_users this_user; do
  other=this_user
  [ "$own" = this_user ] && other=all_users
  declare -n mine=$own theirs=$other
  check "both copies installed (/KeepOther), each with its Run value" both
  LANG=C.UTF-8 wine "$(unix_path "${mine[1]}")/uninstall.exe" /S >/dev/null 2>&1
  check "uninstall.exe /S of ${called[$own]}, started by its path, removes all it wrote" \
    await "gone ${mine[*]@Q}" 60
  check "... and leaves ${called[$other]} whole" whole "${theirs[@]}"
  LANG=C.UTF-8 wine "$(unix_path "${theirs[1]}")/uninstall.exe" /S >/dev/null 2>&1
  await "gone ${theirs[*]@Q}" 60
  unset -n mine theirs
  timeout 60 wineserver -w
done

# An install into another folder moves the installation: the earlier folder's copy goes.
run_setup /S
run_setup /S '/D=C:\kalnor moved'
check "an install into another folder removes the earlier folder's copy" \
  test ! -e "$(unix_path "$per_user_dir")"
check "... and its entry names the new folder, with one Start-menu entry" \
  eval '[ "$(regval "$hkcu\\Uninstall\\kalnor" InstallLocation)" = "C:\\kalnor moved" ] &&
        [ "$(compgen -G "$user_links/kalnor*.lnk" | wc -l)" -eq 1 ]'
LANG=C.UTF-8 wine "$(unix_path 'C:\kalnor moved')/uninstall.exe" /S >/dev/null 2>&1
await "[ ! -e \"\$(unix_path 'C:\\kalnor moved')\" ]" 60
timeout 60 wineserver -w

# An install in one mode removes the other mode's copy, silently (and says so interactively).
run_setup /S /CurrentUser
autostart "$hkcu" "$per_user_dir"
run_setup /S /AllUsers
check "setup.exe /S /AllUsers removes this user's copy" gone "${this_user[@]}"
autostart "$hklm" "$all_users_dir"
check "... and installs for all users" whole "${all_users[@]}"
run_setup /S /CurrentUser
check "setup.exe /S /CurrentUser removes the copy for all users" gone "${all_users[@]}"
autostart "$hkcu" "$per_user_dir"
check "... and installs for this user" whole "${this_user[@]}"
LANG=C.UTF-8 wine "$(unix_path "$per_user_dir")/uninstall.exe" /S >/dev/null 2>&1
await "gone ${this_user[*]@Q}" 60
timeout 60 wineserver -w

# A running kalnor. The uninstaller and an upgrade end it, and it writes its settings.
installed=$(unix_path "$per_user_dir")
unzip -p "$zip" "kalnor-$version-win64/kalnor.exe" > "$work/kalnor.exe"
ended() { ! running; }
start_installed() {
  (cd "$installed" && wine kalnor.exe >/dev/null 2>&1 &)
  await '[ -n "$(main_window)" ]' 60
}
run_setup /S
rm -f "$appdata/kalnor.ini"
check "the installed copy starts" start_installed
LANG=C.UTF-8 wine "$installed/uninstall.exe" /S >/dev/null 2>&1
check "uninstall.exe /S with kalnor running ends it" await '! running' 60
check "... and kalnor writes its settings as it ends" await 'lines_ok "$appdata/kalnor.ini"' 10
check "... then every file goes, and the programs-list entry" await "gone ${this_user[*]@Q}" 60
timeout 60 wineserver -w

run_setup /S
# As an upgrade finds it: an older kalnor.exe, running.
printf 'older' >> "$installed/kalnor.exe"
rm -f "$appdata/kalnor.ini"
check "the older installed copy starts" start_installed
run_setup /S
check "setup.exe /S over a running copy succeeds" test $? -eq 0
check "... having ended it" ended
check "... which wrote its settings as it ended" lines_ok "$appdata/kalnor.ini"
check "... and replaces its files" cmp -s "$installed/kalnor.exe" "$work/kalnor.exe"
timeout 60 wineserver -w

# A kalnor that does not end (a stand-in without windows that holds the lock).
cp "$build/bin/winbackend_helper.exe" "$installed/kalnor.exe"
(cd "$installed" && exec wine kalnor.exe lock >/dev/null 2>&1) &
stuck=$!
await running 30
# With _?= the uninstaller runs in place and its exit code is the caller's.
LANG=C.UTF-8 wine cmd /c "$per_user_dir\\uninstall.exe /S _?=$per_user_dir" >/dev/null 2>&1
check "uninstall.exe /S with a kalnor that does not end fails with exit code 2" test $? -eq 2
check "... and removes nothing" bash -c '[ -f "$0/uninstall.exe" ] && [ -f "$0/Qt6Core.dll" ]' \
  "$installed"
registered() { regval "$hkcu\\Uninstall\\kalnor" InstallLocation >/dev/null; }
check "... and keeps the programs-list entry" registered
run_setup /S
check "setup.exe /S over a kalnor that does not end fails with exit code 2" test $? -eq 2
check "... and writes nothing" cmp -s "$installed/kalnor.exe" "$build/bin/winbackend_helper.exe"
kill "$stuck" 2>/dev/null
await '! running' 30
# Waited for with _?=, the uninstaller runs from the folder: all but itself goes.
run_setup /S
LANG=C.UTF-8 wine cmd /c "$per_user_dir\\uninstall.exe /S _?=$per_user_dir" >/dev/null 2>&1
check "uninstall.exe /S _?=<its folder> succeeds with exit code 0" test $? -eq 0
check "... leaving only uninstall.exe, and no programs-list entry" \
  eval '[ "$(ls "$installed")" = uninstall.exe ] && ! registered'
rm -rf "$installed"
timeout 60 wineserver -w

# What the programs list and the Start menu show.
regdword() { # regdword KEY NAME: a DWORD value in decimal; fails when there is none
  rm -f "$work/export.reg"
  LANG=C.UTF-8 wine regedit /E "Z:${work//\//\\}\\export.reg" "$1" >/dev/null 2>&1
  [ -f "$work/export.reg" ] || return 1
  local hex
  hex=$(iconv -f UTF-16LE -t UTF-8 "$work/export.reg" | tr -d '\r' |
    sed -n "s/^\"$2\"=dword:\([0-9a-f]*\)$/\1/p" | grep .) && echo $((16#$hex))
}
run_setup /S
size=$(regdword "$hkcu\\Uninstall\\kalnor" EstimatedSize)
actual=$(du -sk "$installed" | cut -f1)
check "the programs-list entry gives the installed size ($actual KB)" \
  test "${size:-0}" -gt $((actual * 9 / 10)) -a "${size:-0}" -lt $((actual * 11 / 10))
check "... and a help link, the installed help page" \
  test "$(regval "$hkcu\\Uninstall\\kalnor" HelpLink)" = "$per_user_dir\\kalnor.html"
link=$(compgen -G "$user_links/kalnor*.lnk" | head -1)
check "the Start-menu entry's name holds 数式電卓 and かるのる" \
  bash -c '[[ $(basename "$0") == *数式電卓*かるのる* ]]' "$link"
check "... and its description 電卓" \
  python3 -c 'import sys; sys.exit("電卓".encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$link"

# The shortcut key: off by default; /Hotkey=1 makes the Start-menu entry kalnor.exe --toggle with
# Ctrl+Alt+K (the link's header holds the key: K with Ctrl and Alt), kept over an upgrade.
link_hotkey() { python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); print(d[0x40:0x42].hex())' "$link"; }
link_toggles() {
  python3 -c 'import sys; sys.exit("--toggle".encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$link"
}
check "the Start-menu entry has no shortcut key by default" test "$(link_hotkey)" = 0000
plain_link() { ! link_toggles; }
check "... and starts kalnor.exe plainly" plain_link
run_setup /S /Hotkey=1
link=$(compgen -G "$user_links/kalnor*.lnk" | head -1)
check "setup.exe /S /Hotkey=1 gives the Start-menu entry Ctrl+Alt+K" test "$(link_hotkey)" = 4b06
check "... and the target kalnor.exe --toggle" link_toggles
run_setup /S
check "an upgrade keeps the shortcut key" test "$(link_hotkey)" = 4b06
run_setup /S /Hotkey=0
check "setup.exe /S /Hotkey=0 takes it away" test "$(link_hotkey)" = 0000

# "Start with Windows": switched silently, kept over an upgrade, and unchecked it removes the
# Run value an earlier install wrote.
run_value() { regval "$hkcu\\Run" kalnor; }
run_setup /S /Autostart=1
check "setup.exe /S /Autostart=1 writes the Run value" test "$(run_value)" = "\"$per_user_dir\\kalnor.exe\""
run_setup /S
check "an upgrade keeps it" test "$(run_value)" = "\"$per_user_dir\\kalnor.exe\""
no_run_value() { ! run_value >/dev/null; }
autostart "$hkcu" "$per_user_dir" # as an earlier install wrote it
run_setup /S /Autostart=0
check "setup.exe /S /Autostart=0 removes the Run value an earlier install wrote" no_run_value
run_setup /S
check "an upgrade keeps it off" no_run_value

# The uninstaller removes the single-instance lock (and its folder, left empty), never the
# settings.
lock=$c/users/$user/AppData/Local/kalnor/kalnor.lock
start_installed
close_window "$(main_window)"
await '! running' 30
check "kalnor leaves its lock file" test -f "$lock"
LANG=C.UTF-8 wine "$installed/uninstall.exe" /S >/dev/null 2>&1
await "gone ${this_user[*]@Q}" 60
check "the uninstaller removes the lock file and its folder" test ! -e "$(dirname "$lock")"
check "... and leaves the settings" lines_ok "$appdata/kalnor.ini"

# Neither the installer nor the uninstaller asks for elevation itself: a per-user install runs
# as the user (for all users the installer asks, and restarts itself elevated).
manifest_level() { grep -a -o 'requestedExecutionLevel level="[A-Za-z]*"' "$1" | head -1; }
run_setup /S
check "setup.exe runs as the user who starts it (asInvoker)" \
  test "$(manifest_level "$setup")" = 'requestedExecutionLevel level="asInvoker"'
check "so does uninstall.exe" \
  test "$(manifest_level "$installed/uninstall.exe")" = 'requestedExecutionLevel level="asInvoker"'
LANG=C.UTF-8 wine "$installed/uninstall.exe" /S >/dev/null 2>&1
await "gone ${this_user[*]@Q}" 60
timeout 60 wineserver -w
