"""The "Edit text & images" tool in the real program under a private Xvfb, on pages written here
(three Helvetica paragraphs, a raw RGB image, a form XObject placement; a copy turned by 90°):
the outlines, a click opening the line editor over its paragraph, typing and a click outside or
Ctrl+Enter giving one "Edit text" each, Escape giving none, the tool pane's size applied at once
with the field still open, image corners and moves, Delete and Backspace, the image menu's
entries and its requests, and a turned page whose paragraph edges cannot be grabbed. Saved files
are read back by qpdf --check and pdftotext. Screenshots in both themes are kept (FOLVEX_SHOTS).
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (PageOnScreen as Page, ProgramDisplay, answer_next_dialog, choose,  # noqa: E402
                            frames_drawn,
                            png_rgba, theme_shots, wait_for_one, wait_for_widget, wait_until,
                            write_objects)

DISPLAY = ProgramDisplay(tools=("qpdf", "pdftotext"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
HINT = "Click text or an image to edit it"

# Where the pieces of the page lie in user space (x0, y0, x1, y1), as the content below draws them.
IMAGE = (72, 380, 192, 470)
FORM = (300, 380, 380, 440)
FIRST_LINE_Y = 700
LONE_LINE_Y = 610


def content_page(path, rotate=0):
    """One letter page: a paragraph of two lines, two one-line paragraphs, an 8 × 6 RGB image
    drawn 120 × 90 and a form of one blue square drawn 80 × 60."""
    text = (b"BT /F1 12 Tf 72 700 Td 14 TL (The first paragraph holds) Tj T* "
            b"(two lines of plain text.) Tj ET "
            b"BT /F1 12 Tf 72 610 Td (A lonely second paragraph.) Tj ET "
            b"BT /F1 12 Tf 72 540 Td (Third words stand here.) Tj ET ")
    pictures = b"q 120 0 0 90 72 380 cm /Im1 Do Q q 1 0 0 1 300 380 cm /Fm1 Do Q"
    content = text + pictures
    pixels = b"".join(bytes((x * 30 % 256, y * 40 % 256, 160)) for y in range(6) for x in range(8))
    form = b"0 0 1 rg 0 0 80 60 re f"
    turn = b" /Rotate %d" % rotate if rotate else b""
    write_objects(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792]" + turn +
        b" /Resources << /Font << /F1 3 0 R >> /XObject << /Im1 6 0 R /Fm1 7 0 R >> >>"
        b" /Contents 5 0 R >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
        b"<< /Type /XObject /Subtype /Image /Width 8 /Height 6 /ColorSpace /DeviceRGB "
        b"/BitsPerComponent 8 /Length %d >>\nstream\n%s\nendstream" % (len(pixels), pixels),
        b"<< /Type /XObject /Subtype /Form /BBox [0 0 80 60] /Length %d >>\nstream\n%s\nendstream"
        % (len(form), form)])


def text_of(path):
    return subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                          check=True).stdout


def word_boxes(path):
    """pdftotext's word boxes of the first page (as shown, y down): {word: (x0, y0, x1, y1)}."""
    out = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True,
                         check=True).stdout
    found = {}
    for m in re.finditer(r'xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" '
                         r'yMax="([0-9.]+)">([^<]*)<', out):
        found.setdefault(m.group(5), tuple(float(m.group(i)) for i in range(1, 5)))
    return found


