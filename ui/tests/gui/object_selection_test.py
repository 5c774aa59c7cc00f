"""Selecting page objects together with "Edit text & images" in the real program under a private
Xvfb: Shift- and Ctrl-clicks (a drag of length 0 with the modifier) build a group that a 40-point
drag moves as one "Move objects" edit, still selected after the page is read again; a 3-point
marquee selects nothing, Escape clears, 1,001 pictures are more than one marquee may take. The
moved pictures are found where mutool draws the saved file. The Edit image section of an added
picture (made by the content library's writer) turns it a quarter, as mutool draws it, and its
replace button asks "Replace image". The image dialogs: "edit.image" asks
"Choose an image" with the "Images" filter (the scripted dialogs' log) and ends in the refusal
of "Add image". Screenshots of the selection in both
themes are kept (FOLVEX_SHOTS)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (PageOnScreen, ProgramDisplay, answer_next_dialog,  # noqa: E402
                            frames_drawn, mutool_rgb, scripted_dialogs, theme_shots, wait_until,
                            write_objects)

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
# The three red pictures of the first page: lower left corners (x, 600), 40 points square.
PICTURES = (100, 200, 300)
IMAGES = [{"name": "Images", "extensions": ["png", "jpg", "jpeg", "tif", "tiff", "gif", "bmp", "jp2",
                                             "j2k", "jpx"]}]


def pictures_pdf(path, grid=1001, wide=False):
    """Page 1: three 40-point red pictures at x = 100, 200, 300 (y 600) and a Helvetica line at
    (72, 500), and when `wide` a picture 20 points high from (0, 300) reaching almost as far to
    the right as a page may (10^9 points): no move to the right fits; page 2: `grid` pictures 6
    points square, 14 apart, in rows of 40 from (20, 20)."""
    three = (b"BT /F1 12 Tf 72 500 Td (Plain words) Tj ET\n" +
             b"".join(b"q 40 0 0 40 %d 600 cm /Im1 Do Q\n" % x for x in PICTURES) +
             (b"q 999999990 0 0 20 0 300 cm /Im1 Do Q\n" if wide else b""))
    many = b"".join(b"q 6 0 0 6 %d %d cm /Im1 Do Q\n" % (20 + (i % 40) * 14, 20 + (i // 40) * 14)
                    for i in range(grid))
    resources = (b"/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont "
                 b"/Helvetica >> >> /XObject << /Im1 7 0 R >> >>")
    red = b"\xff\x00\x00" * 4
    write_objects(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R %s >>" % resources,
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R %s >>" % resources,
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(three), three),
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(many), many),
        b"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
        b"/BitsPerComponent 8 /Length %d >>\nstream\n%s\nendstream" % (len(red), red)])


def red_columns(path, page=1):
    """The columns (in points at 72 dpi) where mutool draws red on the row through y = 620."""
    width, height, rgb = mutool_rgb(path, page, 612, 792)
    row = height - 620
    out = []
    for x in range(width):
        r, g, b = rgb[3 * (row * width + x): 3 * (row * width + x) + 3]
        if r > 200 and g < 60 and b < 60:
            out.append(x)
    return out


def runs(columns):
    """Consecutive columns as (first, last) pairs."""
    out = []
    for x in columns:
        if out and x == out[-1][1] + 1:
            out[-1] = (out[-1][0], x)
        else:
            out.append((x, x))
    return out


class ObjectSelection(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="folvex-object-selection-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        env, cls.script, cls.log = scripted_dialogs(cls.folder)
        cls.session = DISPLAY.start(env=env).__enter__()
        cls.addClassCleanup(cls.session.__exit__, None, None, None)
        cls.c = cls.session.client

    def open_pictures(self, name, wide=False):
        c = self.c
        path = os.path.join(self.folder, name)
        pictures_pdf(path, wide=wide)
        c.call("ui.open", {"path": path})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        c.call("ui.set", {"key": "zoom", "value": "100"})
        c.call("ui.command", {"id": "edit.edit_text"})
        wait_until(lambda: c.call("ui.state")["quick_tool"] == "edit-text", 30, "the tool")
        frames_drawn(c, 3)
        self.addCleanup(c.call, "ui.command", {"id": "file.close_all"})
        return path

    def group(self):
        return self.c.call("ui.state")["active"]["object_selection"]

    def wait_group(self, count, what):
        wait_until(lambda: self.group()["count"] == count, 30, what)

    def modified_click(self, at, key):
        """A click with the modifier held: a drag of length 0 (ui.click takes no modifiers)."""
        self.c.call("ui.drag", {"from": at, "to": at, "steps": 1, "modifiers": [key]})

    def centre(self, x):
        return PageOnScreen(self.c).at(x + 20, 620)

    def test_a_shift_clicked_group_moves_as_one_edit_and_stays_selected(self):
        c = self.c
        path = self.open_pictures("group.pdf")
        for i, x in enumerate(PICTURES, 1):
            self.modified_click(self.centre(x), "shift")
            self.wait_group(i, f"{i} selected")
        frames_drawn(c, 2)
        theme_shots(c, SHOTS, "object-selection-three")
        page = PageOnScreen(c)
        start = self.centre(PICTURES[0])
        c.call("ui.drag", {"from": start, "to": [start[0] + round(40 * page.scale), start[1]],
                           "steps": 8})
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "the move applied")
        frames_drawn(c, 2)
        self.assertEqual(self.group()["count"], 3, "still selected after the page was read again")
        theme_shots(c, SHOTS, "object-selection-moved")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        moved = runs(red_columns(path))
        self.assertEqual(len(moved), 3, moved)
        for (first, last), x in zip(moved, PICTURES):
            self.assertLessEqual(abs(first - (x + 40)), 1, moved)
            self.assertLessEqual(abs(last - (x + 79)), 1, moved)
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Move objects", 30, "the undo")
        frames_drawn(c, 2)
        self.assertEqual(self.group()["count"], 0, "another change clears the group")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "saved again")

    def test_ctrl_clicks_marquees_and_escape(self):
        c = self.c
        self.open_pictures("marquee.pdf")
        self.modified_click(self.centre(PICTURES[0]), "ctrl")
        self.modified_click(self.centre(PICTURES[2]), "ctrl")
        self.wait_group(2, "two selected")
        wait_until(lambda: c.find("2 objects selected", "Label"), 30, "the pane's count")
        # A 40-point drag moves both; the pane still counts them once the page was read again.
        # It starts away from the last click, which a press there would make a double click.
        page = PageOnScreen(c)
        start = self.centre(PICTURES[0])
        c.call("ui.drag", {"from": start, "to": [start[0], start[1] + round(40 * page.scale)],
                           "steps": 8})
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "the move applied")
        frames_drawn(c, 3)
        self.assertTrue(c.find("2 objects selected", "Label"))
        self.assertEqual(self.group()["count"], 2)
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Move objects", 30, "the undo")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "saved again")
        self.modified_click(self.centre(PICTURES[0]), "ctrl")
        self.wait_group(1, "one selected again")
        # Escape clears.
        c.call("ui.key", {"key": "Escape"})
        self.wait_group(0, "cleared by Escape")
        # A 3-point marquee over the first picture's corner selects nothing; a larger one does.
        corner = page.at(140, 640)
        c.call("ui.drag", {"from": [corner[0] + 3, corner[1] - 3], "to": corner, "steps": 3})
        frames_drawn(c, 3)
        self.assertEqual(self.group()["count"], 0)
        # Held before its release, the marquee is drawn.
        c.call("ui.drag", {"from": page.at(90, 700), "to": page.at(250, 590), "steps": 6,
                           "release": False})
        frames_drawn(c, 2)
        theme_shots(c, SHOTS, "object-selection-drawing")
        c.call("ui.drag", {"from": page.at(250, 590), "to": page.at(250, 590), "steps": 1,
                           "press": False})
        self.wait_group(2, "the marquee's two pictures")
        theme_shots(c, SHOTS, "object-selection-marquee")

    def test_a_marquee_over_more_than_a_thousand_is_refused(self):
        c = self.c
        self.open_pictures("many.pdf")
        c.call("ui.set", {"key": "zoom", "value": "50"})
        c.call("ui.set", {"key": "page", "value": "2"})
        wait_until(lambda: any(p["page"] == 2 for p in
                               c.call("ui.state")["active"]["pages_on_screen"]), 30,
                   "the second page")
        frames_drawn(c, 3)
        second = [p for p in c.call("ui.state")["active"]["pages_on_screen"] if p["page"] == 2]
        x0, y0, x1, y1 = second[0]["rect"]
        scale = (x1 - x0) / 612
        # From the page's top right to below the lowest row, clipped to the page.
        c.call("ui.drag", {"from": [round(x1 - 2), round(y0 + 2)],
                           "to": [round(x0 + 2), round(y0 + (792 - 5) * scale)], "steps": 6})
        wait_until(lambda: self.group()["notice"] == "Select at most 1000 objects at a time.", 30,
                   "the refusal")
        self.assertEqual(self.group()["count"], 0)

    def test_a_move_the_library_refuses_keeps_the_selection_and_says_what_to_do(self):
        c = self.c
        self.open_pictures("wide.pdf", wide=True)
        page = PageOnScreen(c)
        at = page.at(300, 310)
        self.modified_click(at, "shift")
        self.wait_group(1, "the wide picture selected")
        # Away from the click, which a press there would make a double click.
        start = page.at(350, 310)
        c.call("ui.drag", {"from": start, "to": [start[0] + round(40 * page.scale), start[1]],
                           "steps": 8})
        wait_until(lambda: c.call("ui.state")["notice"] == "These objects could not be moved. "
                   "Select them again and try a smaller move.", 30, "the refusal")
        frames_drawn(c, 3)
        self.assertFalse(c.call("ui.state")["documents"][0]["dirty"])
        self.assertEqual(self.group()["count"], 1, "a refused move keeps the selection")

    def test_the_add_image_dialog_asks_for_an_image_and_the_edit_is_refused(self):
        c = self.c
        self.open_pictures("add.pdf")
        picture = os.path.join(self.folder, "new.png")
        with open(picture, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
        answer_next_dialog(self.script, [picture])
        c.call("ui.command", {"id": "edit.image"})
        wait_until(lambda: (c.call("ui.state")["notice"] or "").startswith("Add image failed: "),
                   30, "the edit's refusal")
        asked = self.dialogs_asked()
        self.assertEqual(asked[-1]["title"], "Choose an image")
        self.assertEqual(asked[-1]["filters"], IMAGES)
        self.assertFalse(c.call("ui.state")["documents"][0]["dirty"])

    def dialogs_asked(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [json.loads(line) for line in f if line.strip()]

    def test_the_edit_image_section_turns_an_added_picture_and_asks_for_a_replacement(self):
        c = self.c
        base = os.path.join(self.folder, "base.pdf")
        pictures_pdf(base)
        path = os.path.join(self.folder, "added.pdf")
        # The picture the library adds from the red image XObject (object 7).
        subprocess.run([os.environ["FOLVEX_ADDED_PICTURE_FIXTURE"], base, "7", "100", "320",
                        "300", "420", path], check=True)
        c.call("ui.open", {"path": path})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        c.call("ui.set", {"key": "zoom", "value": "100"})
        c.call("ui.command", {"id": "edit.edit_text"})
        frames_drawn(c, 3)
        self.addCleanup(c.call, "ui.command", {"id": "file.close_all"})
        at = PageOnScreen(c).at(200, 370)
        self.modified_click(at, "shift")
        self.wait_group(1, "the added picture selected")
        wait_until(lambda: c.find("Rotate counterclockwise", "Button"), 30, "the Edit image section")
        theme_shots(c, SHOTS, "edit-image")
        c.click_widget("Rotate counterclockwise", "Button")
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "Edit content")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        # Turned a quarter about its centre: (150, 270) to (250, 470), as mutool draws it.
        width, height, rgb = mutool_rgb(path, 1, 612, 792)

        def red(x, y):
            r, g, b = rgb[3 * ((792 - y) * width + x): 3 * ((792 - y) * width + x) + 3]
            return r > 200 and g < 60 and b < 60
        across = [x for x in range(612) if red(x, 370)]
        down = [y for y in range(1, 560) if red(200, y)]
        for got, want in ((across[0], 150), (across[-1], 250), (down[0], 270), (down[-1], 470)):
            self.assertLessEqual(abs(got - want), 1, (across[0], across[-1], down[0], down[-1]))
        self.assertEqual(len(across), across[-1] - across[0] + 1, "one red run across")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == "Undid Edit content", 30, "the undo")
        # The replacement asks "Replace image" and the library refuses it for now.
        self.modified_click(at, "shift")
        self.wait_group(1, "selected again")
        picture = os.path.join(self.folder, "new.png")
        with open(picture, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
        answer_next_dialog(self.script, [picture])
        before = len(self.dialogs_asked())
        c.click_widget("Replace image", "Button")
        wait_until(lambda: (c.call("ui.state")["notice"] or "").startswith(
            "Replace image failed: "), 30, "the edit's refusal")
        asked = self.dialogs_asked()
        self.assertEqual(len(asked), before + 1)
        self.assertEqual(asked[-1]["title"], "Replace image")
        self.assertEqual(asked[-1]["filters"], IMAGES)
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "saved again")


if __name__ == "__main__":
    unittest.main()
