"""The comment tools on the page of the real program under a private Xvfb, on a copy of a
one-page file and on a copy turned by qpdf --rotate=+90: every drawing tool by a drag, the vertex
tools by clicks and Enter, the text tools by a double click on a word, the composer's kinds typed
and posted with Ctrl+Enter; the select tool moving and resizing; the eraser; and a file that
allows no comments. The saved files are read back by qpdf (--check, --json=2) and mutool draw.
Screenshots of a preview during a drag, the composer and the selection's handles are kept in
both themes (FOLVEX_SHOTS)."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, answer_next_dialog, frames_drawn, mutool_pixels,  # noqa: E402
                            png_rgba, scripted_dialogs, wait_page_settled, wait_until)

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool", "xclip"),
                         corpus=("qpdf/minimal-1.pdf", "qpdf/minimal-signed-restricted.pdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
AUTHOR = "Tess Tester"
# The tools' default colours.
INK, RED, MARKER, BLUE = [0, 0.4, 0.87], [0.89, 0.13, 0.13], [1, 0.94, 0], [0, 0.47, 0.84]
YELLOW = [1, 0.82, 0]


def annotations(path):
    """The page's annotations (not pop-ups) as qpdf reads them, in the page's order."""
    j = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, check=True,
                                  text=True).stdout)
    objects = j["qpdf"][1]
    page = next(v["value"] for v in objects.values()
                if isinstance(v.get("value"), dict) and v["value"].get("/Type") == "/Page")
    out = []
    for ref in page.get("/Annots", []):
        a = objects[f"obj:{ref}"]["value"]
        if a.get("/Subtype") != "/Popup":
            out.append(a)
    return out


def text(v):
    return v[2:] if isinstance(v, str) and v.startswith("u:") else v


def clipboard(display, target):
    """What another program reads from the clipboard under `target`, or None."""
    r = subprocess.run(["xclip", "-o", "-selection", "clipboard", "-t", target],
                       capture_output=True, timeout=30,
                       env={**os.environ, "DISPLAY": display.xvfb.display})
    return r.stdout if r.returncode == 0 and r.stdout else None


def check_clean(case, path):
    r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    case.assertEqual(r.returncode, 0, r.stdout + r.stderr)
    case.assertIn("No syntax or stream encoding errors", r.stdout)


def drawn(path, folder):
    """The page drawn by mutool at 72 dpi without its annotations' pop-ups: (width, height, rgb)."""
    return mutool_pixels(path, folder)


def lock_squares(folder, path, out):
    """A copy of path with every square locked (flag 128), by qpdf's JSON update."""
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-output", path],
                                  capture_output=True, check=True, text=True).stdout)
    update = {"qpdf": [j["qpdf"][0], {}]}
    for key, v in j["qpdf"][1].items():
        if isinstance(v.get("value"), dict) and v["value"].get("/Subtype") == "/Square":
            v["value"]["/F"] = 4 | 128
            update["qpdf"][1][key] = v
    patch = os.path.join(folder, "lock.json")
    with open(patch, "w") as f:
        json.dump(update, f)
    subprocess.run(["qpdf", path, "--update-from-json=" + patch, out], check=True)


