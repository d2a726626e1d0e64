# Sourced by the end-to-end scripts: what every one of them sets up the same way.
#   A UTF-8 locale whatever the caller's (none at all, or C): the window titles are Japanese, and
#   Qt warns on stderr under a locale that is not UTF-8. C.UTF-8 is on every Debian system.
#   start_x_server: an Xvfb server of the test's own. Needs $work, the array pids and fail.
#   own PID, end_own PID...: whether a process is still a running child of this script, and
#   SIGKILL for those of the given processes that are.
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

# A process id names the process only while it runs: once it has ended, the id may come round to
# another process of the machine's (soon, where pid_max is 32768 and tests start thousands of
# processes a second), which a plain kill at the clean-up would end instead. So only a child of
# this script's that has not ended yet is signalled.
own() { # PID
    local stat state ppid
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    # The fields after the command's name, which may hold spaces and parentheses.
    read -r state ppid _ <<<"${stat##*) }"
    [ "$state" != Z ] && [ "$ppid" = "$$" ]
}
end_own() { # PID... (quietly: no job notices from the shell either)
    local p
    for p in "$@"; do
        if own "$p"; then kill -9 "$p" || true; fi
    done
} 2>/dev/null
