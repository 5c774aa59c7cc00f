"""Steps the dialog programs share: the program's state, screenshots in both themes kept in
FOLVEX_SHOTS when that names a folder, the pixels under a widget, the recovery copies and a stub opener."""
import os
import stat

from folvex_control import frames_drawn, png_rgba

SHOTS = os.environ.get("FOLVEX_SHOTS", "")


def state(c):
    return c.call("ui.state")


def shot(c, name):
    if not SHOTS:
        return
    os.makedirs(SHOTS, exist_ok=True)
    frames_drawn(c)
    with open(os.path.join(SHOTS, name), "wb") as f:
        f.write(c.screenshot()[1])


def both_themes(c, name):
    """Screenshots in the light and the dark theme; the light theme is back afterwards."""
    c.call("ui.set", {"key": "theme", "value": "light"})
    shot(c, name + "-light.png")
    c.call("ui.set", {"key": "theme", "value": "dark"})
    shot(c, name + "-dark.png")
    c.call("ui.set", {"key": "theme", "value": "light"})
    frames_drawn(c)


def pixels_of(c, rect):
    """The RGB pixels of a widget's rectangle (points; the display has one pixel per point)."""
    frames_drawn(c)
    width, height, rows = png_rgba(c.screenshot()[1])
    x0, y0, x1, y1 = (int(v) for v in rect)
    out = [tuple(rows[y][x * 4:x * 4 + 3])
           for y in range(max(y0, 0), min(y1, height)) for x in range(max(x0, 0), min(x1, width))]
    assert out and all(len(p) == 3 for p in out), rect
    return out


def recovery_copies(home):
    """The files of the recovery folder under a session's home, without its locks."""
    folder = os.path.join(home, ".local", "share", "Folvex", "Recovery")
    if not os.path.isdir(folder):
        return []
    return sorted(n for n in os.listdir(folder) if not n.endswith(".lock") and not n.startswith("."))


class StubOpener:
    """An xdg-open in `folder`/bin that logs each address it is handed; `env` puts it first in
    PATH, `logged()` reads the addresses back in order."""

    def __init__(self, folder):
        self.bin = os.path.join(folder, "bin")
        self.log = os.path.join(folder, "opened.log")
        os.makedirs(self.bin)
        opener = os.path.join(self.bin, "xdg-open")
        with open(opener, "w") as f:
            f.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{self.log}'\n")
        os.chmod(opener, stat.S_IRWXU)
        self.env = {"PATH": self.bin + ":/usr/bin:/bin"}

    def logged(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return f.read().splitlines()
