#!/usr/bin/env python3
"""Prints the X server's time now, as a desktop's key binding gives its launch the time of the key
press (in the startup id's "_TIME" part): a property changed on a window of its own, and the
time of the change's notice read back."""
import ctypes

from xlib import open_display, x11

PROPERTY_NOTIFY = 28
PROPERTY_CHANGE_MASK = 1 << 22
PROP_MODE_REPLACE = 0


class XPropertyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("atom", ctypes.c_ulong), ("time", ctypes.c_ulong), ("state", ctypes.c_int)]


class Event(ctypes.Union):
    _fields_ = [("xproperty", XPropertyEvent), ("pad", ctypes.c_long * 24)]


x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
x11.XWindowEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long, ctypes.c_void_p]

display = open_display()
root = x11.XRootWindow(display, x11.XDefaultScreen(display))
window = x11.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
x11.XSelectInput(display, window, PROPERTY_CHANGE_MASK)
atom = x11.XInternAtom(display, b"KALNOR_E2E_TIME", 0)
x11.XChangeProperty(display, window, atom, atom, 8, PROP_MODE_REPLACE, b"", 0)
event = Event()
x11.XWindowEvent(display, window, PROPERTY_CHANGE_MASK, ctypes.byref(event))
print(event.xproperty.time)
x11.XCloseDisplay(display)
