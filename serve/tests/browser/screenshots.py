#!/usr/bin/python3
"""Screenshots of a running tavik serve for a person to look at: the grid
(OUT.png), a camera's page, its administration, the recordings and the
login form, on a desktop-sized and a phone-sized window.

  screenshots.py URL USER PASSWORD OUT.png [CAMERA_ID]
"""
import os
import sys
import time

from tavik_browser import DESKTOP, PHONE, Browser


def main():
    base, user, password, out = sys.argv[1:5]
    base = base.rstrip("/")
    camera = sys.argv[5] if len(sys.argv) > 5 else None
    stem = os.path.splitext(out)[0]
    for suffix, size in (("", DESKTOP), ("-phone", PHONE)):
        with Browser(size) as b:
            b.driver.get(base + "/login")
            b.shot(f"{stem}-login{suffix}.png")
            if not b.login(base, user, password):
                sys.exit("screenshots: the login was refused")
            b.css("#grid .tile img")
            time.sleep(2)  # the first pictures
            b.shot(out if not suffix else f"{stem}{suffix}.png")
            if camera:
                for page, name in ((f"#/camera/{camera}", "camera"), (f"#/camera/{camera}/admin", "admin")):
                    b.driver.get(f"{base}/{page}")
                    time.sleep(2.5)
                    b.shot(f"{stem}-{name}{suffix}.png")
            # The recordings, once a segment is closed (the demo's door records its motion).
            b.driver.get(f"{base}/#/recordings")
            try:
                b.css("#recordings tr[data-id]", timeout=25)
            except Exception:
                print("screenshots: no recording listed yet", file=sys.stderr)
            time.sleep(1)
            b.shot(f"{stem}-recordings{suffix}.png")


if __name__ == "__main__":
    main()
