#!/usr/bin/env bash
# The real kalnor binary on a platform plug-in that cannot start, and on native Wayland.
#   platform_test.sh KALNOR_BINARY CASE
# CASE: noplugin | wayland
#   noplugin  QT_QPA_PLATFORM names no plug-in: one line in Japanese on stderr and a failure status,
#             not Qt's English message and abort (status 134).
#   wayland   a headless Weston: kalnor starts on Qt's Wayland plug-in, runs, and ends on SIGTERM
#             with its settings written. Skipped (77) where Weston is not installed; the plug-in
#             itself is what `make run` installs, so its absence fails.
set -euo pipefail

binary=$1
case_name=$2
work=$(mktemp -d)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -9 "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL (platform $case_name): $*" >&2
    [ -s "$work/kalnor.err" ] && sed 's/^/kalnor: /' "$work/kalnor.err" | tail -n 20 >&2
    exit 1
}

export LC_ALL=C.UTF-8
mkdir -p "$work/bin" "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
cp "$binary" "$work/bin/kalnor"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
export ASAN_OPTIONS=detect_leaks=0
unset DISPLAY WAYLAND_DISPLAY SESSION_MANAGER

case $case_name in
noplugin)
    status=0
    QT_QPA_PLATFORM=nonexistent timeout 30 "$work/bin/kalnor" >"$work/kalnor.out" 2>"$work/kalnor.err" ||
        status=$?
    [ "$status" -ne 0 ] || fail "it started without a platform plug-in"
    [ "$status" -ne 134 ] || fail "it ended with Qt's abort (status 134)"
    [ "$status" -ne 124 ] || fail "it did not end"
    [ "$(wc -l <"$work/kalnor.err")" -eq 1 ] || fail "stderr holds more than one line"
    grep -q '^kalnor: 画面を開けません.*「nonexistent」' "$work/kalnor.err" ||
        fail "stderr does not say it in Japanese: $(cat "$work/kalnor.err")"
    ;;
wayland)
    command -v weston >/dev/null || { echo "SKIP (platform wayland): weston is not installed"; exit 77; }
    qtplugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
    ls "$qtplugins"/platforms/libqwayland-*.so >/dev/null 2>&1 ||
        fail "Qt's Wayland plug-in is not installed (qt6-wayland; scripts/deps run installs it)"
    weston --backend=headless-backend.so --socket=kalnor-wayland --idle-time=0 \
        >"$work/weston.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/kalnor-wayland" ] && break; sleep 0.1; done
    [ -S "$XDG_RUNTIME_DIR/kalnor-wayland" ] || { echo "SKIP (platform wayland): weston did not start: $(tail -n 3 "$work/weston.log")"; exit 77; }
    WAYLAND_DISPLAY=kalnor-wayland QT_QPA_PLATFORM=wayland "$work/bin/kalnor" \
        >"$work/kalnor.out" 2>"$work/kalnor.err" &
    kalnor=$!
    pids+=("$kalnor")
    sleep 3
    kill -0 "$kalnor" 2>/dev/null || fail "it did not keep running on Wayland"
    kill -TERM "$kalnor"
    status=0
    wait "$kalnor" || status=$?
    [ "$status" -eq 0 ] || fail "it ended with status $status on SIGTERM"
    [ "$(wc -l <"$work/bin/kalnor.ini" 2>/dev/null || echo 0)" -eq 7 ] ||
        fail "no settings were written on SIGTERM"
    ;;
*)
    echo "platform_test.sh: unknown case '$case_name'" >&2
    exit 2
    ;;
esac
echo "PASS (platform $case_name)"
