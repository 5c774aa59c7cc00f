"""Stamps, crop and redaction marks on the page, and the user's own stamps, in the real program
under a private Xvfb. Every result is saved and read back by the outside tools: qpdf (--check,
--json=2, the appearance streams), pdfinfo -box, pdftotext and mutool draw. Screenshots of the
palette's Custom section and of the create dialog in both themes are kept (FOLVEX_SHOTS).

Applying the redaction marks belongs to the redaction engine and is not driven here."""
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (HomeSessionCase, PageOnScreen, ProgramDisplay,  # noqa: E402
                            RpcError, answer_next_dialog, frames_drawn, png_rgba, pnm_rgb, retype,
                            theme_shots, wait_for_one, wait_for_widget, wait_for_window,
                            wait_until)

DISPLAY = ProgramDisplay(tools=("qpdf", "mutool", "pdfinfo", "pdftotext"),
                         corpus=("qpdf/minimal-1.pdf", "qpdf/minimal-signed-restricted.pdf"))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

def approved_size():
    """A new APPROVED stamp: its label at 16 points in the approximate Helvetica widths of the
    standard fonts (680 thousandths for a capital), widened by 12 % and 24 points; 30 high."""
    return 8 * 680 * 16 / 1000 * 1.12 + 24, 30


def annotations(path):
    """Every annotation of the file's first page as qpdf reads it, references resolved one
    level, and the object table."""
    j = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=pages", "--json-key=qpdf", path],
                                  capture_output=True, check=True, text=True).stdout)
    objects = j["qpdf"][1]
    page = objects["obj:" + j["pages"][0]["object"]]["value"]
    annots = page.get("/Annots", [])
    if isinstance(annots, str):
        annots = objects["obj:" + annots]["value"]
    out = []
    for ref in annots:
        value = objects["obj:" + ref]["value"] if isinstance(ref, str) else ref
        out.append((ref, value))
    return out, objects


def appearance_text(path, annot):
    """The filtered data of the annotation's normal appearance stream."""
    ref = annot["/AP"]["/N"]
    number = ref.split()[0]
    return subprocess.run(["qpdf", f"--show-object={number}", "--filtered-stream-data", path],
                          capture_output=True, check=True).stdout


def keep(png, name):
    """Keeps a screenshot for a person to look at (when FOLVEX_SHOTS names a folder)."""
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        with open(os.path.join(SHOTS, name + ".png"), "wb") as f:
            f.write(png)


def drawn_rgb(path):
    """The first page as mutool draws it at 72 dpi: width, height and RGB bytes."""
    return pnm_rgb(subprocess.run(["mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-F", "pnm",
                                   "-o", "-", path, "1"], capture_output=True, check=True).stdout)


def crop_box(path):
    info = subprocess.run(["pdfinfo", "-box", path], capture_output=True, check=True,
                          text=True).stdout
    line = next(x for x in info.splitlines() if x.startswith("CropBox:"))
    return [float(v) for v in line.split()[1:]]