class EditInPlace(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="folvex-edit-in-place-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        DISPLAY.class_session(cls)

    def open_page(self, name, rotate=0, view_rotate=0):
        c = self.c
        path = os.path.join(self.folder, name)
        content_page(path, rotate)
        c.call("ui.open", {"path": path})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        c.call("ui.set", {"key": "zoom", "value": "100"})
        c.call("ui.set", {"key": "rotate", "value": str(view_rotate)})
        c.call("ui.command", {"id": "edit.edit_text"})
        wait_until(lambda: c.call("ui.state")["notice"] == HINT, 30, "the tool's hint")
        frames_drawn(c, 3)
        self.addCleanup(self.close_all)
        return path

    def close_all(self):
        # A changed document would stop at the save prompt: saved first, closing is plain.
        c = self.c
        if any(d["dirty"] for d in c.call("ui.state")["documents"]):
            c.call("ui.command", {"id": "file.save"})
            wait_until(lambda: not any(d["dirty"] for d in c.call("ui.state")["documents"]), 30,
                       "the save before closing")
        c.call("ui.command", {"id": "file.close_all"})
        wait_until(lambda: not c.call("ui.state")["documents"], 30, "every document closed")

    def active(self):
        return self.c.call("ui.state")["active"]

    def dirty(self):
        return self.c.call("ui.state")["documents"][0]["dirty"]

    def save(self, path):
        c = self.c
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not self.dirty(), 30, "the save")
        r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def undo_says(self, label):
        c = self.c
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid " + label, 30, f"undo {label}")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Redid " + label, 30, f"redo {label}")

    def open_editor(self, page, x, y):
        c = self.c
        c.call("ui.click", {"x": page.at(x, y)[0], "y": page.at(x, y)[1]})
        wait_until(lambda: self.active()["line_editor"], 30, "the line editor")
        field = wait_for_one(c, "line-editor", "TextInput")
        wait_until(lambda: wait_for_one(c, "line-editor", "TextInput").get("focused"), 30,
                   "the field focused")
        return field

    def replace_text(self, text):
        c = self.c
        c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        c.call("ui.type", {"text": text})
        wait_until(lambda: (self.active()["line_editor"] or {}).get("text") == text, 30,
                   "the typed text")

    def click_outside(self):
        """A click on the tool pane's empty lower part, off the document area."""
        x0, _, _, y1 = self.active()["viewport"]
        self.c.call("ui.click", {"x": x0 - 40, "y": y1 - 10})

    def test_outlines_and_a_paragraph_typed_over(self):
        c = self.c
        path = self.open_page("typed.pdf")
        page = Page(c)
        # The outlines: a faint accent line just outside the paragraph and on the image's edge.
        _, png = c.screenshot()
        width, _, rows = png_rgba(png)
        def pixel(x, y):
            return rows[y][4 * x:4 * x + 3]
        left_of_block = page.at(72, 705)[0] - 2
        outline = pixel(left_of_block, page.at(72, 705)[1])
        self.assertLess(outline[0], outline[2], f"bluish outline, got {outline}")
        self.assertNotEqual(outline, bytes((255, 255, 255)))
        image_edge = pixel(page.at(IMAGE[0], 430)[0], page.at(IMAGE[0], 430)[1])
        self.assertNotEqual(image_edge, pixel(page.at(IMAGE[0], 430)[0] - 3,
                                              page.at(IMAGE[0], 430)[1]))
        theme_shots(c, SHOTS, "outlines")
        field = self.open_editor(page, 100, FIRST_LINE_Y + 3)
        # The field lies over the paragraph's top-left corner.
        fx0, fy0 = field["rect"][0], field["rect"][1]
        self.assertLess(abs(fx0 - page.at(72, 0)[0]), 6)
        self.assertLess(abs(fy0 - page.at(0, FIRST_LINE_Y + 12)[1]), 8)
        theme_shots(c, SHOTS, "line-editor")
        self.replace_text("Typed over on the page.")
        self.click_outside()
        wait_until(lambda: self.dirty(), 30, "the edit applied")
        wait_until(lambda: not self.active()["line_editor"], 30, "the editor closed")
        self.undo_says("Edit text")
        self.save(path)
        text = text_of(path)
        self.assertIn("Typed over on the page.", text)
        self.assertNotIn("two lines of plain text", text)
        self.assertIn("A lonely second paragraph.", text)

    def ink_bands(self, rect):
        """The rows of dark ink in a screen rectangle (x0, y0, x1, y1): each band of rows that
        holds a dark pixel as (top, bottom, left, right)."""
        _, png = self.c.screenshot()
        _, _, rows = png_rgba(png)
        x0, y0, x1, y1 = (int(round(v)) for v in rect)
        bands, current = [], None
        for y in range(y0, y1):
            row = rows[y]
            dark = [x for x in range(x0, x1) if sum(row[4 * x:4 * x + 3]) < 250]
            if dark and current is None:
                current = [y, y, min(dark), max(dark)]
            elif dark:
                current[1], current[2], current[3] = y, min(current[2], min(dark)), max(current[3], max(dark))
            elif current is not None:
                bands.append(tuple(current))
                current = None
        if current is not None:
            bands.append(tuple(current))
        return bands

    def test_a_paragraph_is_edited_in_the_lines_it_will_be_set_in(self):
        c = self.c
        path = self.open_page("lines.pdf")
        page = Page(c)
        # The paragraph of two lines as the page shows it, before the editor covers it.
        x0, top = page.at(70, FIRST_LINE_Y + 14)
        x1, bottom = page.at(330, FIRST_LINE_Y - 20)
        on_page = self.ink_bands((x0, top, x1, bottom))
        self.assertEqual(len(on_page), 2, on_page)
        page_widest = max(b[3] - b[2] for b in on_page)
        page_height = max(b[1] - b[0] for b in on_page)
        field = self.open_editor(page, 100, FIRST_LINE_Y + 3)
        frames_drawn(c, 3)
        theme_shots(c, SHOTS, "paragraph-editor")
        fx0, fy0, fx1, fy1 = field["rect"]
        inside = (fx0 + 3, fy0 + 2, fx1 - 3, fy1 - 2)
        shown = self.ink_bands(inside)
        # Its lines, at the page's size: as many, about as wide and as tall as on the page.
        self.assertEqual(len(shown), 2, shown)
        self.assertAlmostEqual(max(b[3] - b[2] for b in shown), page_widest, delta=page_widest * 0.15)
        self.assertAlmostEqual(max(b[1] - b[0] for b in shown), page_height, delta=max(3, page_height * 0.3))
        # At another zoom the same: the page's lines at the page's size.
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not self.active()["line_editor"], 30, "the editor closed")
        c.call("ui.set", {"key": "zoom", "value": "140"})
        frames_drawn(c, 4)
        near = Page(c)
        bx0, btop = near.at(70, FIRST_LINE_Y + 14)
        bx1, bbottom = near.at(330, FIRST_LINE_Y - 20)
        zoomed = self.ink_bands((bx0, btop, bx1, bbottom))
        self.assertEqual(len(zoomed), 2, (zoomed, btop, bbottom))
        big = self.open_editor(near, 100, FIRST_LINE_Y + 3)["rect"]
        frames_drawn(c, 3)
        shown_near = self.ink_bands((big[0] + 3, big[1] + 2, big[2] - 3, big[3] - 2))
        self.assertEqual(len(shown_near), 2, shown_near)
        self.assertAlmostEqual(max(b[3] - b[2] for b in shown_near),
                               max(b[3] - b[2] for b in zoomed),
                               delta=max(b[3] - b[2] for b in zoomed) * 0.15)
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not self.active()["line_editor"], 30, "the editor closed")
        c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(c, 4)
        page = Page(c)
        field = self.open_editor(page, 100, FIRST_LINE_Y + 3)
        fx0, fy0, fx1, fy1 = field["rect"]
        # Typed longer, the text runs on into the lines it will be set in, within the paragraph's
        # width; the field grows down with them and the outline with the field.
        longer = ("The first paragraph holds two lines of plain text and now it runs on "
                  "for a while longer.")
        self.replace_text(longer)
        frames_drawn(c, 3)
        grown = wait_for_one(c, "line-editor", "TextInput")
        gx0, gy0, gx1, gy1 = grown["rect"]
        self.assertGreater(gy1 - gy0, fy1 - fy0 + 10, "the field grew down")
        self.assertAlmostEqual(gx1 - gx0, fx1 - fx0, delta=2)
        typed = self.ink_bands((gx0 + 3, gy0 + 2, gx1 - 3, gy1 - 2))
        self.assertGreater(len(typed), 2, typed)
        theme_shots(c, SHOTS, "paragraph-editor-longer")
        c.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
        wait_until(lambda: not self.active()["line_editor"], 30, "the editor closed")
        wait_until(lambda: self.dirty(), 30, "the edit applied")
        # The page sets the text in the lines the editor showed.
        self.save(path)
        self.assertIn("for a while longer.", " ".join(text_of(path).split()))
        out = subprocess.run(["pdftotext", "-bbox", path, "-"], capture_output=True, text=True,
                             check=True).stdout
        tops = set()
        for m in re.finditer(r'yMin="([0-9.]+)" xMax="[0-9.]+" yMax="[0-9.]+">([^<]*)<', out):
            if float(m.group(1)) < 792 - LONE_LINE_Y - 20:
                tops.add(round(float(m.group(1))))
        self.assertEqual(len(tops), len(typed), (tops, typed))
        # A one-line paragraph made longer: the outline the pointer shows over it, handles on
        # its edges, is the new text's, as far right as its last word.
        self.open_editor(page, 100, LONE_LINE_Y + 3)
        self.replace_text("A lonely second paragraph, now a good deal wider.")
        c.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
        wait_until(lambda: not self.active()["line_editor"], 30, "the editor closed")
        self.save(path)
        last = word_boxes(path)["wider."]
        c.call("ui.move", {"x": page.at(100, LONE_LINE_Y + 3)[0], "y": page.at(100, LONE_LINE_Y + 3)[1]})
        frames_drawn(c, 4)
        theme_shots(c, SHOTS, "paragraph-after")
        _, png = c.screenshot()
        _, _, rows = png_rgba(png)
        y = page.at(0, LONE_LINE_Y + 3)[1]
        def bluish(p):
            return p[2] > 200 and p[0] < 80 and 90 < p[1] < 140
        accent = [x for row in rows[y - 14:y + 14]
                  for x in range(page.at(72, 0)[0], page.at(600, 0)[0])
                  if bluish(row[4 * x:4 * x + 3])]
        self.assertTrue(accent, "the hover outline")
        self.assertAlmostEqual(max(accent), page.x0 + last[2] * page.scale, delta=8)

    def test_escape_and_an_untouched_editor_queue_nothing(self):
        c = self.c
        self.open_page("escape.pdf")
        page = Page(c)
        self.open_editor(page, 100, LONE_LINE_Y + 3)
        self.replace_text("Never applied")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not self.active()["line_editor"], 30, "the editor closed")
        frames_drawn(c, 4)
        self.assertFalse(self.dirty())
        # Untouched, finished with Ctrl+Enter: nothing either.
        self.open_editor(page, 100, LONE_LINE_Y + 3)
        c.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
        wait_until(lambda: not self.active()["line_editor"], 30, "the editor closed")
        frames_drawn(c, 4)
        self.assertFalse(self.dirty())

    def test_the_pane_applies_at_once_and_ctrl_enter_applies_the_text(self):
        c = self.c
        path = self.open_page("pane.pdf")
        page = Page(c)
        self.open_editor(page, 100, LONE_LINE_Y + 3)
        choose(c, "Font size", "18 pt")
        wait_until(lambda: self.dirty(), 30, "the size applied")
        self.assertTrue(self.active()["line_editor"], "the field is still open")
        wait_until(lambda: wait_for_one(c, "line-editor", "TextInput").get("focused"), 30,
                   "the field focused again")
        self.replace_text("Bigger and new.")
        c.call("ui.key", {"key": "Enter", "modifiers": ["ctrl"]})
        wait_until(lambda: not self.active()["line_editor"], 30, "the editor closed")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Edit text", 30, "the text undone")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Edit text", 30, "the size undone")
        wait_until(lambda: not self.dirty(), 30, "back to the file")
        c.call("ui.command", {"id": "edit.redo"})
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Redid Edit text", 30, "redone")
        self.save(path)
        self.assertIn("Bigger and new.", text_of(path))
        words = word_boxes(path)
        self.assertGreater(words["Bigger"][3] - words["Bigger"][1], 15, words["Bigger"])

    def select_image(self, page):
        c = self.c
        c.call("ui.click", {"x": page.at(130, 425)[0], "y": page.at(130, 425)[1]})
        wait_until(lambda: self.active()["selected_image"], 30, "the image selected")

    def image_box(self):
        return self.active()["selected_image"]["box"]

    def test_image_corners_moves_and_keys(self):
        c = self.c
        self.open_page("images.pdf")
        page = Page(c)
        self.select_image(page)
        theme_shots(c, SHOTS, "image-selected")
        # The image's top-left corner on the screen. The pointer lands on whole pixels here (the
        # 7.9 and 8 point bounds themselves are in the rules' unit table): the presses are a
        # whole pixel below the top edge, 7 and 8 pixels across from the corner.
        corner = [page.x0 + IMAGE[0] * page.scale, page.y0 + (792 - IMAGE[3]) * page.scale]
        y = math.ceil(corner[1]) + 1
        press = [math.ceil(corner[0]) + 7, y]
        self.assertLess(math.hypot(press[0] - corner[0], press[1] - corner[1]), 8)
        c.call("ui.drag", {"from": press, "to": [press[0] + 60 * page.scale, press[1] + 45 * page.scale],
                           "steps": 8})
        wait_until(lambda: self.dirty(), 30, "the resize")
        wait_until(lambda: abs(self.image_box()[2] - self.image_box()[0] - 120) > 10, 30,
                   "the new size")
        w, h = self.image_box()[2] - self.image_box()[0], self.image_box()[3] - self.image_box()[1]
        self.assertAlmostEqual(w / h, 120 / 90, delta=0.02)
        self.assertAlmostEqual(self.image_box()[2], IMAGE[2], delta=1)
        self.undo_says("Move image")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: not self.dirty(), 30, "back to the file")
        self.select_image(page)
        # 8 or more points from the corner: inside the image, so a move keeping the size.
        press = [math.ceil(corner[0]) + 8, y]
        self.assertGreaterEqual(math.hypot(press[0] - corner[0], press[1] - corner[1]), 8)
        c.call("ui.drag", {"from": press, "to": [press[0] + 40 * page.scale, press[1]],
                           "steps": 8})
        wait_until(lambda: abs(self.image_box()[0] - IMAGE[0] - 40) < 1.5, 30,
                   lambda: f"the move, the box {self.image_box()}")
        self.assertAlmostEqual(self.image_box()[2] - self.image_box()[0], 120, delta=1)
        # Backspace while a text field (the page box) has the keyboard deletes nothing.
        field = wait_for_one(c, "Current page", "TextInput")
        c.call("ui.focus", {"id": field["id"]})
        wait_until(lambda: wait_for_one(c, "Current page", "TextInput").get("focused"), 30,
                   "the page box focused")
        c.call("ui.key", {"key": "Backspace"})
        frames_drawn(c, 4)
        self.assertTrue(self.active()["selected_image"], "Backspace went to the field")
        c.call("ui.key", {"key": "Escape"})
        self.select_image(page)
        wait_until(lambda: not wait_for_one(c, "Current page", "TextInput").get("focused"), 30,
                   "the page box let go")
        c.call("ui.key", {"key": "Delete"})
        wait_until(lambda: c.call("ui.state")["active"]["selected_image"] is None, 30, "deleted")
        self.undo_says("Delete image")

    def menu_entries(self):
        names = ["Rotate Clockwise", "Rotate Counterclockwise", "Flip Horizontal", "Flip Vertical",
                 "Replace Image…", "Save Image As…", "Delete"]
        wait_for_widget(self.c, "Rotate Clockwise", "MenuItem")
        return {n: wait_for_one(self.c, n, "MenuItem")["enabled"] for n in names}

    def test_the_image_menu_and_its_requests(self):
        c = self.c
        self.open_page("menu.pdf")
        page = Page(c)
        at = page.at(340, 410)  # the form placement
        c.call("ui.click", {"x": at[0], "y": at[1], "button": "secondary"})
        entries = self.menu_entries()
        self.assertEqual(entries, {"Rotate Clockwise": True, "Rotate Counterclockwise": True,
                                   "Flip Horizontal": True, "Flip Vertical": True,
                                   "Replace Image…": False, "Save Image As…": False,
                                   "Delete": True})
        theme_shots(c, SHOTS, "image-menu")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not c.find("Rotate Clockwise", "MenuItem"), 30, "the menu closed")
        at = page.at(130, 425)  # the bitmap
        c.call("ui.click", {"x": at[0], "y": at[1], "button": "secondary"})
        self.assertTrue(self.menu_entries()["Save Image As…"])
        # The folder dialog is answered with a fresh folder; the bitmap lands there as a PNG
        # whose pixels are those pdfimages takes out of the file.
        out = tempfile.mkdtemp(dir=self.folder)
        answer_next_dialog(os.path.join(self.session.scratch, "no-dialogs.txt"), [out])
        c.click_widget("Save Image As…", "MenuItem")
        written = wait_until(lambda: [n for n in os.listdir(out) if n.endswith(".png")], 30,
                             "the saved image")
        theirs = os.path.join(self.folder, "theirs")
        subprocess.run(["pdfimages", "-png", os.path.join(self.folder, "menu.pdf"), theirs],
                       check=True)

        def pixels(path):
            return subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                                  capture_output=True, check=True).stdout
        self.assertEqual(pixels(os.path.join(out, written[0])), pixels(theirs + "-000.png"))
        c.call("ui.click", {"x": at[0], "y": at[1], "button": "secondary"})
        self.menu_entries()
        c.click_widget("Rotate Clockwise", "MenuItem")
        wait_until(lambda: self.dirty(), 30, "the turn")
        wait_until(lambda: self.active()["selected_image"] and self.image_box()[2] -
                   self.image_box()[0] < 100, 30, "the turned box")
        box = self.image_box()
        self.assertAlmostEqual(box[2] - box[0], 90, delta=1)
        self.assertAlmostEqual(box[3] - box[1], 120, delta=1)
        self.undo_says("Rotate image")
        c.call("ui.click", {"x": at[0], "y": at[1], "button": "secondary"})
        self.menu_entries()
        c.click_widget("Delete", "MenuItem")
        wait_until(lambda: c.call("ui.state")["notice"] == "Delete image" or
                   self.active()["selected_image"] is None, 30, "the delete")
        self.undo_says("Delete image")

    def test_an_upright_page_narrows_a_paragraph_by_its_left_edge(self):
        c = self.c
        path = self.open_page("upright.pdf")
        before = word_boxes(path)
        page = Page(c)
        # On the left edge, dragged 60 points in: the paragraph keeps its right edge and wraps.
        start = [math.floor(page.x0 + 72 * page.scale) - 1, page.at(0, LONE_LINE_Y + 4)[1]]
        c.call("ui.drag", {"from": start, "to": [start[0] + 60 * page.scale, start[1]],
                           "steps": 8})
        wait_until(lambda: self.dirty(), 30, "the stretch's edit")
        self.undo_says("Edit text")
        self.save(path)
        after = word_boxes(path)
        self.assertAlmostEqual(after["lonely"][0] - before["lonely"][0], 60, delta=3)
        self.assertGreater(after["paragraph."][1], before["paragraph."][1] + 5,
                           "the last word wrapped to a line below")

    def test_a_turned_page_moves_paragraphs_but_not_their_edges(self):
        c = self.c
        path = self.open_page("turned.pdf", rotate=90)
        before = word_boxes(path)["lonely"]
        # The page shows turned: its user point (x, y) lies at shown (y, x) from the top left.
        x0, y0, x1, _ = self.active()["pages_on_screen"][0]["rect"]
        scale = (x1 - x0) / 792
        def at(ux, uy):
            return [x0 + uy * scale, y0 + ux * scale]
        # A press on the paragraph's left edge (its top on the screen) dragged along it.
        start = at(72, LONE_LINE_Y + 4)
        c.call("ui.drag", {"from": [start[0], start[1] - 1],
                           "to": [start[0], start[1] + 40 * scale], "steps": 8})
        wait_until(lambda: self.dirty(), 30, "the drag's edit")
        self.undo_says("Edit text")
        self.save(path)
        after = word_boxes(path)["lonely"]
        # Moved as a whole: the word keeps its extent and shifts along the drag.
        self.assertAlmostEqual(after[3] - after[1], before[3] - before[1], delta=1)
        self.assertAlmostEqual(after[2] - after[0], before[2] - before[0], delta=1)
        self.assertGreater(abs(after[1] - before[1]) + abs(after[0] - before[0]), 20)


if __name__ == "__main__":
    unittest.main()
