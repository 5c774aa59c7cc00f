"""What the window tests of recognised text share: a session over a folder of scans written by
one of the recognition tests' fixture scripts, and the find highlight and the ink of a word read
from a screenshot of a grey page picture."""
import shutil
import subprocess
import tempfile

from folvex_control import png_rgba


def start_over_fixtures(case, display, script, prefix):
    """Writes the fixtures of `script` into a fresh folder and starts the program; the folder
    and the program are cleaned up with the test case. Gives the folder and the client."""
    folder = tempfile.mkdtemp(prefix=prefix)
    case.addCleanup(shutil.rmtree, folder, ignore_errors=True)
    subprocess.run(["/usr/bin/python3", script, folder], check=True, capture_output=True)
    session = display.start()
    client = session.__enter__().client
    case.addCleanup(session.__exit__, None, None, None)
    return folder, client


def highlight_and_ink(c, size, box, around, ink_margin):
    """On the screen now, in window pixels (x, y) inside the word's box (x0, y0, x1, y1 in page
    points from the top left of a page of `size` points) grown by `around` (x, y) points: those
    that show the highlight (coloured) and those of the word's ink (dark, inside the box grown
    by `ink_margin` (x, y) points)."""
    shot, png = c.screenshot()
    ppp = shot["pixels_per_point"]
    _, _, rows = png_rgba(png)
    x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
    scale = (x1 - x0) / size[0] * ppp  # pixels per page point
    left, top = x0 * ppp, y0 * ppp

    def px(v, origin):
        return int(round(origin + v * scale))
    bx0, by0, bx1, by1 = box
    (ax, ay), (mx, my) = around, ink_margin
    coloured, ink = set(), set()
    for y in range(px(by0 - ay, top), px(by1 + ay, top)):
        row = rows[y]
        for x in range(px(bx0 - ax, left), px(bx1 + ax, left)):
            r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            if max(r, g, b) - min(r, g, b) > 24:
                coloured.add((x, y))
            inside = (px(bx0 - mx, left) <= x < px(bx1 + mx, left)
                      and px(by0 - my, top) <= y < px(by1 + my, top))
            # Dark also under the translucent highlight.
            if inside and 0.3 * r + 0.59 * g + 0.11 * b < 110:
                ink.add((x, y))
    return coloured, ink
