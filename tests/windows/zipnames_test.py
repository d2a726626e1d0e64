#!/usr/bin/env python3
"""The portable zip's names as an extractor reads them:
    zipnames_test.py ZIP        (exit 77 when ZIP was not made: scripts/windows-package)
Every entry carries the UTF-8 flag (general purpose bit 11), so that no extractor reads its
name in its own code page; every name lies in the one top folder, with forward slashes, and the
Japanese read-me is there under its own name."""
import unicodedata

from packagezip import open_zip, report

z, top = open_zip()
failures = []
with z:
    entries = z.infolist()
    for e in entries:
        if not e.flag_bits & 0x800:
            failures.append(f"{e.filename!r}: no UTF-8 flag")
        if not e.filename.startswith(top) or "\\" in e.filename:
            failures.append(f"{e.filename!r}: not a name inside {top}")
        if unicodedata.normalize("NFC", e.filename) != e.filename:
            failures.append(f"{e.filename!r}: not in the composed form Windows uses")
    names = {e.filename for e in entries}
    for wanted in ("お読みください.txt", "kalnor.exe", "LICENSE.txt"):
        if top + wanted not in names:
            failures.append(f"{top + wanted!r} missing")

report(failures, f"{len(entries)} entries")
