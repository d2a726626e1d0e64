"""An X desktop for the benchmarks that start kalnor: Xvfb on a free display, a notification area
(trayer), a minimal X client that sees top-level windows being mapped, a fresh HOME per start,
and the processes started for them stopped again on every path. Used by bench/footprint and
bench/startup.
"""

import ctypes
import os
import select
import signal
import struct
import subprocess
import time

WINDOW_TIMEOUT = 20.0  # seconds from exec to the first window


class BenchError(Exception):
    pass


class Interrupted(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# A minimal X client on libxcb: it sees windows being mapped the moment it happens, and, unlike
# Xlib, never ends the process when the server goes away.

class _ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


def _load_xcb():
    xcb = ctypes.CDLL("libxcb.so.1")
    vp, u8, u16, u32, cookie = (ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16,
                                ctypes.c_uint32, ctypes.c_uint)
    protos = {
        "xcb_connect": (vp, [ctypes.c_char_p, ctypes.c_void_p]),
        "xcb_connection_has_error": (ctypes.c_int, [vp]),
        "xcb_disconnect": (None, [vp]),
        "xcb_get_setup": (vp, [vp]),
        "xcb_setup_roots_iterator": (_ScreenIterator, [vp]),
        "xcb_get_file_descriptor": (ctypes.c_int, [vp]),
        "xcb_flush": (ctypes.c_int, [vp]),
        "xcb_poll_for_event": (vp, [vp]),
        "xcb_change_window_attributes": (cookie, [vp, u32, u32, ctypes.POINTER(u32)]),
        "xcb_intern_atom": (cookie, [vp, u8, u16, ctypes.c_char_p]),
        "xcb_intern_atom_reply": (vp, [vp, cookie, vp]),
        "xcb_get_property": (cookie, [vp, u8, u32, u32, u32, u32, u32]),
        "xcb_get_property_reply": (vp, [vp, cookie, vp]),
        "xcb_get_property_value": (vp, [vp]),
        "xcb_get_property_value_length": (ctypes.c_int, [vp]),
        "xcb_query_tree": (cookie, [vp, u32]),
        "xcb_query_tree_reply": (vp, [vp, cookie, vp]),
        "xcb_query_tree_children": (ctypes.POINTER(u32), [vp]),
        "xcb_query_tree_children_length": (ctypes.c_int, [vp]),
        "xcb_get_selection_owner": (cookie, [vp, u32]),
        "xcb_get_selection_owner_reply": (vp, [vp, cookie, vp]),
        "xcb_get_window_attributes": (cookie, [vp, u32]),
        "xcb_get_window_attributes_reply": (vp, [vp, cookie, vp]),
        "xcb_set_input_focus": (cookie, [vp, u8, u32, u32]),
        "xcb_send_event": (cookie, [vp, u8, u32, u32, ctypes.c_char_p]),
    }
    for name, (res, args) in protos.items():
        f = getattr(xcb, name)
        f.restype, f.argtypes = res, args
    libc = ctypes.CDLL(None)
    libc.free.argtypes, libc.free.restype = [ctypes.c_void_p], None
    return xcb, libc


_xcb = None
_libc = None

MAP_NOTIFY = 19
CLIENT_MESSAGE = 33
CW_EVENT_MASK = 1 << 11
EVENT_MASK_SUBSTRUCTURE_NOTIFY = 1 << 19
ATOM_CARDINAL = 6
MAP_STATE_VIEWABLE = 2
INPUT_FOCUS_POINTER_ROOT = 1


class XConnection:
    def __init__(self, display):
        global _xcb, _libc
        if _xcb is None:
            _xcb, _libc = _load_xcb()
        self.c = _xcb.xcb_connect(display.encode(), None)
        if not self.c or _xcb.xcb_connection_has_error(self.c):
            self.close()
            raise BenchError(f"cannot connect to X display {display}")
        screen = _xcb.xcb_setup_roots_iterator(_xcb.xcb_get_setup(self.c)).data
        self.root = ctypes.cast(screen, ctypes.POINTER(ctypes.c_uint32))[0]
        self.fd = _xcb.xcb_get_file_descriptor(self.c)
        self.net_wm_pid = self.atom("_NET_WM_PID")

    def close(self):
        if self.c:
            _xcb.xcb_disconnect(self.c)
            self.c = None

    def _reply(self, fn, cookie):
        r = fn(self.c, cookie, None)
        if not r:
            return None
        return r

    def atom(self, name):
        b = name.encode()
        r = self._reply(_xcb.xcb_intern_atom_reply, _xcb.xcb_intern_atom(self.c, 0, len(b), b))
        if r is None:
            raise BenchError(f"X: no atom {name}")
        try:
            return struct.unpack_from("=I", ctypes.string_at(r, 12), 8)[0]
        finally:
            _libc.free(r)

    def watch_root(self):
        """Reports every child of the root window that is mapped from now on."""
        mask = (ctypes.c_uint32 * 1)(EVENT_MASK_SUBSTRUCTURE_NOTIFY)
        _xcb.xcb_change_window_attributes(self.c, self.root, CW_EVENT_MASK, mask)
        _xcb.xcb_flush(self.c)

    def events(self):
        """The events waiting now, each as (receive time, 32 raw bytes)."""
        out = []
        while True:
            e = _xcb.xcb_poll_for_event(self.c)
            if not e:
                break
            out.append((time.monotonic(), ctypes.string_at(e, 32)))
            _libc.free(e)
        if _xcb.xcb_connection_has_error(self.c):
            raise BenchError("X server connection lost")
        return out

    def pid_of(self, window):
        cookie = _xcb.xcb_get_property(self.c, 0, window, self.net_wm_pid, ATOM_CARDINAL, 0, 1)
        r = self._reply(_xcb.xcb_get_property_reply, cookie)
        if r is None:
            return None
        try:
            fmt = ctypes.string_at(r, 2)[1]
            if fmt != 32 or _xcb.xcb_get_property_value_length(r) < 4:
                return None
            return ctypes.cast(_xcb.xcb_get_property_value(r), ctypes.POINTER(ctypes.c_uint32))[0]
        finally:
            _libc.free(r)

    def children(self, window):
        r = self._reply(_xcb.xcb_query_tree_reply, _xcb.xcb_query_tree(self.c, window))
        if r is None:
            return []
        try:
            n = _xcb.xcb_query_tree_children_length(r)
            kids = _xcb.xcb_query_tree_children(r)
            return [kids[i] for i in range(n)]
        finally:
            _libc.free(r)

    def map_state(self, window):
        """(map state, override-redirect) of a window, or None when it is gone."""
        cookie = _xcb.xcb_get_window_attributes(self.c, window)
        r = self._reply(_xcb.xcb_get_window_attributes_reply, cookie)
        if r is None:
            return None
        try:
            b = ctypes.string_at(r, 28)
            return b[26], b[27]
        finally:
            _libc.free(r)

    def focus(self, window):
        """Gives a window the keyboard focus, as a window manager does with a new window."""
        _xcb.xcb_set_input_focus(self.c, INPUT_FOCUS_POINTER_ROOT, window, 0)
        _xcb.xcb_flush(self.c)

    def close_window(self, window):
        """Asks a window to close as a window manager's close button does."""
        protocols, delete = self.atom("WM_PROTOCOLS"), self.atom("WM_DELETE_WINDOW")
        event = struct.pack("=BBHII5I", CLIENT_MESSAGE, 32, 0, window, protocols, delete, 0, 0,
                            0, 0)
        _xcb.xcb_send_event(self.c, 0, window, 0, event)
        _xcb.xcb_flush(self.c)

    def selection_owner(self, atom):
        cookie = _xcb.xcb_get_selection_owner(self.c, atom)
        r = self._reply(_xcb.xcb_get_selection_owner_reply, cookie)
        if r is None:
            return 0
        try:
            return struct.unpack_from("=I", ctypes.string_at(r, 12), 8)[0]
        finally:
            _libc.free(r)

    def windows_of(self, pid):
        """Viewable windows of a process: (top-level ones, embedded ones such as a tray icon)."""
        top, embedded = [], []
        stack = [(w, True) for w in self.children(self.root)]
        while stack:
            w, is_top = stack.pop()
            state = self.map_state(w)
            if state is None or state[0] != MAP_STATE_VIEWABLE:
                continue
            if self.pid_of(w) == pid:
                if not is_top:
                    embedded.append(w)
                elif not state[1]:
                    top.append(w)
            stack.extend((c, False) for c in self.children(w))
        return top, embedded


# ---------------------------------------------------------------------------------------------
# Processes: every one started here is stopped again on every path, children before servers.

_live = []  # (Popen, name), in start order
_connections = []


def start_process(name, argv, **kw):
    p = subprocess.Popen(argv, stdin=subprocess.DEVNULL, start_new_session=True, **kw)
    _live.append((p, name))
    return p


def stop_process(p):
    if p.poll() is None:
        for sig, grace in ((signal.SIGTERM, 2.0), (signal.SIGKILL, 5.0)):
            try:
                os.killpg(p.pid, sig)  # its own session: the process and what it started
            except ProcessLookupError:
                pass
            try:
                p.wait(grace)
                break
            except subprocess.TimeoutExpired:
                continue
    else:
        try:
            os.killpg(p.pid, signal.SIGKILL)  # leftovers of a program that has ended
        except (ProcessLookupError, PermissionError):
            pass
    for i, (q, _) in enumerate(_live):
        if q is p:
            del _live[i]
            break


def stop_all():
    # X clients first: a server that goes away under a connection is harmless with xcb, but
    # closing ours first keeps the servers' shutdown quick.
    while _connections:
        _connections.pop().close()
    while _live:
        stop_process(_live[-1][0])


def on_signal(signum, _frame):
    raise Interrupted(signal.Signals(signum))


class Desktop:
    """An Xvfb on a free display, with a notification area when asked."""

    def __init__(self, workdir, tray):
        self.xvfb = self.trayer = self.x = None
        self.logpath = os.path.join(workdir, "desktop.log")
        self.log = open(self.logpath, "wb")
        try:
            self._start_server()
            if tray:
                self._start_tray()
        except BaseException:
            self.close()
            raise

    def _start_server(self):
        r, w = os.pipe()
        try:
            # -displayfd: the server takes the first free display and writes its number.
            self.xvfb = start_process("Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0",
                                        "1280x1024x24", "-dpi", "96", "-nolisten", "tcp",
                                        "-noreset"],
                               pass_fds=(w,), stdout=self.log, stderr=subprocess.STDOUT)
            os.close(w)
            w = -1
            number = b""
            deadline = time.monotonic() + 10
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([r], [], [], left)[0]:
                    raise BenchError("Xvfb did not report a display in 10 s")
                chunk = os.read(r, 16)
                if not chunk:
                    raise BenchError("Xvfb ended at start-up:\n" + log_tail(self.logpath))
                number += chunk
        finally:
            os.close(r)
            if w >= 0:
                os.close(w)
        self.display = ":" + number.decode().strip()
        self.x = XConnection(self.display)
        _connections.append(self.x)

    def _start_tray(self):
        env = dict(os.environ, DISPLAY=self.display)
        self.trayer = start_process("trayer", ["trayer", "--edge", "bottom", "--align", "right",
                                        "--widthtype", "request", "--height", "32",
                                        "--transparent", "false"],
                             env=env, stdout=self.log, stderr=subprocess.STDOUT)
        tray_atom = self.x.atom("_NET_SYSTEM_TRAY_S0")
        deadline = time.monotonic() + 10
        while not self.x.selection_owner(tray_atom):
            if self.trayer.poll() is not None or time.monotonic() > deadline:
                raise BenchError("trayer did not take the notification area:\n"
                                 + log_tail(self.logpath))
            time.sleep(0.02)

    def close(self):
        if self.x:
            if self.x in _connections:
                _connections.remove(self.x)
            self.x.close()
        for p in (self.trayer, self.xvfb):
            if p:
                stop_process(p)
        self.log.close()


