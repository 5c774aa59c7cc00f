"""Added text boxes in the real program under a private Xvfb, on pages made by reportlab: the
"Add text" tool places a box under the click, typing and ✓ add it (pdftotext reads it back
inside the box), the format panel restyles the selected box (pdffonts lists the new font) and
sets the next box's format, a character the standard fonts cannot draw keeps the box open with
the red message and refuses saving, Escape discards, a double click reopens a box and emptying
it deletes it. On a page turned by 90 degrees and on one whose crop box does not start at the
origin a placed box lands under the pointer (mutool's structured text reads it back). Screenshots
go to FOLVEX_SHOTS in both themes."""
import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (HomeSessionCase, ProgramDisplay, frames_drawn,  # noqa: E402
                            keep_screenshot, saved_and_checked, theme_shots, wait_for_one,
                            wait_until)

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool", "pdftotext", "pdffonts"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
REFUSAL = ("The standard fonts can't draw \u201c\u0101\u201d (U+0101). Only Western European "
           "characters can be added as text for now.")
HINT = ("Click on the page to add text; each click starts a new box, and \u2713 finishes. Drag "
        "items to move them, drag a corner to resize, double-click text to edit it.")

PAGES = r'''
import sys
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas
out, rotation, crop = sys.argv[1], int(sys.argv[2]), sys.argv[3] == "crop"
c = canvas.Canvas(out, pagesize=letter)
if rotation:
    c.setPageRotation(rotation)
if crop:
    c.setCropBox((36, 72, 576, 720))
c.setFont("Helvetica", 11)
for i, line in enumerate(("First paragraph of the page.", "Second paragraph, a little longer.",
                          "Third paragraph.")):
    c.drawString(72, 400 - 40 * i, line)
c.showPage()
c.save()
'''


def picture_page(folder):
    """A Letter page whose file holds a 2 x 2 RGB image object (5) that nothing draws yet; the
    content library's writer then adds it as a picture at (100, 500)-(200, 600)."""
    image = b"\xff\x00\x00" * 4
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << >> >>",
               b"<< /Length 0 >>\nstream\n\nendstream",
               b"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
               b"/BitsPerComponent 8 /Length 12 >>\nstream\n" + image + b"\nendstream"]
    data, offsets = b"%PDF-1.7\n", []
    for i, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(data)
    data += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    data += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    data += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    plain = os.path.join(folder, "plain.pdf")
    with open(plain, "wb") as f:
        f.write(data)
    out = os.path.join(folder, "picture.pdf")
    subprocess.run([os.environ["FOLVEX_ADDED_PICTURE"], "add", plain, out, "5", "100", "500",
                    "200", "600"], check=True)
    return out


def added_items(path):
    """(page, kind, rectangle) of each added item as the content library lists them."""
    lines = subprocess.run([os.environ["FOLVEX_ADDED_PICTURE"], "list", path], capture_output=True,
                           text=True, check=True).stdout.split("\n")
    return [(int(p), k, tuple(float(v) for v in r))
            for p, k, *r in (line.split() for line in lines if line)]


def make_pages(folder, name, rotation=0, crop=False):
    path = os.path.join(folder, name)
    subprocess.run(["/usr/bin/python3", "-c", PAGES, path, str(rotation),
                    "crop" if crop else "plain"], check=True)
    return path


def words_with_boxes(path):
    """(word, (x0, y0, x1, y1)) of page 1 as pdftotext -bbox reads them: points from the shown
    page's top left, y down."""
    html = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", path, "-"],
                          capture_output=True, text=True, check=True).stdout
    out = []
    for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" '
                         r'yMax="([\d.]+)">([^<]*)</word>', html):
        out.append((m.group(5), tuple(float(m.group(i)) for i in range(1, 5))))
    return out


def shown_words(path):
    """(text, (x0, y0, x1, y1)) of each line of page 1 as mutool's structured text reads it: the
    page as shown (crop box and rotation applied), points from its top left, y down."""
    xml = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path, "1"],
                         capture_output=True, text=True, check=True).stdout
    out = []
    for line in re.finditer(r'<line bbox="([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+)"[^>]*>(.*?)</line>',
                            xml, re.S):
        text = "".join(re.findall(r'<char [^>]*c="([^"]*)"', line.group(5)))
        out.append((text, tuple(float(line.group(i)) for i in range(1, 5))))
    return out