class Page:
    """Page points (y up) of the one page on the screen, for either turn of the page."""

    def __init__(self, c, turned):
        self.c = c
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        x0, y0, x1, y1 = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        self.x0, self.y0 = x0, y0
        self.turned = turned
        self.scale = (x1 - x0) / (792 if turned else 612)

    def at(self, x, y):
        # A quarter turn clockwise shows the page's bottom edge on the left.
        if self.turned:
            return [self.x0 + y * self.scale, self.y0 + x * self.scale]
        return [self.x0 + x * self.scale, self.y0 + (792 - y) * self.scale]

    def tool(self, name):
        self.c.call("ui.set", {"key": "quick", "value": name})

    def drag(self, a, b, **more):
        self.c.call("ui.drag", {"from": self.at(*a), "to": self.at(*b), "steps": 12, **more})
        frames_drawn(self.c, 3)

    def click(self, p, count=1):
        x, y = self.at(*p)
        self.c.call("ui.click", {"x": x, "y": y, "count": count})
        frames_drawn(self.c, 3)

    def double_click(self, p):
        # A click far away first, so that the two clicks do not continue an earlier click's
        # count (the toolkit counts clicks close in time and place).
        self.click((560, 40))
        self.click(p, count=2)

    def key(self, key, *modifiers):
        self.c.call("ui.key", {"key": key, "modifiers": list(modifiers)})
        frames_drawn(self.c, 3)

    def compose(self, typed):
        wait_until(lambda: self.state()["comment_composer_open"], 30, "the composer")
        self.c.call("ui.type", {"text": typed})
        frames_drawn(self.c, 2)
        self.key("Enter", "ctrl")
        wait_until(lambda: not self.state()["comment_composer_open"], 30, "the composer to close")

    def state(self):
        return self.c.call("ui.state")["active"]

    def dirty(self):
        return self.c.call("ui.state")["documents"][0]["dirty"]

    def save(self):
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not self.dirty(), 60, "the save")


def shoot(c, name):
    if not SHOTS:
        return
    os.makedirs(SHOTS, exist_ok=True)
    with open(os.path.join(SHOTS, name), "wb") as f:
        f.write(c.screenshot()[1])


