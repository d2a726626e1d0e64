# Sourced by the end-to-end scripts: what every one of them sets up the same way.
#   A UTF-8 locale whatever the caller's (none at all, or C): the window titles are Japanese, and
#   Qt warns on stderr under a locale that is not UTF-8. C.UTF-8 is on every Debian system.
#   start_x_server: an Xvfb server of the test's own. Needs $work, the array pids and fail.
export LC_ALL=C.UTF-8
unset LANGUAGE
# The Python helpers beside the scripts leave no compiled copies in the source tree.
export PYTHONDONTWRITEBYTECODE=1

# A display number the server picks itself, so that parallel runs never collide, and a cookie of
# our own, so that no program of another run that outlived its server can reach this one (the
# server takes every cookie in its file, whatever display the entry names). Exports DISPLAY and
# XAUTHORITY.
start_x_server() {
    local cookie fd display=
    export XAUTHORITY=$work/xauthority
    cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    xauth -q -f "$XAUTHORITY" add :0 . "$cookie"
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -auth "$XAUTHORITY" -screen 0 1280x800x24 -nolisten tcp -noreset \
        >"$work/xvfb.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do
        read -r -t 0.1 -u "$fd" display || true
        [ -n "$display" ] && break
    done
    [ -n "$display" ] || fail "Xvfb did not start"
    export DISPLAY=:$display
    xauth -q -f "$XAUTHORITY" add "$DISPLAY" . "$cookie"
}
