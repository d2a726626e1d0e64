#!/usr/bin/env python3
"""A notification area that takes the selection and never docks an icon: it owns
_NET_SYSTEM_TRAY_S<screen>, announces itself with a MANAGER message as a tray does, and then
ignores every dock request. Runs until killed or the server ends; prints "owner" once it holds the selection.

    fake_tray.py        (DISPLAY from the environment)
"""
import ctypes
import sys

x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultScreen.argtypes = [ctypes.c_void_p]
x11.XRootWindow.restype = ctypes.c_ulong
x11.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XCreateSimpleWindow.restype = ctypes.c_ulong
x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                    ctypes.c_ulong]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong,
                                   ctypes.c_ulong]
x11.XGetSelectionOwner.restype = ctypes.c_ulong
x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


CLIENT_MESSAGE = 33
STRUCTURE_NOTIFY_MASK = 1 << 17
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("cannot open the display")
screen = x11.XDefaultScreen(display)
root = x11.XRootWindow(display, screen)
window = x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
selection = x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S%d" % screen, 0)
x11.XSetSelectionOwner(display, selection, window, 0)
if x11.XGetSelectionOwner(display, selection) != window:
    sys.exit("could not take the selection")
event = XEvent()
event.xclient.type = CLIENT_MESSAGE
event.xclient.window = root
event.xclient.message_type = x11.XInternAtom(display, b"MANAGER", 0)
event.xclient.format = 32
event.xclient.data[0] = 0  # CurrentTime
event.xclient.data[1] = selection
event.xclient.data[2] = window
x11.XSendEvent(display, root, 0, STRUCTURE_NOTIFY_MASK, ctypes.byref(event))
x11.XFlush(display)
print("owner", flush=True)
# Every event is read and ignored, dock requests included; Xlib ends the program when the
# server goes away.
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
while True:
    x11.XNextEvent(display, ctypes.byref(event))