class CommentTools(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-comment-tools-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def copy(self, turned, name="page.pdf", source="qpdf/minimal-1.pdf"):
        path = os.path.join(self.folder, name)
        if turned:
            subprocess.run(["qpdf", DISPLAY.corpus(source), "--rotate=+90", path], check=True)
        else:
            shutil.copy(DISPLAY.corpus(source), path)
        return path

    def session(self, path, turned, env=None):
        s = DISPLAY.start(env={"USER": AUTHOR, **(env or {})})
        session = s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        c = self.client = session.client
        c.call("ui.open", {"path": path})
        # The whole page on the screen.
        c.call("ui.set", {"key": "zoom", "value": "90"})
        wait_page_settled(c)
        page = Page(c, turned)
        # The word "Potato" as pdftotext places it: x 72–141.4, y 715–737.2 in page space.
        return c, page

    def test_every_tool_makes_its_comment_on_both_turns(self):
        for turned in (False, True):
            with self.subTest(turned=turned):
                self.every_tool(turned)

    def every_tool(self, turned):
        path = self.copy(turned, f"tools-{turned}.pdf")
        c, p = self.session(path, turned)
        # The turned page's screenshots are taken in the dark theme, the other's in the light.
        c.call("ui.command", {"id": f"view.theme.{'dark' if turned else 'light'}"})
        frames_drawn(c, 3)
        gestures = []  # (subtype, what is checked)
        p.tool("ink")
        p.drag((100, 600), (200, 550))
        self.assertEqual(c.call("ui.state")["quick_tool"], "ink", "drawing keeps the tool")
        self.assertIsNone(p.state()["selected_comment"], "a new drawing is not selected")
        gestures.append(("/Ink", (100, 550, 200, 600)))
        for tool, subtype, a, b in (("line", "/Line", (250, 600), (350, 550)),
                                    ("arrow", "/Line", (400, 600), (500, 550)),
                                    ("square", "/Square", (100, 500), (200, 450)),
                                    ("circle", "/Circle", (250, 500), (350, 450))):
            p.tool(tool)
            if tool == "square":
                # The preview while the button is still down.
                p.drag(a, b, release=False)
                shoot(c, f"comment-preview-{'turned' if turned else 'plain'}.png")
                p.drag(b, b, press=False)
            else:
                p.drag(a, b)
            gestures.append((subtype, (min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]),
                                       max(a[1], b[1]))))
        for tool, subtype, points in (("polygon", "/Polygon", ((100, 400), (200, 400), (150, 350))),
                                      ("polyline", "/PolyLine", ((250, 400), (350, 350))),
                                      ("cloud", "/Polygon", ((400, 400), (500, 400), (450, 350)))):
            p.tool(tool)
            for point in points:
                p.click(point)
            p.key("Enter")
            xs, ys = [q[0] for q in points], [q[1] for q in points]
            gestures.append((subtype, (min(xs), min(ys), max(xs), max(ys))))
        potato = (106, 726)
        for tool, subtype in (("highlight", "/Highlight"), ("strikeout", "/StrikeOut")):
            p.tool(tool)
            p.double_click(potato)
            gestures.append((subtype, (72, 715, 141, 737)))
        p.tool("replace")
        p.double_click(potato)
        p.compose("Tomato")
        gestures.append(("/StrikeOut", (72, 715, 141, 737)))
        gestures.append(("/Caret", None))
        for tool, subtype, at, typed in (("note", "/Text", (100, 250), "A note  "),
                                         ("freetext", "/FreeText", (250, 250), "A box"),
                                         ("caret", "/Caret", (400, 250), "inserted")):
            p.tool(tool)
            p.click(at)
            if tool == "note":
                shoot(c, f"comment-composer-{'turned' if turned else 'plain'}.png")
            p.compose(typed)
            self.assertEqual(c.call("ui.state")["quick_tool"], "select",
                             f"{tool}: a posted comment hands back the select tool")
            self.assertIsNotNone(p.state()["selected_comment"], f"{tool}: the new one is selected")
            gestures.append((subtype, None))
        p.tool("callout")
        p.drag((100, 150), (160, 120))
        p.compose("Look here")
        gestures.append(("/FreeText", None))
        p.save()
        check_clean(self, path)

        annots = annotations(path)
        self.assertEqual(sorted(a["/Subtype"] for a in annots), sorted(g[0] for g in gestures),
                         "one annotation per gesture")
        for a in annots:
            self.assertEqual(text(a.get("/T")), AUTHOR)

        def holds(r, box):
            # The rectangle holds the shape with its line width around it (and an arrow its head, a
            # cloud its bulges).
            return all(abs(got - want) < 20 and (got - want) * grows >= -1.5
                       for got, want, grows in zip(r, box, (-1, -1, 1, 1)))
        for subtype, box in gestures:
            if box:
                self.assertTrue(any(a["/Subtype"] == subtype and holds(a["/Rect"], box)
                                    for a in annots),
                                f"no {subtype} around {box}: " +
                                str([a["/Rect"] for a in annots if a["/Subtype"] == subtype]))
        by_kind = {}
        for a in annots:
            by_kind.setdefault(a["/Subtype"], []).append(a)
        self.assertEqual(by_kind["/Ink"][0]["/C"], INK)
        self.assertEqual(sorted(str(a.get("/LE")) for a in by_kind["/Line"]),
                         sorted([str(["/None", "/OpenArrow"]), str(None)]),
                         "only the arrow has an open arrow, at the release end")
        self.assertEqual(by_kind["/Square"][0]["/C"], RED)
        self.assertEqual(by_kind["/Line"][0]["/C"], RED)
        self.assertEqual(sorted(a.get("/IT", "") for a in by_kind["/Polygon"]), ["", "/PolygonCloud"])
        self.assertEqual([len(a["/Vertices"]) for a in by_kind["/Polygon"]], [6, 6])
        self.assertEqual(len(by_kind["/PolyLine"][0]["/Vertices"]), 4)
        self.assertEqual(by_kind["/Highlight"][0]["/C"], MARKER)
        for kind in ("/Circle", "/Polygon", "/PolyLine"):
            for a in by_kind[kind]:
                self.assertEqual(a["/C"], RED, kind)
        self.assertEqual(by_kind["/Text"][0]["/C"], YELLOW)
        self.assertEqual([a["/C"] for a in by_kind["/Caret"]], [BLUE, BLUE],
                         "the replacement's caret has the caret tool's style")
        self.assertEqual(len(by_kind["/StrikeOut"]), 2, "the strike-out tool's and the replacement's")
        self.assertEqual(by_kind["/StrikeOut"][0]["/C"], RED)
        for q in [by_kind["/Highlight"][0]["/QuadPoints"]] + [a["/QuadPoints"] for a in by_kind["/StrikeOut"]]:
            xs, ys = q[0::2], q[1::2]
            self.assertLess(abs(min(xs) - 72) + abs(max(xs) - 141.4), 4, q)
            self.assertTrue(min(ys) <= 717 and max(ys) >= 735, q)
            # Upper-left, upper-right, lower-left, lower-right as the word stands on the page,
            # whichever way the page is shown: the first edge runs along the word.
            self.assertGreater(q[2] - q[0], 60, f"the first edge runs along the word: {q}")
            self.assertGreater(q[1] - q[5], 15, f"the first points are the upper ones: {q}")
        contents = {text(a.get("/Contents")) for a in annots}
        for typed in ("Tomato", "A note", "A box", "inserted", "Look here"):
            self.assertIn(typed, contents)
        self.assertNotIn("A note  ", contents, "trailing blanks are trimmed")

        # mutool draws ink inside every drawing's rectangle.
        w, h, rgb = drawn(path, self.folder)
        for a in annots:
            if a["/Subtype"] not in ("/Ink", "/Line", "/Square", "/Circle", "/Polygon", "/PolyLine"):
                continue
            x0, y0, x1, y1 = a["/Rect"]
            # The drawn page is the displayed one: a turned page is drawn turned.
            cells = []
            for y in range(int(y0), int(y1) + 1):
                for x in range(int(x0), int(x1) + 1):
                    px, py = (y, x) if turned else (x, 792 - y)
                    if 0 <= px < w and 0 <= py < h:
                        cells.append(rgb[(py * w + px) * 3:(py * w + px) * 3 + 3])
            inked = [cell for cell in cells if min(cell) < 200]
            self.assertTrue(inked, f"nothing drawn inside {a['/Subtype']} {a['/Rect']}")

    def test_the_select_tool_moves_and_resizes_and_respects_locks_and_hiding(self):
        for turned in (False, True):
            with self.subTest(turned=turned):
                self.select_tool(turned)

    def select_tool(self, turned):
        path = self.copy(turned, f"select-{turned}.pdf")
        c, p = self.session(path, turned)
        p.tool("square")
        p.drag((100, 500), (200, 400))
        p.save()
        before = annotations(path)[0]["/Rect"]
        p.tool("select")
        # A drag shorter than the toolkit's drag (a click) selects and queues nothing.
        x, y = p.at(150, 450)
        c.call("ui.drag", {"from": [x, y], "to": [x + 1.9, y], "steps": 2})
        frames_drawn(c, 3)
        selected = p.state()["selected_comment"]
        self.assertIsNotNone(selected, "the click selects the square")
        self.assertFalse(p.dirty(), "a 1.9-pixel drag changes nothing")
        for theme in ("light", "dark"):
            c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(c, 3)
            shoot(c, f"comment-selection-{theme}-{'turned' if turned else 'plain'}.png")
        c.call("ui.command", {"id": "view.theme.light"})
        # Moved by (30, −20) page points.
        p.drag((150, 450), (180, 430))
        self.undo_says("Undid Move comment")
        p.save()
        after = annotations(path)[0]["/Rect"]
        for got, was, d in zip(after, before, (30, -20, 30, -20)):
            self.assertLess(abs(got - was - d), 1.0, f"{before} moved to {after}")
        # The top-right corner's handle lies 2 pixels outside the corner on the screen.
        corner = p.at(after[2], after[3])
        out = [2, -2] if not turned else [2, 2]
        grab = [corner[0] + out[0], corner[1] + out[1]]
        target = p.at(after[2] + 40, after[3] + 30)
        c.call("ui.drag", {"from": grab, "to": [target[0] + out[0], target[1] + out[1]], "steps": 10})
        frames_drawn(c, 3)
        self.undo_says("Undid Resize comment")
        p.save()
        resized = annotations(path)[0]["/Rect"]
        self.assertLess(abs(resized[2] - after[2] - 40) + abs(resized[3] - after[3] - 30), 2.0,
                        f"{after} resized to {resized}")
        self.assertLess(abs(resized[0] - after[0]) + abs(resized[1] - after[1]), 1.0)
        # Resized to less than 4 pixels: nothing.
        far = p.at(resized[0] + 1, resized[1] + 1)
        grab = p.at(resized[2], resized[3])
        c.call("ui.drag", {"from": [grab[0] + out[0], grab[1] + out[1]], "to": far, "steps": 10})
        frames_drawn(c, 3)
        self.assertFalse(p.dirty(), "a resize to less than 4 × 4 makes no edit")
        # Escape during a move drops it; nothing happens until the button is up.
        p.drag((150, 450), (250, 350), release=False)
        p.key("Escape")
        p.drag((250, 350), (260, 340), press=False)
        self.assertFalse(p.dirty(), "the cancelled move made no edit")
        self.assertEqual(p.state()["selected_comment"], selected,
                         "Escape during the move keeps the selection")
        # Hidden comments are never hit.
        c.call("ui.command", {"id": "comment.hide_all"})
        frames_drawn(c, 3)
        p.click((300, 600))  # empty space clears the selection
        p.click(((resized[0] + resized[2]) / 2, (resized[1] + resized[3]) / 2))
        self.assertIsNone(p.state()["selected_comment"])
        p.drag(((resized[0] + resized[2]) / 2, (resized[1] + resized[3]) / 2), (300, 300))
        self.assertFalse(p.dirty())

    def undo_says(self, notice):
        """The last edit's undo step is named so; it is redone again, and the comment that was
        selected is selected again."""
        c = self.client
        wait_until(lambda: c.call("ui.state")["documents"][0]["dirty"], 30, "the edit")
        selected = c.call("ui.state")["active"]["selected_comment"]
        c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: c.call("ui.state")["notice"] == notice, 30, notice)
        c.call("ui.command", {"id": "edit.redo"})
        frames_drawn(c, 3)
        if selected:
            c.call("ui.set", {"key": "comment", "value": f"{selected['page']}:{selected['index']}"})
            frames_drawn(c, 3)

    def test_text_markup_gets_no_handles_and_a_drag_on_it_selects_text(self):
        path = self.copy(False, "markup.pdf")
        c, p = self.session(path, False)
        p.tool("highlight")
        p.double_click((106, 726))
        p.save()
        p.tool("select")
        p.click((106, 726))
        self.assertIsNotNone(p.state()["selected_comment"], "a click selects the highlight")
        # From the highlight's left edge, where a handle of another comment would be, across the
        # word: the text is selected, and the highlight is neither resized nor moved.
        p.drag((72.5, 726), (141, 726))
        c.call("ui.key", {"key": "C", "modifiers": ["command"]})
        copied = wait_until(lambda: clipboard(DISPLAY, "UTF8_STRING"), 30, "the copied text")
        self.assertEqual(copied.decode().strip(), "Potato")
        self.assertFalse(p.dirty(), "the drag made no edit")

    def saved_square(self, name):
        """A copy with one square drawn and saved, closed again: (client, path)."""
        path = self.copy(False, name)
        c, p = self.session(path, False)
        p.tool("square")
        p.drag((100, 500), (200, 400))
        p.save()
        c.call("ui.command", {"id": "file.close"})
        return c, path

    def test_a_locked_comment_moves_on_the_page_and_the_apply_refuses(self):
        # The square drawn, then locked by qpdf's JSON update.
        c, path = self.saved_square("locked.pdf")
        locked = os.path.join(self.folder, "locked2.pdf")
        lock_squares(self.folder, path, locked)
        c.call("ui.open", {"path": locked})
        c.call("ui.set", {"key": "zoom", "value": "90"})
        frames_drawn(c, 3)
        p = Page(c, False)
        p.tool("select")
        p.drag((150, 450), (180, 430))
        refusal = "Move comment failed: the comment is locked"
        wait_until(lambda: c.call("ui.state")["notice"] == refusal, 30, refusal)
        self.assertFalse(p.dirty())

    def test_the_eraser_rubs_out_drawings_in_one_step(self):
        path = self.copy(False, "erase.pdf")
        c, p = self.session(path, False)
        p.tool("ink")
        for x in (100, 200, 300):
            p.drag((x, 600), (x + 40, 500))
        p.save()
        # A stroke whose extent covers the three drawings' boxes but that keeps 25 points away
        # from their strokes: above them, then down on the right.
        p.tool("eraser")
        p.drag((95, 640), (345, 640), release=False)
        p.drag((345, 640), (345, 560), press=False)
        self.assertFalse(p.dirty(), "an eraser stroke that meets no stroke changes nothing")
        c.call("ui.command", {"id": "edit.undo"})
        frames_drawn(c, 3)
        self.assertNotEqual(c.call("ui.state")["notice"], "Undid Erase", "no undo step either")
        c.call("ui.command", {"id": "edit.redo"})
        frames_drawn(c, 3)
        # Across all three strokes at their middles.
        p.drag((90, 550), (360, 550))
        self.assertTrue(p.dirty())
        c.call("ui.command", {"id": "edit.undo"})
        frames_drawn(c, 3)
        self.assertEqual(c.call("ui.state")["notice"], "Undid Erase", "one undo step")
        c.call("ui.command", {"id": "edit.redo"})
        frames_drawn(c, 3)
        p.save()
        check_clean(self, path)
        annots = annotations(path)
        self.assertEqual(len(annots), 3)
        for a in annots:
            self.assertEqual(a["/Subtype"], "/Ink")
            self.assertEqual(len(a["/InkList"]), 2, "each stroke was cut in two")

    def test_a_text_box_dragged_out_over_the_page_opens_at_the_area_top_left(self):
        path = self.copy(False, "drag-box.pdf")
        c, p = self.session(path, False)
        p.tool("freetext")
        # From the bottom right to the top left: the box starts at the area's top left corner.
        p.drag((420, 300), (200, 400))
        shoot(c, "comment-text-box-dragged.png")
        p.compose("Dragged box")
        p.save()
        check_clean(self, path)
        boxes = [a for a in annotations(path) if a["/Subtype"] == "/FreeText"]
        self.assertEqual(len(boxes), 1)
        x0, _, _, y1 = boxes[0]["/Rect"]
        self.assertLess(abs(x0 - 200), 6, boxes[0]["/Rect"])
        self.assertLess(abs(y1 - 400), 6, boxes[0]["/Rect"])
        self.assertIn("Dragged box", text(boxes[0]["/Contents"]))

    def test_the_attach_tool_embeds_the_chosen_file_at_the_click(self):
        path = self.copy(False, "attach.pdf")
        env, script, log = scripted_dialogs(self.folder)
        chosen = os.path.join(self.folder, "notes.bin")
        with open(chosen, "wb") as f:
            f.write(os.urandom(20000))
        answer_next_dialog(script, [chosen])
        c, p = self.session(path, False, env)
        p.tool("attach")
        p.click((300, 400))
        wait_until(lambda: p.dirty(), 60, "the attachment")
        with open(log) as f:
            self.assertEqual(json.loads(f.readline())["title"], "Attach a file")
        self.assertEqual(c.call("ui.state")["quick_tool"], "select",
                         "an attached file hands back the select tool")
        self.assertIsNotNone(p.state()["selected_comment"], "the new attachment is selected")
        self.assertNotIn("isn't available", c.call("ui.state")["notice"] or "")
        for theme in ("light", "dark"):
            c.call("ui.command", {"id": f"view.theme.{theme}"})
            frames_drawn(c, 3)
            shoot(c, f"comment-attachment-{theme}.png")
        p.save()
        check_clean(self, path)
        annots = annotations(path)
        self.assertEqual([a["/Subtype"] for a in annots], ["/FileAttachment"])
        a = annots[0]
        self.assertEqual(text(a.get("/T")), AUTHOR)
        self.assertEqual(a["/C"], BLUE)
        x0, y0, x1, y1 = a["/Rect"]
        self.assertTrue(abs(x0 - 300) < 2 and x0 < x1 and y0 < y1 and abs(y1 - 400) < 2,
                        f"the icon hangs from the click: {a['/Rect']}")
        j = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, check=True,
                                      text=True).stdout)
        spec = a["/FS"]
        spec = j["qpdf"][1][f"obj:{spec}"]["value"] if isinstance(spec, str) else spec
        self.assertEqual(text(spec.get("/UF", spec.get("/F"))), "notes.bin")
        stream = spec["/EF"]["/F"].split()[0]
        out = os.path.join(self.folder, "embedded.bin")
        with open(out, "wb") as f:
            subprocess.run(["qpdf", f"--show-object={stream}", "--filtered-stream-data", path],
                           stdout=f, check=True)
        with open(out, "rb") as f, open(chosen, "rb") as g:
            self.assertEqual(f.read(), g.read(), "the embedded stream is the chosen file")

    def test_a_file_without_the_right_to_comment_gets_no_drawing(self):
        path = self.copy(False, "restricted.pdf", "qpdf/minimal-signed-restricted.pdf")
        c, p = self.session(path, False)
        width, height, rows = png_rgba(c.screenshot()[1])
        for tool in ("ink", "square"):
            p.tool(tool)
            p.drag((100, 600), (200, 500), release=False)
            during = png_rgba(c.screenshot()[1])[2]
            shoot(c, f"comment-restricted-{tool}.png")
            p.drag((200, 500), (200, 500), press=False)
            x0, y0 = (int(v) for v in p.at(90, 610))
            x1, y1 = (int(v) for v in p.at(210, 490))
            changed = sum(rows[y][x * 4:x * 4 + 4] != during[y][x * 4:x * 4 + 4]
                          for y in range(y0, y1) for x in range(x0, x1))
            self.assertEqual(changed, 0, f"{tool}: no preview is drawn")
        p.tool("note")
        p.click((300, 300))
        self.assertFalse(p.state()["comment_composer_open"])
        self.assertFalse(p.dirty(), "nothing is queued")

    def test_without_the_right_to_comment_a_comment_is_still_selected_but_not_moved(self):
        c, drawn_on = self.saved_square("to-restrict.pdf")
        path = os.path.join(self.folder, "no-comments.pdf")
        subprocess.run(["qpdf", "--encrypt", "", "owner", "256", "--annotate=n", "--", drawn_on,
                        path], check=True)
        c.call("ui.open", {"path": path})
        c.call("ui.set", {"key": "zoom", "value": "90"})
        frames_drawn(c, 3)
        p = Page(c, False)
        p.tool("select")
        p.click((150, 450))
        self.assertIsNotNone(p.state()["selected_comment"], "selection still works")
        p.drag((150, 450), (250, 350))
        self.assertFalse(p.dirty(), "the comment is not moved")
        self.assertEqual(annotations(path)[0]["/Subtype"], "/Square")


if __name__ == "__main__":
    unittest.main()
