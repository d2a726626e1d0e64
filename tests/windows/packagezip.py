"""What the tests of the portable zip share: the zip named on the command line (exit 77, which
CTest counts as skipped, when scripts/windows-package has not made it), its one top folder, and
the report of the failures with the test's exit status."""
import os
import sys
import zipfile


def open_zip():
    """The zip of sys.argv[1] and the name of its top folder, with its slash."""
    path = sys.argv[1]
    if not os.path.exists(path):
        print(f"{path} not made (scripts/windows-package): skipped")
        sys.exit(77)
    return zipfile.ZipFile(path), os.path.basename(path)[: -len(".zip")] + "/"


def report(failures, summary):
    for f in failures:
        print("FAIL", f)
    print(f"{summary}, {len(failures)} failures")
    sys.exit(1 if failures else 0)
