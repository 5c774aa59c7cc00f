"""The page organiser through the real program under a private Xvfb, opened with "page.organize":
the widget tree names the cells by their page labels ("Page iv"), checked once selected; in
the light and the dark theme each cell's sheet shows its page in the colour mutool draws it,
in the page's proportions (a legal page fills the box's height, a landscape page its width),
and the selected cell carries the accent outline. Screenshots are kept for a person to look at.
Once the organiser is closed, its selection no longer steers the page commands: they take the
page in view, as pdfinfo and pdftotext read the saved file, and the toast names it."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, png_rgba, worded_pages, write_objects  # noqa: E402
from folvex_control import wait_until as until  # noqa: E402

DISPLAY = ProgramDisplay(tools=("mutool", "pdfinfo", "pdftotext", "qpdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

# (width, height, colour) of pages labelled i … vi; iv is legal (8.5 × 14 in), v landscape.
PAGES = [(612, 792, (0.9, 0.1, 0.1)), (612, 792, (0.1, 0.6, 0.1)), (612, 792, (0.1, 0.2, 0.9)),
         (612, 1008, (0.9, 0.6, 0.0)), (792, 612, (0.6, 0.1, 0.7)), (612, 792, (0.0, 0.6, 0.7))]
LABELS = ["i", "ii", "iii", "iv", "v", "vi"]
ACCENT = {"light": (27, 99, 224), "dark": (75, 139, 245)}


def labelled_pages(path):
    """The pages above, each filled with its colour but for a white margin of 60 points."""
    count = len(PAGES)
    objects = [b"<< /Type /Catalog /Pages 2 0 R /PageLabels << /Nums [0 << /S /r >>] >> >>",
               b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
                   b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(count)), count)]
    for i, (width, height, rgb) in enumerate(PAGES):
        content = b"%.3f %.3f %.3f rg 60 60 %d %d re f" % (*rgb, width - 120, height - 120)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R >>"
                       % (width, height, 4 + 2 * i))
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    write_objects(path, objects)


def page_centre(path, page):
    """The middle pixel of the page as mutool draws it in RGB."""
    pnm = subprocess.run(["mutool", "draw", "-q", "-r", "36", "-c", "rgb", "-F", "pnm", "-o", "-",
                          path, str(page)], capture_output=True, check=True).stdout
    assert pnm.startswith(b"P6"), pnm[:2]
    parts, pos = [], 2
    while len(parts) < 3:
        while pnm[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not pnm[pos:pos + 1].isspace():
            pos += 1
        parts.append(int(pnm[start:pos]))
    width, height, _ = parts
    pos += 1
    at = pos + ((height // 2) * width + width // 2) * 3
    return tuple(pnm[at:at + 3])


def near(a, b, tolerance):
    return max(abs(x - y) for x, y in zip(a, b)) <= tolerance


class Organiser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        DISPLAY.class_session(cls)
        cls.folder = tempfile.mkdtemp(prefix="folvex-organize-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.path = os.path.join(cls.folder, "labelled.pdf")
        labelled_pages(cls.path)
        cls.c.call("ui.open", {"path": cls.path})
        until(lambda: any(d["path"] == cls.path and d["active"] for d in cls.state()["documents"]))
        cls.c.call("ui.command", {"id": "page.organize"})
        until(lambda: cls.state()["active"]["organize"])

    @classmethod
    def state(cls):
        return cls.c.call("ui.state")

    def cells(self):
        """The cells by label, once all six are drawn."""
        def drawn():
            found = {w["label"][5:]: w for w in self.c.widgets(limit=100000)
                     if w["role"] == "CheckBox" and w.get("label", "").startswith("Page ")}
            return found if len(found) == len(LABELS) else None
        return until(drawn, waiting_for="the six cells")

    def test_cells_are_named_by_their_labels_and_checked_when_selected(self):
        cells = self.cells()
        self.assertEqual(sorted(cells), sorted(LABELS))
        self.c.call("ui.click", {"id": cells["iv"]["id"]})
        until(lambda: self.state()["active"]["selected_pages"] == [4])
        # The tree of the frame after the click reports the new state.
        cells = until(lambda: (lambda c: c if c["iv"]["toggled"] == "true" else None)(self.cells()),
                      waiting_for="Page iv checked")
        self.assertEqual([k for k, w in cells.items() if w["toggled"] == "true"], ["iv"])

    def test_sheets_show_their_pages_in_both_themes(self):
        self.c.call("ui.click", {"id": self.cells()["ii"]["id"]})
        until(lambda: self.state()["active"]["selected_pages"] == [2])
        colours = [page_centre(self.path, n) for n in range(1, len(PAGES) + 1)]
        for theme in ("light", "dark"):
            with self.subTest(theme=theme):
                self.c.call("ui.command", {"id": f"view.theme.{theme}"})
                cells = self.cells()
                # The thumbnails arrive in the background: until every sheet's middle shows
                # its page's colour.
                def shot():
                    _, png = self.c.screenshot()
                    width, height, rows = png_rgba(png)
                    pixel = lambda x, y: tuple(rows[int(y)][int(x) * 4:int(x) * 4 + 3])  # noqa: E731
                    ok = all(near(pixel(*self.sheet(cells[l])["centre"]), colours[i], 12)
                             for i, l in enumerate(LABELS))
                    return (png, pixel) if ok else None
                # Six pages rendered under the sanitizers beside other work: minutes at worst.
                png, pixel = until(shot, 180, waiting_for="every sheet's thumbnail")
                if SHOTS:
                    os.makedirs(SHOTS, exist_ok=True)
                    with open(os.path.join(SHOTS, f"organize-{theme}.png"), "wb") as f:
                        f.write(png)
                for i, label in enumerate(LABELS):
                    sheet = self.sheet(cells[label])
                    x0, y0, x1, y1 = sheet["rect"]
                    # Paper, in the page's proportions: white margin just inside the sheet,
                    # the backdrop just outside it on the sides the fit leaves free.
                    self.assertTrue(near(pixel(x0 + 4, (y0 + y1) / 2), (255, 255, 255), 8), label)
                    self.assertTrue(near(pixel(x1 - 5, (y0 + y1) / 2), (255, 255, 255), 8), label)
                    self.assertFalse(near(pixel(x0 - 3, (y0 + y1) / 2), (255, 255, 255), 4), label)
                    self.assertFalse(near(pixel((x0 + x1) / 2, y1 + 4), (255, 255, 255), 4), label)
                    # The accent outline 6 points inside the cell, only round the selected one.
                    cx0, cy0, _, _ = cells[label]["rect"]
                    outline = min(max(abs(a - b) for a, b in zip(pixel(cx0 + x, cy0 + 200), ACCENT[theme]))
                                  for x in range(4, 9))
                    if label == "ii":
                        self.assertLess(outline, 40, f"{theme}: the outline of the selected cell")
                    else:
                        self.assertGreater(outline, 60, f"{theme}: an outline round {label}")
        self.c.call("ui.command", {"id": "view.theme.light"})

    @staticmethod
    def sheet(cell):
        """Where the sheet of a page stands in its cell at 100 %: the page fitted into a box of
        146 × 194 points, centred, 16 points below the cell's top."""
        x0, y0, x1, _ = cell["rect"]
        width, height, _ = PAGES[LABELS.index(cell["label"][5:])]
        fit = min(146 / width, 194 / height)
        w, h = width * fit, height * fit
        cx = (x0 + x1) / 2
        rect = (cx - w / 2, y0 + 16, cx + w / 2, y0 + 16 + h)
        return {"rect": rect, "centre": (cx, y0 + 16 + h / 2)}