def fresh_home(rundir):
    home = os.path.join(rundir, "home")
    env = {
        "PATH": os.environ.get("PATH", "/usr/local/bin:/usr/bin:/bin"),
        "HOME": home,
        "USER": os.environ.get("USER", "bench"),
        "LOGNAME": os.environ.get("LOGNAME", os.environ.get("USER", "bench")),
        "LANG": "C.UTF-8",
        "QT_QPA_PLATFORM": "xcb",
        "XDG_CONFIG_HOME": os.path.join(home, ".config"),
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": os.path.join(rundir, "runtime"),
    }
    # No session bus: no program may reach the caller's, nor start one of its own.
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(rundir, "runtime", "no-bus")
    for k in ("XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"):
        os.makedirs(env[k], exist_ok=True)
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
    return env


def log_tail(path, lines=15):
    try:
        with open(path, "rb") as f:
            text = f.read().decode(errors="replace").splitlines()
    except OSError:
        return ""
    return "\n".join("    " + s for s in text[-lines:])


def wait_for_window(x, proc, t0, check_alive):
    """The time a top-level window of the process was mapped, and the window (tooltips, pop-ups
    and tray icons are override-redirect or not children of the root, so they do not count).
    The window then gets the focus, so that idle while shown includes what a focused window does
    (a blinking caret), as on a desktop."""
    deadline = t0 + WINDOW_TIMEOUT
    while True:
        asked = False
        for t, e in x.events():
            if e[0] & 0x7F != MAP_NOTIFY:
                continue
            event_window, window, override_redirect = struct.unpack_from("=IIB", e, 4)
            if event_window != x.root or override_redirect:
                continue
            asked = True
            if x.pid_of(window) == proc.pid:
                x.focus(window)
                return t, window
        check_alive("before showing a window")
        left = deadline - time.monotonic()
        if left <= 0:
            raise BenchError(f"no window in {WINDOW_TIMEOUT:.0f} s")
        # A reply may have brought further events along, already read from the socket: take
        # them at once rather than wait for the socket.
        select.select([x.fd], [], [], 0 if asked else min(left, 0.1))
