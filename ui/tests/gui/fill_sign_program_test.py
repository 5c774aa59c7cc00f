"""Fill & Sign in the real program under a private Xvfb, on a copy of a one-page file: each of
the eight tools chosen by its command and clicked on the page (typed text, the marks, today's
date, a typed signature and drawn initials made in the signature pad), saved, and the file read
back by qpdf (--check, the annotations) and drawn by mutool. The pad's picture import with its
refusals, the saved slots over a restart (the settings store stays private and the log never
holds the values), and the text box's commits and refusals. Screenshots of the tools, the pad's
tabs and the saved-signature menu are kept in both themes (FOLVEX_SHOTS)."""
import base64
import datetime
import json
import os
import shutil
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (HomeSessionCase, PageOnScreen as Page, ProgramDisplay,  # noqa: E402
                            answer_next_dialog,
                            frames_drawn, keep_screenshot, mutool_pixels, png_rgba, retype,
                            saved_and_checked, stored_settings, theme_shots, wait_for_one,
                            wait_until)

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool", "convert", "pdftotext"),
                         corpus=("qpdf/minimal-1.pdf", "qpdf/minimal-signed-restricted.pdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")


def fill_sign_annotations(path):
    """(subtype, name, rect, contents) of every Fill & Sign annotation of page 1, as qpdf reads
    them, in the page's order."""
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf",
                                   path], capture_output=True, check=True, text=True).stdout)
    objects = j["qpdf"][1]
    out = []
    page = objects["obj:" + j["pages"][0]["object"]]["value"]
    annots = page.get("/Annots", [])
    if isinstance(annots, str):
        annots = objects["obj:" + annots]["value"]
    for ref in annots:
        a = objects["obj:" + ref]["value"]
        if a.get("/QvFillSign") is not True:
            continue
        contents = a.get("/Contents", "")
        contents = contents[2:] if contents.startswith("u:") else contents
        out.append((a["/Subtype"], a.get("/Name"), a["/Rect"], contents))
    return out


def dark_in(pixels, rect, grow=0):
    """Dark pixels of mutool's drawing at 72 dpi inside the page rectangle (grown by `grow`)."""
    w, h, rgb = pixels
    x0, y0, x1, y1 = rect
    count = 0
    for y in range(max(0, int(792 - y1 - grow)), min(h, int(792 - y0 + grow) + 1)):
        for x in range(max(0, int(x0 - grow)), min(w, int(x1 + grow) + 1)):
            i = 3 * (y * w + x)
            if rgb[i] < 128 and rgb[i + 1] < 128 and rgb[i + 2] < 128:
                count += 1
    return count


def today_text():
    d = datetime.date.today()
    return f"{d.month}/{d.day}/{d.year}"