class CommandsAfterOrganising(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        DISPLAY.class_session(cls)
        cls.folder = tempfile.mkdtemp(prefix="folvex-organize-commands-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)

    def active(self):
        return self.c.call("ui.state")["active"]

    def saved(self):
        self.assertEqual(self.c.call("ui.command", {"id": "file.save"}), {"ran": "file.save"})
        until(lambda: not any(d["dirty"] for d in self.c.call("ui.state")["documents"]),
              waiting_for="the save")
        info = subprocess.run(["pdfinfo", "-f", "1", "-l", "10", self.path], capture_output=True,
                              text=True, check=True).stdout
        rotations = [int(r) for r in re.findall(r"Page +\d+ rot: +(\d+)", info)]
        words = [subprocess.run(["pdftotext", "-q", "-f", str(n), "-l", str(n), self.path, "-"],
                                capture_output=True, text=True, check=True).stdout.strip()
                 for n in range(1, len(rotations) + 1)]
        return rotations, words

    def test_rotate_and_delete_take_the_page_in_view_not_the_organisers_selection(self):
        self.path = os.path.join(self.folder, "three.pdf")
        worded_pages(self.path, ["One", "Two", "Three"])
        self.c.call("ui.open", {"path": self.path})
        until(lambda: self.c.call("ui.state")["active"], waiting_for="the document's tab")
        self.c.call("ui.command", {"id": "page.organize"})
        until(lambda: self.active()["organize"])
        cell = until(lambda: self.c.find("Page 1", "CheckBox"), waiting_for="page 1's cell")[0]
        self.c.call("ui.click", {"id": cell["id"]})
        until(lambda: self.active()["selected_pages"] == [1], waiting_for="page 1 selected")

        self.c.call("ui.command", {"id": "page.organize"})
        until(lambda: not self.active()["organize"], waiting_for="the page view")
        self.c.call("ui.set", {"key": "page", "value": "2"})
        # Drawn at the top of the page view, not just asked for: a command in between would
        # find page 1 still on the screen.
        until(lambda: (lambda a: a["page"] == 2 and
                       2 in [p["page"] for p in a["pages_on_screen"]])(self.active()),
              waiting_for="page 2 in view")

        self.assertEqual(self.c.call("ui.command", {"id": "page.rotate"}), {"ran": "page.rotate"})
        self.assertEqual(self.c.call("ui.state")["notice"], "Rotated page 2")
        self.assertEqual(self.saved(), ([0, 90, 0], ["One", "Two", "Three"]))

        self.assertEqual(self.c.call("ui.command", {"id": "page.delete"}), {"ran": "page.delete"})
        self.assertEqual(self.c.call("ui.state")["notice"], "Deleted page 2")
        self.assertEqual(self.saved(), ([0, 0], ["One", "Three"]))
        check = subprocess.run(["qpdf", "--check", self.path], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        self.c.call("ui.command", {"id": "file.close_all"})


if __name__ == "__main__":
    unittest.main()