class OnThePage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="folvex-stamps-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        DISPLAY.class_session(cls)
        cls.c.call("ui.set", {"key": "author", "value": "Ann Example"})

    def open_copy(self, name, source="minimal-1.pdf", rotate=None):
        path = os.path.join(self.folder, name)
        if rotate:
            subprocess.run(["qpdf", DISPLAY.corpus("qpdf", source), f"--rotate={rotate}", path],
                           check=True)
        else:
            shutil.copyfile(DISPLAY.corpus("qpdf", source), path)
        c = self.c
        c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in c.call("ui.state")["documents"]), 60, f"{name} in front")
        c.call("ui.set", {"key": "zoom", "value": "100"})
        self.addCleanup(self.close_all)
        frames_drawn(c, 3)
        return path

    def state(self):
        return self.c.call("ui.state")

    def close_all(self):
        if self.state()["documents"]:
            self.c.call("ui.command", {"id": "file.close_all"})
            wait_until(lambda: not self.state()["documents"], 30, "the documents closed")

    def command(self, command, tool):
        """Runs the command that chooses the tool; the page as it then lies on the screen."""
        self.c.call("ui.command", {"id": command})
        wait_until(lambda: self.state()["quick_tool"] == tool, 30, tool)
        frames_drawn(self.c, 3)
        return PageOnScreen(self.c)

    def tool(self, value):
        self.c.call("ui.set", {"key": "quick", "value": value})
        wait_until(lambda: self.state()["quick_tool"] == value, 30, value)
        frames_drawn(self.c, 2)

    def save(self, path):
        c = self.c
        c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not any(d["dirty"] for d in c.call("ui.state")["documents"]), 60,
                   "the save")
        r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)

    def undo_says(self, label):
        self.c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.state()["notice"] == f"Undid {label}", 30, "the undo")
        self.c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: self.state()["notice"] == f"Redid {label}", 30, "the redo")

    def placed(self):
        wait_until(lambda: any(d["dirty"] for d in self.state()["documents"]), 30, "the change")
        frames_drawn(self.c, 2)

    def test_a_standard_stamp_is_centred_on_the_click(self):
        path = self.open_copy("approved.pdf")
        self.tool("stamp-approved")
        page = PageOnScreen(self.c)
        self.c.call("ui.click", {"x": page.at(300, 400)[0], "y": page.at(300, 400)[1]})
        wait_until(lambda: self.state()["quick_tool"] == "select", 30, "the tool back to select")
        self.placed()
        self.undo_says("Add stamp")
        self.save(path)
        annots, _ = annotations(path)
        stamps = [a for _, a in annots if a.get("/Subtype") == "/Stamp"]
        self.assertEqual(len(stamps), 1)
        self.assertEqual(stamps[0]["/Name"], "/Approved")
        x0, y0, x1, y1 = stamps[0]["/Rect"]
        w, h = approved_size()
        centre = page.page_point(*page.at(300, 400))
        self.assertAlmostEqual(x1 - x0, w, delta=0.5)
        self.assertAlmostEqual(y1 - y0, h, delta=0.5)
        self.assertAlmostEqual((x0 + x1) / 2, centre[0], delta=0.5)
        self.assertAlmostEqual((y0 + y1) / 2, centre[1], delta=0.5)

    def test_a_dynamic_stamp_carries_the_author_and_today(self):
        path = self.open_copy("received.pdf")
        self.tool("stamp-dynreceived")
        page = PageOnScreen(self.c)
        today = datetime.datetime.now()
        self.c.call("ui.click", {"x": page.at(300, 500)[0], "y": page.at(300, 500)[1]})
        wait_until(lambda: self.state()["quick_tool"] == "select", 30, "the tool back to select")
        self.placed()
        self.save(path)
        annots, _ = annotations(path)
        stamp = next(a for _, a in annots if a.get("/Subtype") == "/Stamp")
        self.assertEqual(stamp["/Name"], "/QvDynReceived")
        drawn = appearance_text(path, stamp)
        self.assertIn(b"RECEIVED", drawn)
        self.assertIn(b"By Ann Example", drawn)
        self.assertIn(today.strftime("%b %d, %Y").encode(), drawn)

    def test_on_a_turned_page_the_stamp_reads_upright(self):
        path = self.open_copy("turned.pdf", rotate="+90")
        self.tool("stamp-approved")
        x0, y0, x1, y1 = self.state()["active"]["pages_on_screen"][0]["rect"]
        self.c.call("ui.click", {"x": round((x0 + x1) / 2), "y": round((y0 + y1) / 2)})
        wait_until(lambda: self.state()["quick_tool"] == "select", 30, "the tool back to select")
        self.placed()
        self.save(path)
        # Drawn as shown (792 wide, 612 high at 72 dpi): the stamp's green ink spans far more
        # across than down, as its one line of letters does.
        width, height, rgb = drawn_rgb(path)
        self.assertGreater(width, height)
        green = [(i % width, i // width) for i in range(width * height)
                 if rgb[3 * i + 1] > 100 and rgb[3 * i] < 90 and rgb[3 * i + 2] < 90]
        self.assertTrue(green)
        xs, ys = [p[0] for p in green], [p[1] for p in green]
        w, h = approved_size()
        self.assertAlmostEqual(max(xs) - min(xs), w, delta=4)
        self.assertAlmostEqual(max(ys) - min(ys), h, delta=4)

    def test_a_crop_drag_sets_the_crop_box_and_a_double_click_opens_the_boxes(self):
        path = self.open_copy("crop.pdf")
        page = self.command("page.crop", "crop")
        start, inside = page.at(100, 700), page.at(400, 450)
        self.c.call("ui.drag", {"from": start, "to": inside, "steps": 6, "release": False})
        frames_drawn(self.c, 2)
        rect = self.state()["active"]["pages_on_screen"][0]["rect"]
        shot = self.c.screenshot()[1]
        keep(shot, "crop-drag")
        _, _, rows = png_rgba(shot)

        def at(point):
            return list(rows[point[1]][4 * point[0]:4 * point[0] + 3])
        # White paper inside the rectangle, shaded paper (black at alpha 70) outside it: left,
        # above, right and below.
        shaded = round(255 * (1 - 70 / 255))
        for point in (page.at(250, 600), page.at(150, 500)):
            self.assertEqual(at(point), [255, 255, 255])
        for point in (page.at(50, 600), page.at(250, 760), page.at(500, 600), page.at(250, 420)):
            self.assertTrue(all(abs(v - shaded) <= 2 for v in at(point)), at(point))
        # Released beyond the page's bottom-right corner: the box stops at the page's edges.
        beyond = [round(rect[2]) + 40, round(rect[3]) + 40]
        self.c.call("ui.drag", {"from": inside, "to": beyond, "steps": 4, "press": False})
        wait_until(lambda: self.state()["quick_tool"] == "select", 30, "the tool back to select")
        self.placed()
        self.undo_says("Crop page")
        self.save(path)
        want = [page.page_point(*start)[0], 0, 612, page.page_point(*start)[1]]
        for got, expected in zip(crop_box(path), want):
            self.assertAlmostEqual(got, expected, delta=0.6)
        # A double click with the tool opens Set Page Boxes.
        page = self.command("page.crop", "crop")
        self.c.call("ui.click", {"x": page.at(300, 300)[0], "y": page.at(300, 300)[1], "count": 2})
        wait_until(lambda: self.state()["dialog"] == "PageBoxes", 30, "Set Page Boxes")
        self.c.call("ui.set", {"key": "dialog", "value": "none"})
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")

    def redactions(self, path):
        annots, _ = annotations(path)
        return [a for _, a in annots if a.get("/Subtype") == "/Redact"]

    def test_redaction_marks_from_a_drag_a_word_and_a_selection(self):
        path = self.open_copy("redact.pdf")
        page = self.command("redact.mark", "redact")
        # Over empty paper: one mark of the dragged rectangle, drawn in red while dragged.
        a, b = page.at(100, 500), page.at(300, 400)
        self.c.call("ui.drag", {"from": a, "to": b, "steps": 6, "release": False})
        frames_drawn(self.c, 2)
        keep(self.c.screenshot()[1], "redaction-drag")
        self.c.call("ui.drag", {"from": b, "to": b, "steps": 1, "press": False})
        self.placed()
        self.undo_says("Add redaction mark")
        # Two points across: nothing more.
        self.c.call("ui.drag", {"from": page.at(100, 300), "to": [page.at(100, 300)[0] + 2,
                                                                 page.at(100, 200)[1]],
                                "steps": 4})
        frames_drawn(self.c, 4)
        self.save(path)
        marks = self.redactions(path)
        self.assertEqual(len(marks), 1)
        (x0, y1), (x1, y0) = page.page_point(*a), page.page_point(*b)
        want = [x0, y1, x1, y1, x0, y0, x1, y0]
        for got, expected in zip(marks[0]["/QuadPoints"], want):
            self.assertAlmostEqual(got, expected, delta=0.6)
        self.assertEqual(marks[0]["/IC"], [0, 0, 0])
        self.assertEqual(marks[0]["/C"], [0.89, 0.13, 0.13])
        self.assertEqual(marks[0].get("/Contents"), "u:", "a mark over an area keeps no text")
        # A drag that starts on "Potato" selects it: no mark until the selection is marked.
        self.c.call("ui.drag", {"from": page.at(80, 728), "to": page.at(130, 728), "steps": 6})
        self.placed()
        self.save(path)
        self.assertEqual(len(self.redactions(path)), 2)
        # A double click on the word marks it (once the page's words are read).
        self.c.call("ui.click", {"x": page.at(100, 728)[0], "y": page.at(100, 728)[1], "count": 2})
        self.placed()
        self.save(path)
        marks = self.redactions(path)
        self.assertEqual(len(marks), 3)
        quad = marks[-1]["/QuadPoints"]
        self.assertTrue(70 <= min(quad[0::2]) and max(quad[0::2]) <= 143, quad)
        self.assertEqual(marks[-1].get("/Contents"), "u:Potato", "the mark keeps its word")
        # The marks cover the word; the text stays until they are applied.
        text = subprocess.run(["pdftotext", path, "-"], capture_output=True, check=True,
                              text=True).stdout
        self.assertIn("Potato", text)
        # The word selected with the select tool (in a copy without marks, which it would pick
        # as comments) is marked at once by the command.
        self.close_all()
        path = self.open_copy("redact-selected.pdf")
        self.tool("select")
        page = PageOnScreen(self.c)
        self.c.call("ui.click", {"x": page.at(100, 728)[0], "y": page.at(100, 728)[1], "count": 2})
        # The word is selected once the page's words are read, which a slow machine takes a
        # while for just after the opening.
        wait_until(lambda: self.state()["active"]["selected_text"] == "Potato", 30,
                   "the word selected")
        self.c.call("ui.command", {"id": "redact.mark"})
        self.placed()
        self.save(path)
        marks = self.redactions(path)
        self.assertEqual(len(marks), 1)
        self.assertEqual(marks[0]["/QuadPoints"][0::2], quad[0::2])
        self.assertEqual(marks[0].get("/Contents"), "u:Potato")

    def test_a_restricted_file_takes_nothing_from_these_tools(self):
        path = self.open_copy("restricted.pdf", source="minimal-signed-restricted.pdf")
        for tool, gesture in (("stamp-approved", "click"), ("crop", "drag"), ("redact", "drag")):
            with self.subTest(tool=tool):
                self.tool(tool)
                page = PageOnScreen(self.c)
                if gesture == "click":
                    self.c.call("ui.click", {"x": page.at(300, 400)[0], "y": page.at(300, 400)[1]})
                else:
                    self.c.call("ui.drag", {"from": page.at(100, 500), "to": page.at(300, 300),
                                            "steps": 6})
                frames_drawn(self.c, 4)
                self.assertFalse(any(d["dirty"] for d in self.state()["documents"]))
                self.assertEqual(self.state()["quick_tool"], tool)
        self.assertFalse(self.redactions(path))


def reportlab_page(path):
    """A 300 × 150 page filled in one colour, made by reportlab."""
    script = ("import sys\nfrom reportlab.pdfgen import canvas\n"
              "c = canvas.Canvas(sys.argv[1], pagesize=(300, 150))\n"
              "c.setFillColorRGB(0.2, 0.4, 0.8)\nc.rect(0, 0, 300, 150, stroke=0, fill=1)\n"
              "c.showPage()\nc.save()\n")
    subprocess.run(["/usr/bin/python3", "-c", script, path], check=True)


class CustomStamps(HomeSessionCase):
    DISPLAY = DISPLAY
    PREFIX = "folvex-custom-stamps-"

    def state(self):
        return self.c.call("ui.state")

    def open_copy(self, name):
        path = self.path(name)
        shutil.copyfile(DISPLAY.corpus("qpdf", "minimal-1.pdf"), path)
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"]
                               for d in self.state()["documents"]), 60, f"{name} in front")
        self.c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(self.c, 3)
        return path

    def palette(self):
        # Tall enough for the whole palette: rows out of view are not drawn.
        self.c.call("ui.resize", {"width": 1440, "height": 1400})
        wait_for_window(self.c, 1440, 1400)
        self.c.call("ui.command", {"id": "comment.stamp"})
        wait_until(lambda: self.state()["left_panel"] == 'Tool("stamp")', 30, "the stamp palette")
        return wait_for_one(self.c, "Create custom stamp…", "Button", clickable=True)

    def create(self, source):
        answer_next_dialog(self.script, [source])
        self.c.click_widget("Create custom stamp…", "Button")

    def test_made_from_a_page_placed_kept_and_deleted(self):
        page_pdf = self.path("page.pdf")
        reportlab_page(page_pdf)
        path = self.open_copy("target.pdf")
        self.palette()
        self.create(page_pdf)
        wait_until(lambda: self.state()["dialog"] == "CreateStamp", 30, "the create dialog")
        wait_for_widget(self.c, "Create Custom Stamp", "Label")
        wait_for_widget(self.c, "From page.pdf", "Label")
        self.assertEqual(wait_for_one(self.c, "Category:", "TextInput")["value"], "My stamps")
        self.assertEqual(wait_for_one(self.c, "Name:", "TextInput")["value"], "page")
        theme_shots(self.c, SHOTS, "create-stamp")
        # Only blanks for a name: OK waits.
        retype(self.c, "Name:", "   ")
        self.assertFalse(wait_for_one(self.c, "OK", "Button")["enabled"])
        retype(self.c, "Name:", " Blue ")
        self.assertTrue(wait_for_one(self.c, "OK", "Button")["enabled"])
        self.c.click_widget("OK", "Button")
        wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
        self.assertEqual(self.state()["quick_tool"], "custom-stamp-0")
        wait_for_one(self.c, "Blue", "Button")
        wait_for_widget(self.c, "My stamps", "Label")
        theme_shots(self.c, SHOTS, "custom-section")
        page = PageOnScreen(self.c)
        at = page.at(300, 400)
        self.c.call("ui.click", {"x": at[0], "y": at[1]})
        wait_until(lambda: any(d["dirty"] for d in self.state()["documents"]), 30, "the stamp")
        wait_until(lambda: self.state()["quick_tool"] == "select", 30, "the tool back to select")
        self.c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: self.state()["notice"] == "Undid Add stamp", 30, "the undo")
        self.c.call("ui.command", {"id": "edit.redo"})
        wait_until(lambda: self.state()["notice"] == "Redid Add stamp", 30, "the redo")
        self.c.call("ui.command", {"id": "file.save"})
        wait_until(lambda: not any(d["dirty"] for d in self.state()["documents"]), 60, "the save")
        r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        annots, objects = annotations(path)
        stamp = next(a for _, a in annots if a.get("/Subtype") == "/Stamp")
        self.assertEqual(stamp["/Name"], "/QvCustomBlue")
        x0, y0, x1, y1 = stamp["/Rect"]
        centre = page.page_point(*at)
        self.assertAlmostEqual(x1 - x0, 200, delta=0.5)
        self.assertAlmostEqual(y1 - y0, 100, delta=0.5)
        self.assertAlmostEqual((x0 + x1) / 2, centre[0], delta=0.5)
        self.assertAlmostEqual((y0 + y1) / 2, centre[1], delta=0.5)
        # The page's colour where the stamp lies, as mutool draws the file at 72 dpi.
        width, _, rgb = drawn_rgb(path)
        px, py = round(centre[0]), round(792 - centre[1])
        self.assertEqual(list(rgb[3 * (py * width + px):3 * (py * width + px) + 3]),
                         [51, 102, 204])
        # A stamp made from a picture is placed as one undo step.
        png = self.path("logo.final.png")
        subprocess.run(["mutool", "draw", "-q", "-r", "10", "-o", png, page_pdf, "1"], check=True)
        self.create(png)
        wait_until(lambda: self.state()["dialog"] == "CreateStamp", 30, "the create dialog")
        self.assertEqual(wait_for_one(self.c, "Name:", "TextInput")["value"], "logo.final")
        self.assertEqual(wait_for_one(self.c, "Category:", "TextInput")["value"], "My stamps")
        self.c.click_widget("OK", "Button")
        wait_until(lambda: self.state()["quick_tool"] == "custom-stamp-1", 30, "the second stamp")
        frames_drawn(self.c, 2)
        page = PageOnScreen(self.c)
        self.c.call("ui.click", {"x": page.at(200, 200)[0], "y": page.at(200, 200)[1]})
        wait_until(lambda: any(d["dirty"] for d in self.state()["documents"]), 30,
                   "the placed picture stamp")
        self.assertFalse((self.state()["notice"] or "").startswith("Add stamp failed"),
                         self.state()["notice"])
        self.c.call("ui.command", {"id": "edit.undo"})
        wait_until(lambda: not any(d["dirty"] for d in self.state()["documents"]), 30,
                   "the undone picture stamp")
        # The size bound: 4,194,304 bytes are taken, one more is refused.
        for size, taken in ((4_194_304, True), (4_194_305, False)):
            big = self.path(f"big{size}.pdf")
            with open(page_pdf, "rb") as f:
                padded = f.read().ljust(size, b"\n")
            with open(big, "wb") as f:
                f.write(padded)
            self.create(big)
            if taken:
                wait_until(lambda: self.state()["dialog"] == "CreateStamp", 30, "the dialog")
                self.c.call("ui.set", {"key": "dialog", "value": "none"})
                wait_until(lambda: self.state()["dialog"] is None, 30, "the dialog closed")
            else:
                wait_until(lambda: self.state()["notice"] ==
                           f"big{size}.pdf is too large for a stamp (at most 4 MB)", 30,
                           "the size refusal")
                self.assertIsNone(self.state()["dialog"])
        # A truncated PDF is refused when the stamp is made, with the reason; the palette keeps
        # its two stamps.
        truncated = self.path("truncated.pdf")
        with open(page_pdf, "rb") as f:
            whole = f.read()
        with open(truncated, "wb") as f:
            f.write(whole[:len(whole) // 3])
        self.create(truncated)
        prefix = "Couldn't make a stamp: couldn't use truncated.pdf: "
        wait_until(lambda: (self.state()["notice"] or "").startswith(prefix), 30,
                   "the refusal of the truncated file")
        self.assertGreater(len(self.state()["notice"]), len(prefix))
        self.assertIsNone(self.state()["dialog"])
        frames_drawn(self.c, 2)
        theme_shots(self.c, SHOTS, "custom-stamp-refused")
        self.assertEqual(self.c.find("truncated", "Button"), [])
        with self.assertRaises(RpcError) as beyond:
            self.c.call("ui.set", {"key": "quick", "value": "custom-stamp-2"})
        self.assertIn("there are 2 custom stamps", str(beyond.exception))
        # After a restart the stamps are back; "Delete stamp" removes one and selects select.
        self.stop()
        self.start()
        self.open_copy("again.pdf")
        self.palette()
        blue = wait_for_one(self.c, "Blue", "Button", clickable=True)
        wait_for_one(self.c, "logo.final", "Button")
        self.c.call("ui.set", {"key": "quick", "value": "custom-stamp-1"})
        x0, y0, x1, y1 = blue["rect"]
        self.c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2, "button": "secondary"})
        self.c.click_widget("Delete stamp")
        wait_until(lambda: not self.c.find("Blue", "Button"), 30, "the stamp gone")
        self.assertEqual(self.state()["quick_tool"], "select")
        wait_for_one(self.c, "logo.final", "Button")
        with self.assertRaises(RpcError) as refused:
            self.c.call("ui.set", {"key": "quick", "value": "custom-stamp-1"})
        self.assertIn("there are 1 custom stamps", str(refused.exception))


if __name__ == "__main__":
    unittest.main()
