#!/usr/bin/env python3
"""Asks a window to close as a window manager's close button does: a WM_DELETE_WINDOW message.

    wm_delete.py WINDOW_ID        (DISPLAY from the environment)
"""
import ctypes
import sys

from xlib import client_message, open_display, x11

display = open_display()
window = int(sys.argv[1], 0)
# 0: CurrentTime
event = client_message(window, x11.XInternAtom(display, b"WM_PROTOCOLS", 0),
                       x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0), 0)
if not x11.XSendEvent(display, window, 0, 0, ctypes.byref(event)):
    sys.exit("XSendEvent failed")
x11.XFlush(display)
x11.XCloseDisplay(display)