def shown_size(path):
    """The width and height of page 1 as shown (crop box and rotation applied), by mutool."""
    xml = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", path, "1"],
                         capture_output=True, text=True, check=True).stdout
    m = re.search(r'<page [^>]*width="([\d.]+)" height="([\d.]+)"', xml)
    return float(m.group(1)), float(m.group(2))


def fonts_of(path):
    return subprocess.run(["pdffonts", path], capture_output=True, text=True, check=True).stdout


class ShownPage:
    """Screen pixels of points of the first page on the screen, measured from the shown page's
    top left (y down), whatever its size and turn."""

    def __init__(self, c, width, height):
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        self.x0, self.y0, self.scale = x0, y0, (x1 - x0) / width
        self.height = height

    def at(self, x, y):
        return [round(self.x0 + x * self.scale), round(self.y0 + y * self.scale)]

    def shown(self, sx, sy):
        return [(sx - self.x0) / self.scale, (sy - self.y0) / self.scale]

    def user(self, x, y):
        """A point given y up on an unturned Letter page."""
        return self.at(x, self.height - y)


class AddedContent(HomeSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-added-"

    def open(self, path, width=612, height=792):
        self.c.call("ui.open", {"path": path})
        self.c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(self.c, 3)
        self.c.call("ui.command", {"id": "edit.text"})
        frames_drawn(self.c, 3)
        return ShownPage(self.c, width, height)

    def click(self, at, count=1):
        self.c.call("ui.click", {"x": at[0], "y": at[1], "count": count})
        frames_drawn(self.c, 3)

    def notice(self):
        return self.c.call("ui.state")["notice"] or ""

    def active(self):
        return self.c.call("ui.state")["active"]

    def box(self):
        found = self.c.find("Type text", "TextInput")
        return found[0] if len(found) == 1 else None

    def typed(self, text):
        c = self.c
        wait_until(lambda: (self.box() or {}).get("focused"), 30, "the box focused")
        c.call("ui.type", {"text": text})
        wait_until(lambda: (self.box() or {}).get("value") == text, 30, "the typed text")

    def undone(self, label):
        """The last edit's undo text, by undoing and redoing it."""
        c = self.c
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.notice() == f"Undid {label}", 30, f"the undo of {label}",)
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: self.notice() == f"Redid {label}", 30, f"the redo of {label}")

    def pick(self, shown, entry):
        """Opens the format panel's drop-down list showing `shown` and picks `entry`."""
        c = self.c
        field = wait_for_one(c, shown, "Button")["rect"]
        self.click([round((field[0] + field[2]) / 2), round((field[1] + field[3]) / 2)])
        c.click_widget(entry, "Button")
        frames_drawn(c, 3)

    def test_a_box_is_placed_typed_restyled_refused_discarded_and_deleted(self):
        c = self.c
        page = self.open(make_pages(self.folder, "doc.pdf"))
        self.assertEqual(c.call("ui.state")["quick_tool"], "add-text")
        wait_until(lambda: c.widgets(query=HINT), 30, "the pane's hint")

        # A click at (100, 700) opens the box; ✓ adds it without its trailing blanks.
        self.click(page.user(100, 700))
        self.typed("Hello  ")
        theme_shots(c, SHOTS, "added-typing")
        c.click_widget("Done adding text", "Button")
        wait_until(lambda: not self.box(), 30, "the box to close")
        wait_until(lambda: self.active()["added_selected"] == [1, 0], 30, "the new item selected")
        self.assertEqual(c.call("ui.state")["quick_tool"], "select")
        # Undone, the item and its selection go; redone, a click selects it again.
        self.undone("Add text")
        self.click(page.user(110, 695))
        wait_until(lambda: self.active()["added_selected"] == [1, 0], 30, "the item selected")
        out = saved_and_checked(self)
        hello = [b for w, b in words_with_boxes(out) if w == "Hello"]
        self.assertEqual(len(hello), 1, words_with_boxes(out))
        x0, y0, x1, y1 = hello[0]
        # The box spans (100, 685.6)-(300, 700): from the top, 92 to 106.4.
        self.assertGreaterEqual(x0, 100 - 0.5)
        self.assertLessEqual(x1, 300)
        self.assertGreaterEqual(y0, 92 - 1)
        self.assertLessEqual(y1, 106.4 + 4)

        # The format panel works on the selected box: each change is one edit.
        theme_shots(c, SHOTS, "added-selected")
        self.pick("Helvetica", "Times")
        self.undone("Edit content")
        self.pick("12 pt", "18 pt")
        self.undone("Edit content")
        c.click_widget("B", "Button")
        frames_drawn(c, 3)
        self.undone("Edit content")
        out = saved_and_checked(self)
        self.assertIn("Times-Bold", fonts_of(out))

        # The next box opens in that format.
        c.call("ui.command", {"id": "edit.text"})
        frames_drawn(c, 3)
        self.click(page.user(100, 600))
        self.typed("Next")
        c.click_widget("Done adding text", "Button")
        wait_until(lambda: not self.box(), 30, "the box to close")
        out = saved_and_checked(self)
        nxt = [b for w, b in words_with_boxes(out) if w == "Next"]
        self.assertEqual(len(nxt), 1)
        # 18 points high text, not 12.
        self.assertGreater(nxt[0][3] - nxt[0][1], 15)

        # A character the standard fonts cannot draw: the red message, and nothing finishes it.
        c.call("ui.command", {"id": "edit.text"})
        frames_drawn(c, 3)
        self.click(page.user(100, 500))
        self.typed("M\u0101ori")
        wait_until(lambda: c.find(REFUSAL, "Label"), 30, "the red message")
        theme_shots(c, SHOTS, "added-refused")
        keep_screenshot(c, SHOTS, "added-refused.png") if SHOTS else None
        c.click_widget("Done adding text", "Button")
        self.click(page.user(300, 300))
        self.assertEqual((self.box() or {}).get("value"), "M\u0101ori")
        self.assertEqual(len(c.find("Type text", "TextInput")), 1)
        c.call("ui.command", {"id": "file.save"})
        # The save says it stopped, and why.
        wait_until(lambda: self.notice() == "Save didn't run: " + REFUSAL, 30, "the save refused")
        self.assertTrue(self.active()["added_open"])

        # Escape discards it: nothing is added.
        wait_until(lambda: (self.box() or {}).get("focused"), 30, "the box focused")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not self.box(), 30, "the box to go")
        self.assertFalse(any(d["dirty"] for d in c.call("ui.state")["documents"]))

        # A double click reopens the first box; emptied and finished, it is deleted.
        c.call("ui.command", {"id": "edit.text"})
        frames_drawn(c, 3)
        self.click(page.user(110, 695), count=2)
        wait_until(lambda: (self.box() or {}).get("value") == "Hello", 30, "the box reopened")
        wait_until(lambda: (self.box() or {}).get("focused"), 30, "the box focused")
        c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        c.call("ui.key", {"key": "Backspace"})
        wait_until(lambda: (self.box() or {}).get("value") == "", 30, "the text emptied")
        c.click_widget("Done adding text", "Button")
        wait_until(lambda: not self.box(), 30, "the box to close")
        self.undone("Delete content")
        out = saved_and_checked(self)
        self.assertNotIn("Hello", [w for w, _ in words_with_boxes(out)])

    def test_a_picture_resized_by_its_corner_keeps_its_aspect(self):
        c = self.c
        path = picture_page(self.folder)
        self.assertEqual(added_items(path), [(1, "picture", (100, 500, 200, 600))])
        page = self.open(path)
        # A click selects it; its top-left corner dragged by (+50, +10) points leaves 90 x 90.
        self.click(page.user(150, 550))
        wait_until(lambda: self.active()["added_selected"] == [1, 0], 30, "the picture selected")
        theme_shots(c, SHOTS, "added-picture-selected")
        start = page.user(100, 600)
        end = [round(start[0] + 50 * page.scale), round(start[1] + 10 * page.scale)]
        c.call("ui.drag", {"from": start, "to": end, "steps": 8})
        frames_drawn(c, 3)
        self.undone("Edit content")
        out = saved_and_checked(self)
        (got,) = added_items(out)
        self.assertEqual(got[:2], (1, "picture"))
        for a, b in zip(got[2], (110, 500, 200, 590)):
            self.assertAlmostEqual(a, b, delta=1 / page.scale + 0.01)
        resized = got[2]
        # Moved by a drag of its middle: the same size, 40 points to the right.
        mid = page.user(155, 545)
        c.call("ui.drag", {"from": mid, "to": [round(mid[0] + 40 * page.scale), mid[1]],
                           "steps": 8})
        frames_drawn(c, 3)
        self.undone("Edit content")
        out = saved_and_checked(self)
        (got,) = added_items(out)
        for a, b in zip(got[2], (150, 500, 240, 590)):
            self.assertAlmostEqual(a, b, delta=1 / page.scale + 0.01)
        # A move keeps the size exactly.
        self.assertAlmostEqual(got[2][2] - got[2][0], resized[2] - resized[0], delta=1e-3)
        self.assertAlmostEqual(got[2][3] - got[2][1], resized[3] - resized[1], delta=1e-3)
        # Escape lets go of it; selected again, Delete deletes it.
        self.assertEqual(self.active()["added_selected"], [1, 0])
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: self.active()["added_selected"] is None, 30, "the selection to go")
        self.click(page.user(190, 545))
        wait_until(lambda: self.active()["added_selected"] == [1, 0], 30, "the picture selected")
        c.call("ui.key", {"key": "Delete"})
        wait_until(lambda: self.active()["added_selected"] is None, 30, "the selection to go")
        self.undone("Delete content")
        self.assertEqual(added_items(saved_and_checked(self)), [])

    def test_a_box_lands_under_the_pointer_on_turned_and_cropped_pages(self):
        cases = (("turned", 90, False), ("cropped", 0, True), ("turned and cropped", 90, True),
                 ("turned 270", 270, False))
        for name, rotation, crop in cases:
            with self.subTest(page=name):
                c = self.c
                path = make_pages(self.folder, name.replace(" ", "-") + ".pdf", rotation, crop)
                page = self.open(path, *shown_size(path))
                at = page.at(150, 120)
                self.click(at)
                self.typed("Placed")
                c.click_widget("Done adding text", "Button")
                wait_until(lambda: not self.box(), 30, "the box to close")
                out = saved_and_checked(self)
                placed = [b for t, b in shown_words(out) if t == "Placed"]
                self.assertEqual(len(placed), 1, shown_words(out))
                x0, y0, x1, y1 = placed[0]
                # The click is the box's top-left corner: the text starts there and runs down
                # from it.
                px, py = page.shown(*at)
                self.assertAlmostEqual(x0, px, delta=3)
                self.assertGreaterEqual(y0, py - 3)
                self.assertLess(y1, py + 20)
                # Dragged by (40, 20) points on the screen, the text follows by as much.
                grab = [at[0] + round(30 * page.scale), at[1] + round(7 * page.scale)]
                c.call("ui.drag", {"from": grab, "to": [grab[0] + round(40 * page.scale),
                                                        grab[1] + round(20 * page.scale)],
                                   "steps": 8})
                frames_drawn(c, 3)
                self.undone("Edit content")
                out = saved_and_checked(self)
                moved = [b for t, b in shown_words(out) if t == "Placed"]
                self.assertEqual(len(moved), 1, shown_words(out))
                self.assertAlmostEqual(moved[0][0] - x0, 40, delta=1.5)
                self.assertAlmostEqual(moved[0][1] - y0, 20, delta=1.5)
                if rotation == 90:
                    theme_shots(c, SHOTS, f"added-{name.replace(' ', '-')}")
                c.call("ui.command", {"id": "file.close"})
                frames_drawn(c, 3)


if __name__ == "__main__":
    unittest.main()
