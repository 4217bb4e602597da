#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the accessibility tree a screen reader sees of one running application, one object a
# line, indented by depth, in reading order: ROLE<TAB>NAME[<TAB>DESCRIPTION].
#   atspi-dump.py APPLICATION-NAME [SECONDS]
# Waits up to SECONDS (10) for the application and a window of it on the at-spi bus.
import sys
import time

import pyatspi


def application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name.lower() == name.lower() and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def dump(node, depth, out):
    for child in node:
        if child is None:
            continue
        states = child.getState()
        if not states.contains(pyatspi.STATE_SHOWING):
            continue
        line = "  " * depth + child.getRoleName() + "\t" + child.name
        if child.description:
            line += "\t" + child.description
        out.append(line)
        dump(child, depth + 1, out)


def main():
    if len(sys.argv) not in (2, 3):
        print("usage: atspi-dump.py APPLICATION-NAME [SECONDS]", file=sys.stderr)
        return 2
    app = application(sys.argv[1], float(sys.argv[2]) if len(sys.argv) == 3 else 10)
    if app is None:
        print("atspi-dump: no application named " + sys.argv[1], file=sys.stderr)
        return 1
    out = []
    dump(app, 0, out)
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
