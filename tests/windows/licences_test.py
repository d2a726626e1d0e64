#!/usr/bin/env python3
"""Every program, library and translation in the portable zip has its licence inside the zip:
    licences_test.py ZIP        (exit 77 when ZIP was not made: scripts/windows-package)
licenses/README.txt names, for each such file, the licence texts it falls under; each of those
texts is there and is the licence it is named for, and each library's Debian source package is
named with its version."""
import os
import re
import sys

from packagezip import open_zip, report

z, top = open_zip()
failures = []
# What a text must say to be the licence its name promises.
SAYS = {
    "GPL-3.txt": ["GNU GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007"],
    "LGPL-3.txt": ["GNU LESSER GENERAL PUBLIC LICENSE", "Version 3, 29 June 2007"],
    "GPL-2.txt": ["GNU GENERAL PUBLIC LICENSE", "Version 2, June 1991"],
    "GCC-runtime.txt": ["GCC RUNTIME LIBRARY EXCEPTION", "Version 3.1"],
    "ICU.txt": ["UNICODE, INC. LICENSE AGREEMENT"],
    "MinGW-w64.txt": ["mingw-w64-libraries/winpthreads"],
    "Qt.txt": ["Upstream-Name: qtbase", "LGPL-3 or GPL-2"],
    "LICENSE.txt": ["MIT License"],
}

with z:
    names = set(z.namelist())
    readme_name = top + "licenses/README.txt"
    if readme_name not in names:
        print(f"FAIL {readme_name} missing")
        sys.exit(1)
    readme = z.read(readme_name).decode("utf-8-sig").replace("\r\n", "\n")
    table = {}
    if "■ ファイルごとのライセンス文書" in readme:
        for line in readme.split("■ ファイルごとのライセンス文書", 1)[1].splitlines()[1:]:
            if m := re.fullmatch(r"  (\S+): (.+)", line):
                table[m[1].replace("\\", "/")] = m[2].split()
    shipped = [n[len(top):] for n in names
               if re.search(r"\.(dll|exe|qm)$", n, re.I) and n.startswith(top)]
    for f in sorted(shipped):
        if f not in table:
            failures.append(f"{f}: no licence named in licenses/README.txt")
            continue
        for text in table[f]:
            inside = os.path.normpath(os.path.join("licenses", text.replace("\\", "/")))
            entry = top + inside.replace(os.sep, "/")
            if entry not in names:
                failures.append(f"{f}: its licence {text} is not in the zip")
                continue
            body = z.read(entry).decode("utf-8-sig", "replace")
            for phrase in SAYS.get(os.path.basename(inside), [""]):
                if phrase not in body or len(body) < 200:
                    failures.append(f"{f}: {text} is not the licence it is named for")
    for component in ("Qt 6.4.2", "ICU 72.1", "GCC のランタイム", "MinGW-w64 のランタイム"):
        if component not in readme:
            failures.append(f"licenses/README.txt does not name {component}")
    sources = re.findall(r"ソース: Debian のソースパッケージ (\S+) (\d\S*)", readme)
    for package in ("qt6-base", "qt6-translations", "icu", "gcc-mingw-w64", "mingw-w64"):
        if package not in (p for p, _ in sources):
            failures.append(f"licenses/README.txt names no source package {package} with its version")

report(failures, f"{len(shipped)} files with a licence to name")