class FillSign(HomeSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-fill-sign-"

    def start(self):
        # The debug log is where a careless value would show.
        self.env["FOLVEX_LOG"] = "debug"
        super().start()

    def open_copy(self, name="minimal-1.pdf"):
        path = self.path("doc.pdf")
        shutil.copyfile(DISPLAY.corpus("qpdf", name), path)
        self.c.call("ui.open", {"path": path})
        self.c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(self.c, 3)
        return path

    def choose(self, tool):
        c = self.c
        c.call("ui.command", {"id": f"sign.fill.{tool}"})
        frames_drawn(c, 3)
        return Page(c)

    def click(self, page, x, y):
        sx, sy = page.at(x, y)
        self.c.call("ui.click", {"x": sx, "y": sy})
        frames_drawn(self.c, 3)
        return page.page_point(sx, sy)

    def notice(self):
        return self.c.call("ui.state")["notice"] or ""

    def pad_tab(self, label):
        """Clicks the pad's tab: the button of that label just under the pad's title (the quick
        bar has a "Draw" group too)."""
        c = self.c
        title = wait_until(lambda: c.find("Create signature", "Label") or
                           c.find("Create initials", "Label"), 30, "the pad")[0]["rect"]

        def tab():
            found = [b for b in c.find(label, "Button")
                     if title[1] < b["rect"][1] < title[3] + 40 and b["enabled"]]
            return found[0] if len(found) == 1 else None
        c.call("ui.click", {"id": wait_until(tab, 30, f"the {label} tab")["id"]})
        frames_drawn(c, 2)

    def pad_apply(self, enabled):
        return wait_for_one(self.c, "Apply", "Button")["enabled"] == enabled

    def test_each_tool_places_its_item_and_the_file_keeps_it(self):
        c = self.c
        self.open_copy()
        want = []
        # Typed text: a click opens the box, typing fills it, Enter finishes it.
        page = self.choose("text")
        self.assertEqual(c.call("ui.state")["quick_tool"], "fill-text")
        p = self.click(page, 60, 560)
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("focused"), 30,
                   "the box focused")
        c.call("ui.type", {"text": "Hello Ada"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput")["value"] == "Hello Ada",
                   30, "the typed text")
        theme_shots(c, SHOTS, "text-box")
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: not c.find("fill-text-edit", "TextInput"), 30, "the box to close")
        want.append(("/FreeText", None, (p[0], p[1] + 6), "Hello Ada"))
        # The marks, centred on their clicks.
        for tool, name, point, half in (("check", "/QvCheck", (100, 450), (6, 6)),
                                        ("cross", "/QvCross", (160, 450), (6, 6)),
                                        ("dot", "/QvDot", (220, 450), (6, 6)),
                                        ("line", "/QvLine", (300, 450), (18, 2))):
            with self.subTest(tool=tool):
                page = self.choose(tool)
                self.assertEqual(c.call("ui.state")["quick_tool"], f"fill-{tool}")
                p = self.click(page, *point)
                want.append(("/Stamp", name, (p[0] - half[0], p[1] - half[1],
                                               p[0] + half[0], p[1] + half[1]), ""))
                if tool == "check":
                    c.call("ui.command", {"id": "edit.undo"})
                    wait_until(lambda: self.notice() == "Undid Add checkmark", 30, "the undo")
                    c.call("ui.command", {"id": "edit.redo"})
                    wait_until(lambda: self.notice() == "Redid Add checkmark", 30, "the redo")
        # From the keyboard: with the focus moved to the pages, Enter places a mark at the
        # pointer as a click does.
        page = self.choose("check")
        pointer = page.at(380, 450)
        c.call("ui.move", dict(zip(("x", "y"), pointer)))
        c.call("ui.focus", {"label": "Page area"})
        wait_until(lambda: wait_for_one(c, "Page area").get("focused"), 30, "the pages focused")
        c.call("ui.key", {"key": "Enter"})
        frames_drawn(c, 3)
        # The last edit before it added the line.
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.notice() == "Undid Add checkmark", 30, "the undo")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: self.notice() == "Redid Add checkmark", 30, "the redo")
        p = page.page_point(*pointer)
        want.append(("/Stamp", "/QvCheck", (p[0] - 6, p[1] - 6, p[0] + 6, p[1] + 6), ""))
        page = self.choose("date")
        p = self.click(page, 60, 380)
        want.append(("/FreeText", None, (p[0], p[1] + 6), today_text()))

        # The signature: nothing is saved, so the pad opens to make one.
        c.call("ui.command", {"id": "sign.fill.signature"})
        wait_until(lambda: c.call("ui.state")["dialog"] == "Signature", 30, "the pad")
        wait_for_one(c, "Create signature", "Label")
        for text, enabled in (("a" * 257, False), ("   ", False), ("a" * 256, True)):
            retype(c, "Your name", text)
            wait_until(lambda: self.pad_apply(enabled), 30, f"Apply enabled={enabled}")
        retype(c, "Your name", "Ada Lovelace")
        theme_shots(c, SHOTS, "pad-type")
        c.click_widget("Apply", "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the pad to close")
        self.assertEqual(c.call("ui.state")["quick_tool"], "fill-signature")
        p = self.click(Page(c), 100, 300)
        want.append(("/Stamp", "/QvTypedSignature", (p[0], p[1]), ""))

        # The initials, drawn on the pad's Draw tab.
        c.call("ui.command", {"id": "sign.fill.initials"})
        wait_for_one(c, "Create initials", "Label")
        self.pad_tab("Draw")
        area = wait_for_one(c, "Signature pad", "Group")["rect"]
        self.assertTrue(self.pad_apply(False))
        c.call("ui.drag", {"from": [area[0] + 40, area[1] + 100], "to": [area[0] + 200, area[1] + 40],
                           "steps": 12})
        wait_until(lambda: self.pad_apply(True), 30, "a stroke to enable Apply")
        theme_shots(c, SHOTS, "pad-draw")
        c.click_widget("Apply", "Button")
        wait_until(lambda: c.call("ui.state")["quick_tool"] == "fill-initials", 30, "the tool")
        p = self.click(Page(c), 350, 300)
        # The stroke began 40 of the pad's 460 pixels from its left edge: 150 × 40 / 460 points.
        want.append(("/Ink", None, (p[0] + 150 * 40 / 460, p[1]), ""))
        self.assertNotIn("failed", self.notice())
        theme_shots(c, SHOTS, "fill-items")

        out = saved_and_checked(self)
        got = fill_sign_annotations(out)
        self.assertEqual([(s, n) for s, n, _, _ in got], [(s, n) for s, n, _, _ in want])
        original = mutool_pixels(DISPLAY.corpus("qpdf", "minimal-1.pdf"), self.folder)
        drawn = mutool_pixels(out, self.folder)
        for (subtype, name, rect, contents), (_, _, expected, text) in zip(got, want):
            with self.subTest(item=(subtype, name)):
                self.assertEqual(contents, text)
                if len(expected) == 4:
                    for a, b in zip(rect, expected):
                        self.assertAlmostEqual(a, b, delta=0.01)
                elif len(expected) == 2 and subtype == "/FreeText":
                    # The text box's top-left corner is the click raised by 6 points.
                    self.assertAlmostEqual(rect[0], expected[0], delta=0.01)
                    self.assertAlmostEqual(max(rect[1], rect[3]), expected[1], delta=0.01)
                else:
                    # A signature starts at the click and is centred on it vertically.
                    self.assertAlmostEqual(rect[0], expected[0], delta=2)
                    self.assertAlmostEqual((rect[1] + rect[3]) / 2, expected[1], delta=2)
                self.assertGreater(dark_in(drawn, rect), 0, "ink inside")
                ring = dark_in(drawn, rect, 12) - dark_in(drawn, rect, 1)
                self.assertEqual(ring, dark_in(original, rect, 12) - dark_in(original, rect, 1),
                                 "no ink beside")

    def test_a_picture_signature_on_a_turned_page_moves_without_its_old_self(self):
        """A picture signature placed on a page turned a quarter is selected at once; dragged,
        the picture follows the pointer over the page drawn without it, and the old place shows
        nothing, during the drag and after the release; a corner keeps its proportions; the
        saved file draws it where the window did."""
        c = self.c
        turned = self.path("turned.pdf")
        subprocess.run(["qpdf", "--rotate=+90:1", DISPLAY.corpus("qpdf", "minimal-1.pdf"), turned],
                       check=True)
        c.call("ui.open", {"path": turned})
        c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(c, 3)
        # 300 × 100: a red block at its left end, black beyond, white (made transparent) around.
        picture = self.path("sig.png")
        subprocess.run(["convert", "-size", "300x100", "xc:white", "-fill", "red", "-draw",
                        "rectangle 10,10 70,90", "-fill", "black", "-draw",
                        "rectangle 71,10 290,90", picture], check=True)
        c.call("ui.command", {"id": "sign.fill.signature"})
        wait_for_one(c, "Create signature", "Label")
        self.pad_tab("Image")
        answer_next_dialog(self.script, [picture])
        c.click_widget("Browse\u2026", "Button")
        wait_until(lambda: self.pad_apply(True), 30, "the picture")
        c.click_widget("Apply", "Button")
        wait_until(lambda: c.call("ui.state")["quick_tool"] == "fill-signature", 30, "the tool")

        def screen():
            """User point (x, y) of the turned page to the screen and back: the page's y runs
            rightwards on the screen, its x downwards."""
            x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
            s = (x1 - x0) / 792
            return (lambda x, y: [round(x0 + y * s), round(y0 + x * s)]), s

        to_screen, s = screen()
        anchor = to_screen(300, 200)
        c.call("ui.click", {"x": anchor[0], "y": anchor[1]})
        # Placed, selected and the select tool back, the preview's background rendered.
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("selected_comment"), 30,
                   "the placed signature selected")
        self.assertEqual(c.call("ui.state")["quick_tool"], "select")
        wait_until(lambda: (c.call("ui.state")["active"]["signature_preview"] or {}).get(
            "background"), 30, "the preview's background")

        def shot():
            return png_rgba(c.screenshot()[1])[2]

        def dark(rows, cx, cy, half=6):
            n = 0
            for y in range(cy - half, cy + half + 1):
                for x in range(cx - half, cx + half + 1):
                    r, g, b = rows[y][4 * x:4 * x + 3]
                    n += r < 90 and g < 90 and b < 90
            return n

        def red(rows, cx, cy):
            r, g, b = rows[cy][4 * cx:4 * cx + 3]
            return r > 160 and g < 90 and b < 90

        # 96 × 32 points rightwards from the anchor; its middle and its red end.
        old = [anchor[0] + round(60 * s), anchor[1]]
        old_red = [anchor[0] + round(10 * s), anchor[1]]
        # The pointer away, so that no comment tip covers the stamp.
        c.call("ui.move", {"x": anchor[0] - 200, "y": anchor[1] + 200})
        frames_drawn(c, 3)
        rows = shot()
        theme_shots(c, SHOTS, "picture-placed")
        self.assertGreater(dark(rows, *old), 100, "the stamp where it was placed")
        self.assertTrue(red(rows, *old_red), "upright: its red end on the left")
        moved = [old[0] + round(150 * s), old[1] + round(120 * s)]
        c.call("ui.drag", {"from": old, "to": moved, "steps": 8, "release": False})
        frames_drawn(c, 3)
        rows = shot()
        keep_screenshot(c, SHOTS, "picture-drag.png") if SHOTS else None
        theme_shots(c, SHOTS, "picture-drag")
        self.assertGreater(dark(rows, *moved), 100, "the picture at the pointer")
        self.assertTrue(red(rows, moved[0] - round(50 * s), moved[1]), "still upright")
        self.assertEqual(dark(rows, *old), 0, "nothing at the old place while dragging")
        c.call("ui.drag", {"from": moved, "to": moved, "press": False, "steps": 1})
        rows = shot()
        # Left of the pointer, clear of the tip that shows below and right of it.
        left = [moved[0] - round(25 * s), moved[1]]
        self.assertGreater(dark(rows, *left), 100, "the picture where it was let go")
        self.assertEqual(dark(rows, *old), 0, "nothing at the old place after the release")
        wait_until(lambda: c.call("ui.state")["active"]["signature_preview"] and not
                   c.call("ui.state")["active"]["signature_preview"]["hold"], 30,
                   "the page's new image")
        rows = shot()
        theme_shots(c, SHOTS, "picture-moved")
        self.assertGreater(dark(rows, *left), 100, "one stamp, at its new place")
        self.assertEqual(dark(rows, *old), 0, "and none at the old")

        # The lower right corner, pulled right and barely down: the picture keeps 3 : 1.
        corner = [anchor[0] + round((150 + 96) * s), anchor[1] + round((120 + 16) * s)]
        c.call("ui.drag", {"from": corner, "to": [corner[0] + round(60 * s), corner[1] + 2],
                           "steps": 8})
        wait_until(lambda: not c.call("ui.state")["active"]["signature_preview"]["hold"], 30,
                   "the resized page")
        out = saved_and_checked(self)
        got = [a for a in fill_sign_annotations(out) if a[0] == "/Stamp"]
        self.assertEqual(len(got), 1, got)
        x0, y0, x1, y1 = got[0][2]
        # On the turned page the picture's width runs along y.
        self.assertAlmostEqual((y1 - y0) / (x1 - x0), 3, delta=0.06)
        self.assertGreater(y1 - y0, 130)
        images = subprocess.run(["pdfimages", "-list", out], capture_output=True, text=True,
                                check=True).stdout.splitlines()[2:]
        self.assertEqual([line.split()[2] for line in images], ["image", "smask"])
        self.assertEqual(images[0].split()[3:5], ["300", "100"])
        # mutool draws the turned page 792 × 612: user (x, y) is its pixel (y, x).
        w, h, rgb = mutool_pixels(out, self.folder)
        self.assertEqual((w, h), (792, 612))

        def px(x, y):
            i = 3 * (round(x) * w + round(y))
            return rgb[i:i + 3]
        middle = ((x0 + x1) / 2, (y0 + y1) / 2)
        self.assertTrue(all(v < 90 for v in px(*middle)), px(*middle))
        r, g, b = px(middle[0], y0 + (y1 - y0) * 0.1)
        self.assertTrue(r > 160 and g < 90 and b < 90, (r, g, b))
        # The window shows it there too (its middle where mutool has it).
        to_screen, s = screen()
        rows = shot()
        self.assertGreater(dark(rows, *to_screen(*middle)), 100)
        self.assertEqual(dark(rows, *old), 0)

    def test_the_text_box_grows_with_its_text_and_shows_its_start(self):
        c = self.c
        path = self.open_text_box()
        text = "Wide Words With Many Capitals MMMM WWWW"
        c.call("ui.type", {"text": text})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("value") == text,
                   30, "the typed text")
        # The listing that first holds the text may come from the frame before the box took its
        # width: the box is read after the frames that size it.
        frames_drawn(c, 3)
        box = wait_for_one(c, "fill-text-edit", "TextInput")["rect"]
        # Its start is in view: ink reaches across the box, not only its first part (a box
        # scrolled to the end of its text shows the last letters at its left and then nothing).
        _, png = c.screenshot()
        width, _, rows = png_rgba(png)
        x0, y0, x1, y1 = (int(v) for v in box)
        band = range(x0 + (x1 - x0) * 6 // 10, x0 + (x1 - x0) * 8 // 10)
        self.assertTrue(any(max(rows[y][4 * x:4 * x + 3]) < 100 for y in range(y0 + 2, y1 - 2)
                            for x in band), "text in the box's later part")
        theme_shots(c, SHOTS, "text-box-long")
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: not c.find("fill-text-edit", "TextInput"), 30, "the box to close")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        # The saved text's box (the engine's measure of the text at 10 pt) fits inside the
        # editor as the screen showed it: nothing of the text was scrolled out of view.
        (_, _, rect, contents), = fill_sign_annotations(path)
        self.assertEqual(contents, text)
        self.assertGreaterEqual(box[2] - box[0], (rect[2] - rect[0]) * Page(c).scale)

    def open_text_box(self):
        """A copy opened and a text box opened on it with the Text tool, focused: the path."""
        c = self.c
        path = self.open_copy()
        self.click(self.choose("text"), 60, 560)
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("focused"), 30,
                   "the box focused")
        return path

    def save_checked(self, path):
        c = self.c
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not c.call("ui.state")["documents"][0]["dirty"], 30, "the save")
        check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)

    def test_a_text_placed_before_reopens_in_its_box_and_changes_in_place(self):
        c = self.c
        path = self.open_text_box()
        c.call("ui.type", {"text": "Ada Lovelace"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput")["value"] ==
                   "Ada Lovelace", 30, "the typed text")
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: not c.find("fill-text-edit", "TextInput"), 30, "the box to close")
        self.save_checked(path)
        (_, _, placed, _), = fill_sign_annotations(path)
        # The file opened again, as a reader finds it: the select tool, the text double-clicked.
        c.call("ui.command", {"id": "file.close_all"})
        wait_until(lambda: not c.call("ui.state")["documents"], 30, "the file closed")
        c.call("ui.open", {"path": path})
        c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(c, 3)
        page = Page(c)
        sx, sy = page.at(placed[0] + 8, (placed[1] + placed[3]) / 2)
        c.call("ui.click", {"x": sx, "y": sy, "count": 2})
        box = wait_until(lambda: (wait_for_one(c, "fill-text-edit", "TextInput")
                                  if c.find("fill-text-edit", "TextInput") else None), 30,
                         "the Fill & Sign box")
        self.assertEqual(box["value"], "Ada Lovelace")
        self.assertFalse(c.find("Edit comment", "TextInput"), "no comment card")
        # At the corner the text was placed at.
        corner = page.at(placed[0], placed[3])
        self.assertLess(abs(box["rect"][0] - corner[0]), 4, (box["rect"], corner))
        self.assertLess(abs(box["rect"][1] - corner[1]), 4, (box["rect"], corner))
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("focused"), 30,
                   "the box focused")
        theme_shots(c, SHOTS, "text-box-reopened")
        # Typing goes on after the text (nothing of it is selected to be replaced).
        c.call("ui.type", {"text": " and Charles Babbage"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput")["value"] ==
                   "Ada Lovelace and Charles Babbage", 30, "the longer text")
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: not c.find("fill-text-edit", "TextInput"), 30, "the box to close")
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "the change")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.notice() == "Undid Edit Fill & Sign text", 30, "the undo")
        c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: self.notice() == "Redid Edit Fill & Sign text", 30, "the redo")
        self.save_checked(path)
        # One item still, changed in place: the same corner, a box as wide as the new text.
        (subtype, _, rect, contents), = fill_sign_annotations(path)
        self.assertEqual((subtype, contents), ("/FreeText", "Ada Lovelace and Charles Babbage"))
        self.assertAlmostEqual(rect[0], placed[0], delta=0.01)
        self.assertAlmostEqual(rect[3], placed[3], delta=0.01)
        self.assertGreater(rect[2] - rect[0], (placed[2] - placed[0]) * 1.8)
        shown = subprocess.run(["mutool", "draw", "-F", "txt", path, "1"], capture_output=True,
                               text=True).stdout
        self.assertIn("Charles Babbage", " ".join(shown.split()))
        # Left as it was: nothing changes.
        sx, sy = page.at(placed[0] + 8, (rect[1] + rect[3]) / 2)
        c.call("ui.click", {"x": sx, "y": sy, "count": 2})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("focused"), 30,
                   "the box focused again")
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: not c.find("fill-text-edit", "TextInput"), 30, "the box to close")
        frames_drawn(c, 4)
        self.assertFalse(c.call("ui.state")["documents"][0]["dirty"])

    def test_text_box_commits_before_actions_and_refuses_what_it_cannot_draw(self):
        c = self.c
        self.open_copy()
        page = self.choose("text")
        # A box left blank is dropped by the next click, which opens the next box.
        self.click(page, 60, 600)
        self.click(page, 60, 500)
        c.call("ui.type", {"text": "Saved by Save"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput")["value"], 30, "typing")
        # Quitting asks about a box with text in it.
        c.call("ui.quit", {})
        wait_until(lambda: c.widgets(query="before closing"), 30, "the save prompt")
        c.click_widget("Cancel", "Button")
        wait_until(lambda: not c.widgets(query="before closing"), 30, "the prompt to go")
        # Save commits the open box first.
        path = self.path("doc.pdf")
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not any(d["dirty"] for d in c.call("ui.state")["documents"]) and
                   fill_sign_annotations(path), 60, "the save")
        self.assertEqual([a[3] for a in fill_sign_annotations(path)], ["Saved by Save"])
        # Escape discards the box.
        page = Page(c)
        self.click(page, 200, 600)
        c.call("ui.type", {"text": "Never"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput")["value"], 30, "typing")
        c.call("ui.key", {"key": "Escape"})
        wait_until(lambda: not c.find("fill-text-edit", "TextInput"), 30, "the box to go")
        self.assertFalse(any(d["dirty"] for d in c.call("ui.state")["documents"]))
        # Characters the standard fonts lack keep the box open with the reason.
        self.click(page, 200, 650)
        c.call("ui.type", {"text": "M\u0101ori"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput")["value"], 30, "typing")
        c.call("ui.command", {"id": "file.save"})
        refusal = ("The standard fonts can't draw \u201c\u0101\u201d (U+0101). Only Western "
                   "European characters can be added as text for now.")
        wait_until(lambda: c.find(refusal, "Label"), 30, "the refusal under the box")
        keep_screenshot(c, SHOTS, "text-refused.png") if SHOTS else None
        self.assertEqual(len(fill_sign_annotations(path)), 1)
        c.call("ui.key", {"key": "Escape"})
        # A date language whose month names Fill & Sign text can't hold.
        c.call("ui.set", {"key": "date-format", "value": "d mmmm yyyy"})
        c.call("ui.set", {"key": "date-language", "value": "ru"})
        page = self.choose("date")
        self.click(page, 300, 300)
        wait_until(lambda: "can't be written into the PDF yet" in self.notice(), 30, "the toast")
        self.assertFalse(any(d["dirty"] for d in c.call("ui.state")["documents"]))

    def test_text_the_fonts_cant_draw_stays_in_its_box_after_a_click_elsewhere(self):
        c = self.c
        path = self.open_text_box()
        typed = "Fill text Zo\u00eb \u0416"
        refusal = ("The standard fonts can't draw \u201c\u0416\u201d (U+0416). Only Western "
                   "European characters can be added as text for now.")
        c.call("ui.type", {"text": typed})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("value") == typed,
                   30, "the typed text")
        page = Page(c)

        def kept(where):
            """The box still on the page with its text and the reason, the file untouched."""
            wait_until(lambda: c.find(refusal, "Label"), 30, f"the reason after {where}")
            box = wait_for_one(c, "fill-text-edit", "TextInput")
            self.assertEqual(box.get("value"), typed, where)
            self.assertFalse(c.call("ui.state")["documents"][0]["dirty"], where)
        # A click elsewhere on the page (the tool would start the next box there), a click
        # beside the page, and a click on the window's bar take the keyboard from the box.
        self.click(page, 300, 300)
        kept("a click on the page")
        keep_screenshot(c, SHOTS, "text-refused-click.png") if SHOTS else None
        x0, y0, x1, y1 = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        c.call("ui.click", {"x": x1 + 20, "y": (y0 + y1) / 2})
        frames_drawn(c, 3)
        kept("a click beside the page")
        x0, y0, x1, y1 = wait_for_one(c, "Page thumbnails", "Button")["rect"]
        c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
        frames_drawn(c, 3)
        kept("a click on a side panel's button")
        # Saving is refused while the box holds what can't be drawn: nothing half written.
        c.call("ui.command", {"id": "file.save"})
        frames_drawn(c, 4)
        kept("a save")
        self.assertEqual(fill_sign_annotations(path), [])
        plain = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                               check=True).stdout
        self.assertNotIn("Fill text", plain)
        # Mended, the next click elsewhere places it, and the file holds it whole.
        x0, y0, x1, y1 = wait_for_one(c, "fill-text-edit", "TextInput")["rect"]
        c.call("ui.click", {"x": x1 - 4, "y": (y0 + y1) / 2})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("focused"), 30,
                   "the box focused again")
        c.call("ui.key", {"key": "End"})
        for _ in range(2):
            c.call("ui.key", {"key": "Backspace"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("value") ==
                   "Fill text Zo\u00eb", 30, "the mended text")
        self.click(page, 300, 300)
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "the text placed")
        c.call("ui.key", {"key": "Escape"})  # the box the click opened
        self.save_checked(path)
        self.assertEqual([a[3] for a in fill_sign_annotations(path)], ["Fill text Zo\u00eb"])
        plain = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                               check=True).stdout
        self.assertIn("Fill text Zo\u00eb", plain)
        self.assertNotIn("\u0416", plain)

    def test_a_double_click_on_placed_text_finishes_the_open_box_first(self):
        c = self.c
        path = self.open_text_box()
        c.call("ui.type", {"text": "Ada Lovelace"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("value") ==
                   "Ada Lovelace", 30, "the typed text")
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: not c.find("fill-text-edit", "TextInput"), 30, "the box to close")
        self.save_checked(path)
        (_, _, placed, _), = fill_sign_annotations(path)
        page = Page(c)
        typed = "Fill text Zo\u00eb \u0416"
        refusal = ("The standard fonts can't draw \u201c\u0416\u201d (U+0416). Only Western "
                   "European characters can be added as text for now.")
        self.click(page, 300, 300)
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("focused"), 30,
                   "the new box focused")
        c.call("ui.type", {"text": typed})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("value") == typed,
                   30, "the typed text")

        def double_click_placed():
            sx, sy = page.at((placed[0] + placed[2]) / 2, (placed[1] + placed[3]) / 2)
            c.call("ui.click", {"x": sx, "y": sy, "count": 2})
            frames_drawn(c, 3)
        # The open box can't be placed: it stays with its text and the reason, and the text
        # placed before is not opened over it.
        double_click_placed()
        wait_until(lambda: c.find(refusal, "Label"), 30, "the reason")
        box = wait_for_one(c, "fill-text-edit", "TextInput")
        self.assertEqual(box.get("value"), typed)
        self.assertFalse(c.call("ui.state")["documents"][0]["dirty"])
        keep_screenshot(c, SHOTS, "text-refused-double-click.png") if SHOTS else None
        # Mended, the press of the double click places it, as a click elsewhere does.
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("focused"), 30,
                   "the box focused again")
        c.call("ui.key", {"key": "End"})
        for _ in range(2):
            c.call("ui.key", {"key": "Backspace"})
        wait_until(lambda: wait_for_one(c, "fill-text-edit", "TextInput").get("value") ==
                   "Fill text Zo\u00eb", 30, "the mended text")
        double_click_placed()
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "the text placed")
        self.save_checked(path)
        self.assertEqual(sorted(a[3] for a in fill_sign_annotations(path)),
                         ["Ada Lovelace", "Fill text Zo\u00eb"])
        plain = subprocess.run(["pdftotext", path, "-"], capture_output=True, text=True,
                               check=True).stdout
        self.assertIn("Fill text Zo\u00eb", plain)
        self.assertIn("Ada Lovelace", plain)
        self.assertNotIn("\u0416", plain)

    def test_the_tools_are_refused_where_annotating_is_not_allowed(self):
        c = self.c
        self.open_copy("minimal-signed-restricted.pdf")
        self.assertEqual(c.error("ui.command", {"id": "sign.fill.text"}),
                         "sign.fill.text is disabled right now")
        self.assertNotEqual(c.call("ui.state")["quick_tool"], "fill-text")

    def test_a_picture_chosen_for_another_pad_is_dropped(self):
        # A stand-in zenity answers each dialog with the line the test writes into a FIFO, and
        # notes each start, so the dialog stays open exactly as long as the test needs.
        stub = os.path.join(self.folder, "bin")
        os.makedirs(stub)
        answers, starts = self.path("answers"), self.path("starts")
        os.mkfifo(answers)
        with open(os.path.join(stub, "zenity"), "w") as f:
            f.write(f'#!/bin/sh\necho started >> "{starts}"\nexec head -n 1 "{answers}"\n')
        os.chmod(os.path.join(stub, "zenity"), 0o755)
        self.session.__exit__(None, None, None)
        self.env = dict(self.env, FOLVEX_FILE_DIALOG="zenity",
                        PATH=stub + os.pathsep + os.environ.get("PATH", ""))
        self.start()
        c = self.c
        self.open_copy()
        picture = self.path("sig.png")
        subprocess.run(["convert", "-size", "200x80", "xc:white", "-fill", "black", "-draw",
                        "rectangle 20,30 180,50", picture], check=True)

        def started(n):
            if not os.path.exists(starts):
                return False
            with open(starts) as f:
                return len(f.read().split()) == n

        def answer(path):
            with open(answers, "w") as f:
                f.write(path + "\n")
        c.call("ui.command", {"id": "sign.fill.signature"})
        wait_for_one(c, "Create signature", "Label")
        self.pad_tab("Image")
        c.click_widget("Browse\u2026", "Button")
        wait_until(lambda: started(1), 30, "the dialog")
        c.click_widget("Browse\u2026", "Button")
        wait_until(lambda: self.notice() == "Another file dialog is still open. Finish with it "
                   "first.", 30, "the second dialog refused")
        # The pad closes and opens for the initials before the answer comes.
        c.click_widget("Cancel", "Button")
        wait_until(lambda: c.call("ui.state")["dialog"] is None, 30, "the pad to close")
        c.call("ui.command", {"id": "sign.fill.initials"})
        wait_for_one(c, "Create initials", "Label")
        self.pad_tab("Image")
        answer(picture)

        def browsed():
            # A new dialog starts only once the late answer was taken (and dropped); until
            # then Browse is refused as a second dialog.
            if not started(2):
                c.click_widget("Browse\u2026", "Button")
                frames_drawn(c, 2)
            return started(2)
        wait_until(browsed, 30, "the next dialog")
        self.assertTrue(self.pad_apply(False), "the late picture reached the initials")
        answer(picture)
        wait_until(lambda: self.pad_apply(True), 30, "this pad's own picture")

    def test_saved_slots_come_back_after_a_restart_and_stay_private(self):
        c = self.c
        self.open_copy()
        picture = self.path("sig.png")
        subprocess.run(["convert", "-size", "300x100", "xc:white", "-fill", "black", "-draw",
                        "rectangle 40,40 260,60", picture], check=True)
        words = self.path("words.png")
        with open(words, "w") as f:
            f.write("not a picture\n")
        large = self.path("large.png")
        subprocess.run(["convert", "-size", "3000x2000", "xc:white", large], check=True)
        wide = self.path("wide.png")
        subprocess.run(["convert", "-size", "4097x10", "xc:white", wide], check=True)
        fifo = self.path("fifo.png")
        os.mkfifo(fifo)
        c.call("ui.command", {"id": "sign.fill.signature"})
        wait_for_one(c, "Create signature", "Label")
        self.pad_tab("Image")
        prefix = "Couldn't import the signature image: "
        for path, message in ((words, "Choose a PNG or JPEG image."),
                              (large, "Choose an image smaller than 4 MiB and 4 megapixels "
                                      "(at most 4096 pixels per side)."),
                              (wide, "Couldn't decode the signature image: "),
                              (self.path("missing.png"), "Couldn't read the signature image: "),
                              (fifo, "Couldn't read the signature image: not a regular file")):
            with self.subTest(path=os.path.basename(path)):
                answer_next_dialog(self.script, [path])
                c.click_widget("Browse\u2026", "Button")
                wait_until(lambda: self.notice().startswith(prefix + message), 30, message)
                self.assertFalse(self.pad_apply(True))
        answer_next_dialog(self.script, [picture])
        c.click_widget("Browse\u2026", "Button")
        wait_until(lambda: self.pad_apply(True), 30, "the picture")
        theme_shots(c, SHOTS, "pad-image")
        c.click_widget("Apply", "Button")
        wait_until(lambda: c.call("ui.state")["quick_tool"] == "fill-signature", 30, "the tool")
        # The picture follows the pointer where a click would place it: 96 × 32 points from
        # the pointer rightwards, its black bar across the middle.
        page = Page(c)
        sx, sy = page.at(100, 300)
        c.call("ui.move", {"x": sx, "y": sy})
        frames_drawn(c, 3)
        theme_shots(c, SHOTS, "picture-preview")
        _, _, rows = png_rgba(c.screenshot()[1])
        bar = [rows[sy][4 * x] for x in range(round(sx + 20 * page.scale),
                                              round(sx + 75 * page.scale))]
        self.assertTrue(all(v < 64 for v in bar), bar)
        above = [rows[sy - round(20 * page.scale)][4 * x] for x in range(sx, sx + 100)]
        self.assertTrue(all(v > 192 for v in above), "nothing above the picture")
        # A picture signature is placed as a picture stamp, one undo step.
        self.click(page, 100, 300)
        wait_until(lambda: any(d["dirty"] for d in c.call("ui.state")["documents"]), 30,
                   "the placed picture")
        self.assertFalse(self.notice().startswith("Add signature failed"), self.notice())
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.notice() == "Undid Add signature", 30, "the undone picture")
        c.call("ui.command", {"id": "sign.fill.initials"})
        wait_for_one(c, "Create initials", "Label")
        retype(c, "Initials", "Ada Lovelace")
        c.click_widget("Apply", "Button")
        wait_until(lambda: c.call("ui.state")["quick_tool"] == "fill-initials", 30, "the tool")
        self.click(Page(c), 300, 300)
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.notice() == "Undid Add initials", 30, "the placed initials")

        # Quit as a user does (the settings are written), keeping what went to standard error.
        c.call("ui.quit", {})
        self.session.wait()
        stderr = self.session.stderr_tail(1 << 24)
        self.session.__exit__(None, None, None)
        stored = stored_settings(self.home)
        # The stored picture is the chosen one with its white made transparent.
        width, height, pixels = png_rgba(base64.b64decode(stored["signature_image"]["Image"]))
        self.assertEqual((width, height), (300, 100))
        self.assertEqual(pixels[5][4 * 5 + 3], 0, "white corner transparent")
        self.assertEqual(pixels[50][4 * 150:4 * 150 + 4], b"\x00\x00\x00\xff", "black bar kept")
        self.assertEqual(set(stored["signature_image"]), {"Image"})
        self.assertIsNone(stored["signature"])
        self.assertIsNone(stored["signature_text"])
        self.assertEqual(stored["initials"], {"Typed": "Ada Lovelace"})
        stores = [os.path.join(d, n) for d, _, names in os.walk(self.home) for n in names
                  if n == "store.json" or n.startswith("settings-")]
        for store in stores:
            self.assertEqual(oct(os.stat(store).st_mode & 0o777), "0o600", store)
        image_b64 = stored["signature_image"]["Image"]
        self.assert_private(stderr, image_b64)

        self.start()
        c = self.c
        self.open_copy()
        c.call("ui.command", {"id": "sign.fill.text"})
        # The tools pane's Fill & Sign row (the quick bar's button has the same name).
        row = wait_until(lambda: [b for b in c.find("Fill & Sign", "Button") if b["rect"][0] < 250],
                         30, "the Fill & Sign row")[0]
        c.call("ui.click", {"id": row["id"]})
        wait_for_one(c, "Use signature")
        wait_for_one(c, "Use initials")
        theme_shots(c, SHOTS, "signature-menu")
        # The restored picture is placed (and undone) too before this run's log is read.
        c.call("ui.command", {"id": "sign.fill.signature"})
        self.click(Page(c), 100, 300)
        wait_until(lambda: any(d["dirty"] for d in c.call("ui.state")["documents"]), 30,
                   "the placed picture")
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.notice() == "Undid Add signature", 30, "the undone picture")
        c.call("ui.command", {"id": "sign.fill.text"})
        frames_drawn(c, 2)
        c.click_widget("Remove saved initials", "Button")
        wait_for_one(c, "Add initials")
        self.assertFalse(c.find("Use initials"))
        c.call("ui.quit", {})
        self.session.wait()
        self.assert_private(self.session.stderr_tail(1 << 24), image_b64)

    def assert_private(self, stderr, image_b64):
        """Neither the name nor a 16-character run of the picture's base64 is in the logs under
        the home or in what went to standard error."""
        text = stderr
        for d, _, names in os.walk(self.home):
            for n in names:
                if n.endswith(".log"):
                    with open(os.path.join(d, n), encoding="utf-8", errors="replace") as f:
                        text += f.read()
        self.assertIn("log file", text, "the log was read")
        self.assertNotIn("Ada Lovelace", text)
        for i in range(0, len(image_b64) - 16):
            self.assertNotIn(image_b64[i:i + 16], text)


if __name__ == "__main__":
    unittest.main()
