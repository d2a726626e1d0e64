#!/usr/bin/env python3
"""A notification area that takes the selection and never docks an icon: it owns
_NET_SYSTEM_TRAY_S<screen>, announces itself with a MANAGER message as a tray does, and then
ignores every dock request. Runs until killed or the server ends; prints "owner" once it holds the selection.

    fake_tray.py        (DISPLAY from the environment)
"""
import ctypes
import sys

from xlib import STRUCTURE_NOTIFY_MASK, client_message, open_display, x11

display = open_display()
screen = x11.XDefaultScreen(display)
root = x11.XRootWindow(display, screen)
window = x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
selection = x11.XInternAtom(display, b"_NET_SYSTEM_TRAY_S%d" % screen, 0)
x11.XSetSelectionOwner(display, selection, window, 0)
if x11.XGetSelectionOwner(display, selection) != window:
    sys.exit("could not take the selection")
# 0: CurrentTime
event = client_message(root, x11.XInternAtom(display, b"MANAGER", 0), 0, selection, window)
x11.XSendEvent(display, root, 0, STRUCTURE_NOTIFY_MASK, ctypes.byref(event))
x11.XFlush(display)
print("owner", flush=True)
# Every event is read and ignored, dock requests included; Xlib ends the program when the
# server goes away.
while True:
    x11.XNextEvent(display, ctypes.byref(event))
