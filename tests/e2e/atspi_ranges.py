#!/usr/bin/env python3
"""What a screen reader's range calls over AT-SPI get from the running kalnor.

  atspi_ranges.py texts [COUNT]   every text object answers the ranges a client may give
                                  (to INT_MAX, to -1, from INT_MIN, reversed, empty), the whole
                                  text alike however its ends are given; with COUNT, that many
                                  objects were found
  atspi_ranges.py long            the expression box takes 100,001 characters, its whole range is
                                  measured, and an insertion's length past its text inserts the
                                  text given
Exits 1 with what went wrong. Each call that never returns fails after AT-SPI's 25 s.
"""
import sys
import time

import pyatspi

INT_MAX, INT_MIN = 2**31 - 1, -(2**31)
RANGES = [(0, INT_MAX), (0, -1), (INT_MIN, -1), (INT_MIN, INT_MAX), (INT_MAX, INT_MIN), (5, 2),
          (INT_MAX, INT_MAX), (INT_MIN, INT_MIN), (INT_MAX - 1, INT_MAX)]


def fail(what):
    print(what, file=sys.stderr)
    sys.exit(1)


def program():
    for _ in range(100):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == "kalnor":
                return app
        time.sleep(0.2)
    fail("kalnor is not on the accessibility bus")


def walk(o):
    for c in o:
        if c is not None:
            yield c
            yield from walk(c)


def texts(app):
    for o in walk(app):
        try:
            yield o, o.queryText()
        except NotImplementedError:
            pass


def ask_ranges(name, t):
    for start, end in RANGES:
        for coords in (pyatspi.DESKTOP_COORDS, pyatspi.WINDOW_COORDS):
            t.getRangeExtents(start, end, coords)
        t.getText(start, end)
        t.getCharacterExtents(start, pyatspi.DESKTOP_COORDS)
        t.setSelection(0, start, end)
        t.addSelection(start, end)
        t.removeSelection(0)
    # (After the selections, which may have scrolled the text.)
    whole = t.getRangeExtents(0, t.characterCount, pyatspi.DESKTOP_COORDS)
    for start, end in [(0, INT_MAX), (0, -1), (INT_MIN, -1), (INT_MAX, INT_MIN)]:
        got = t.getRangeExtents(start, end, pyatspi.DESKTOP_COORDS)
        if got != whole:
            fail(f"{name}: the range {start}..{end} measures {got}, the whole text {whole}")


def main():
    app = program()
    if sys.argv[1] == "texts":
        found = [(o.name or o.getRoleName(), t) for o, t in texts(app)]
        for name, t in found:
            ask_ranges(name, t)
        if len(sys.argv) > 2 and len(found) != int(sys.argv[2]):
            fail(f"{len(found)} text objects answered ({', '.join(n for n, _ in found)})")
    elif sys.argv[1] == "long":
        box = next(o for o in walk(app) if o.name == "数式")
        t, edit = box.queryText(), box.queryEditableText()
        edit.setTextContents("1" + "+1" * 50000)
        if t.characterCount != 100001:
            fail(f"the expression box holds {t.characterCount} characters")
        x, y, w, h = t.getRangeExtents(0, -1, pyatspi.DESKTOP_COORDS)
        if w < 100001 or h <= 0:
            fail(f"the whole expression measures {w} x {h}")
        edit.setTextContents("12")
        edit.insertText(2, "+3", INT_MAX)
        if t.getText(0, -1) != "12+3":
            fail(f"inserted with the length INT_MAX: '{t.getText(0, -1)}'")


main()
