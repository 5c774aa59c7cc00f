"""Small screens of the real program under a private Xvfb, one case each: Audit space usage in
the Compress a PDF pane (Ready, its hover, the audit of the file's own size, OK closing it), the
Fields panel's push button drawn with a button's wide shape beside a check box's round one, the
image field tool's prompt, Export data and Flatten on a file without fields (said, no dialog
opened), a dynamic XFA form of drawn shapes only (drawn where its template puts them, a notice
naming nothing left out and offering no fields to highlight; a polygon named as left out), and
the command list naming shortcuts as the menus do. Screenshots of each in both themes are kept
in FOLVEX_SHOTS when that names a folder."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, class_session_with_dialogs,  # noqa: E402
                            frames_drawn, near, png_rgba, theme_shots, wait_for_one,
                            wait_for_widget, wait_until, write_objects, write_xfa_pdf)

DISPLAY = ProgramDisplay(tools=("qpdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")

PLAIN = """import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
c.drawString(72, 720, 'A page without fields')
c.showPage()
c.save()
"""
# name, the rest of its merged field and widget dictionary, rectangle.
FIELDS = [
    (b"name", b"/FT /Tx /DA (/Helv 12 Tf 0 g)", [72, 700, 272, 720]),
    (b"agree", b"/FT /Btn /V /Off /AS /Off /AP << /N << /Yes 5 0 R /Off 5 0 R >> >>",
     [72, 660, 86, 674]),
    (b"send", b"/FT /Btn /Ff 65536 /DA (/Helv 12 Tf 0 g) /MK << /CA (Send) >>",
     [72, 610, 172, 634]),
]
# Draws in a positioned subform at the content area's top left (36, 36), top-left page points:
# a red box, a line, a circle and a quarter pie filled blue.
SHAPES = (
    '<subform name="p" layout="position" w="540" h="400">'
    '<draw name="r" x="20" y="20" w="200" h="100"><value><rectangle><edge thickness="3pt"/>'
    '<fill><color value="255,0,0"/></fill></rectangle></value></draw>'
    '<draw name="l" x="20" y="150" w="300" h="0"><value><line><edge thickness="2pt"/></line>'
    '</value></draw>'
    '<draw name="a" x="300" y="20" w="120" h="120"><value><arc circular="1">'
    '<edge thickness="2pt"/></arc></value></draw>'
    '<draw name="q" x="20" y="200" w="100" h="100"><value><arc startAngle="0" sweepAngle="90">'
    '<edge thickness="2pt"/><fill><color value="0,0,255"/></fill></arc></value></draw>'
    '{more}</subform>')
POLYGON = '<draw name="x" x="300" y="200" w="100" h="100"><value><polygon/></value></draw>'
# Page points from the top left and the colour drawn there (a thin stroke is looked for within
# two pixels above and below).
PROBES = [((150, 100), "red", "inside the box"), ((57, 100), "dark", "the box's left edge"),
          ((200, 186), "dark", "the line"), ((396, 57), "dark", "the circle's top"),
          ((396, 116), "white", "the circle's centre"), ((126, 266), "blue", "inside the pie"),
          ((86, 306), "white", "outside the pie")]
READY_PILL = (0xDD, 0xF3, 0xE4)  # the light theme's Ready pill


def form_text(body):
    return ('<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/"><template xmlns="http://www.xfa.org/'
            'schema/xfa-template/3.3/"><subform name="form1" layout="tb"><pageSet><pageArea>'
            '<medium short="612" long="792"/><contentArea x="36" y="36" w="540" h="720"/>'
            '</pageArea></pageSet>' + body + '</subform></template></xdp:xdp>')


def write_fields(path):
    """One page holding a text field, a check box and a push button."""
    objects = [None, None, None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
               b"<< /Type /XObject /Subtype /Form /BBox [0 0 14 14] /Length 0 >>\n"
               b"stream\n\nendstream"]
    refs = []
    for name, rest, rect in FIELDS:
        objects.append(b"<< /Type /Annot /Subtype /Widget /T (%s) /P 3 0 R /Rect [%s] %s >>" % (
            name, " ".join(map(str, rect)).encode(), rest))
        refs.append(b"%d 0 R" % len(objects))
    objects[0] = (b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] "
                  b"/DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv 4 0 R >> >> >> >>"
                  % b" ".join(refs))
    objects[1] = b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"
    objects[2] = (b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [%s] >>"
                  % b" ".join(refs))
    write_objects(path, objects)


def colour(rgb):
    r, g, b = rgb
    if r < 80 and g < 80 and b < 80:
        return "dark"
    if r > 200 and g > 200 and b > 200:
        return "white"
    if r > 200 and g < 80 and b < 80:
        return "red"
    if b > 200 and r < 80 and g < 80:
        return "blue"
    return "other"


class Screens(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        class_session_with_dialogs(cls, DISPLAY, "folvex-screens-")

    def state(self):
        return self.c.call("ui.state")

    def notice(self):
        return self.state()["notice"] or ""

    def open(self, name, write):
        path = os.path.join(self.folder, name)
        write(path)
        self.assertEqual(subprocess.run(["qpdf", "--check", path], capture_output=True).returncode,
                         0)
        self.c.call("ui.open", {"path": path})
        wait_until(lambda: any(d["path"] == path and d["active"] and not d["summary_pending"]
                               for d in self.state()["documents"]), waiting_for=f"{name} open")
        self.c.call("ui.set", {"key": "quick", "value": "select"})
        return path

    def plain(self, name):
        return self.open(name, lambda path: subprocess.run(["/usr/bin/python3", "-c", PLAIN, path],
                                                           check=True))

    def pane(self, tool):
        """The tools pane's detail of the tool, from All tools."""
        self.c.call("ui.set", {"key": "left", "value": "open"})
        if self.state()["left_panel"] != "AllTools":
            self.c.click_widget("Back to all tools", "Button")
            wait_until(lambda: self.state()["left_panel"] == "AllTools",
                       waiting_for="All tools")
        self.c.click_widget(tool, "Button")
        wait_until(lambda: self.state()["left_panel"] not in (None, "AllTools"),
                   waiting_for=f"the {tool} detail")
        frames_drawn(self.c)

    def region(self, widget):
        r = widget["rect"]
        return png_rgba(self.c.screenshot([r[0], r[1], r[2], r[3]])[1])

    def test_audit_space_usage_is_ready_in_the_compress_pane_and_closes_on_ok(self):
        path = self.plain("audit.pdf")
        self.pane("Compress a PDF")
        self.assertEqual(self.state()["left_panel"], 'Tool("compress")')
        audit = wait_for_one(self.c, "Audit space usage", "Button")
        self.assertEqual(audit["hover"], "Audit space usage")  # not "isn't available"
        width, height, rows = self.region(audit)
        self.assertTrue(any(near(rows[height // 2][4 * x:4 * x + 3], READY_PILL, 3)
                            for x in range(width - 40, width - 6)), "no Ready pill")
        theme_shots(self.c, SHOTS, "compress-pane")
        self.c.click_widget("Audit space usage", "Button")
        wait_until(lambda: self.state()["dialog"] == "AuditSpace", waiting_for="the audit")
        wait_for_widget(self.c, "Space Audit", "Label")
        labels = [w.get("label") for w in self.c.widgets(limit=100000)]
        # The unchanged document's total is its file's size.
        self.assertIn(str(os.stat(path).st_size), labels)
        self.assertIn("100.00%", labels)
        theme_shots(self.c, SHOTS, "compress-audit")
        # Asked for alone, the audit closes on OK instead of leading to the optimizer.
        self.c.click_widget("OK", "Button")
        wait_until(lambda: self.state()["dialog"] is None, waiting_for="the audit to close")
        frames_drawn(self.c)
        self.assertIsNone(self.state()["dialog"])

    def icon_box(self, label):
        """The width and height of the first thing drawn on the Fields panel row, left of its
        label: its icon (the columns with ink up to the first two without)."""
        row = wait_for_one(self.c, label, "Button")
        width, height, rows = self.region(row)
        background = rows[height // 2][0:3]
        inked = [[y for y in range(height)
                  if sum(abs(p - q) for p, q in zip(rows[y][4 * x:4 * x + 3], background)) > 60]
                 for x in range(width)]
        first = next((x for x in range(width) if inked[x]), None)
        self.assertIsNotNone(first, f"nothing drawn on the {label} row")
        last = first
        while last + 2 < width and (inked[last + 1] or inked[last + 2]):
            last += 1
        ys = [y for x in range(first, last + 1) for y in inked[x]]
        return last - first + 1, max(ys) - min(ys) + 1

    def test_the_fields_panel_draws_a_push_button_unlike_a_check_box(self):
        self.open("fields.pdf", write_fields)
        self.c.call("ui.set", {"key": "panel", "value": "fields"})
        wait_for_one(self.c, "send", "Button")
        frames_drawn(self.c)
        theme_shots(self.c, SHOTS, "fields-panel")
        for theme in ("light", "dark"):
            with self.subTest(theme=theme):
                self.c.call("ui.set", {"key": "theme", "value": theme})
                frames_drawn(self.c, 3)
                button_w, button_h = self.icon_box("send")
                check_w, check_h = self.icon_box("agree")
                # A button is wider than tall; a check box's mark is as tall as it is wide.
                self.assertGreaterEqual(button_w - button_h, 3, (button_w, button_h))
                self.assertLessEqual(abs(check_w - check_h), 1, (check_w, check_h))
        self.c.call("ui.set", {"key": "theme", "value": "light"})
        self.c.call("ui.set", {"key": "panel", "value": "none"})

    def test_the_image_field_tool_asks_for_a_click(self):
        self.plain("image-field.pdf")
        self.pane("Prepare a form")
        self.c.click_widget("Image field", "Button")
        wait_until(lambda: self.notice() ==
                   "Click on the page to add an image field, or drag to set its size",
                   waiting_for=lambda: f"the prompt, not {self.notice()!r}")
        self.assertEqual(self.state()["quick_tool"], "field-image")
        theme_shots(self.c, SHOTS, "image-field-prompt")
        self.c.call("ui.set", {"key": "quick", "value": "select"})

    def test_export_data_on_a_file_without_fields_says_it_has_none(self):
        self.plain("no-fields.pdf")
        self.pane("Prepare a form")
        for item, said in (("Export data", "This document has no form fields"),
                           ("Import data", "This document has no form fields"),
                           ("Flatten form fields", "This document has no form fields to flatten")):
            with self.subTest(item=item):
                self.c.call("ui.set", {"key": "dialog", "value": "none"})
                self.c.click_widget(item, "Button")
                wait_until(lambda: self.notice() == said,
                           waiting_for=lambda: f"{said!r}, not {self.notice()!r}")
                if item == "Export data":
                    theme_shots(self.c, SHOTS, "export-data-without-fields")
        self.assertIsNone(self.state()["dialog"])
        self.assertFalse(os.path.exists(self.log) and open(self.log).read(), "a file dialog opened")

    def xfa(self, name, more):
        spec = {"xfa": "stream", "packets": [{"name": None, "text": form_text(
            SHAPES.format(more=more))}], "needs_rendering": {"catalog": True}}
        path = self.open(name, lambda path: write_xfa_pdf(spec, path))
        self.c.call("ui.set", {"key": "left", "value": "closed"})
        self.c.call("ui.set", {"key": "panel", "value": "none"})
        self.c.call("ui.set", {"key": "zoom", "value": "100"})
        frames_drawn(self.c, 3)
        return path

    def notice_bar(self):
        return wait_until(lambda: [w["label"] for w in self.c.widgets(limit=100000)
                                   if (w.get("label") or "").startswith("Dynamic XFA form")],
                          waiting_for="the laid-out notice")

    def test_a_dynamic_form_of_drawn_shapes_is_drawn_and_names_nothing_left_out(self):
        self.xfa("shapes.pdf", "")
        self.assertEqual(self.notice_bar(),
                         ["Dynamic XFA form laid out from its template: 1 page, 0 fields."])
        self.assertFalse(self.c.find("Highlight fields", "Button"), "no fields to highlight")
        # The page is drawn off the window's thread: the wait is for the frame that shows it,
        # however slow the machine (the probes' colours as the last screenshot had them).
        misses = []

        def shapes_drawn():
            x0, y0, x1, _ = self.state()["active"]["pages_on_screen"][0]["rect"]
            scale = (x1 - x0) / 612
            _, _, rows = png_rgba(self.c.screenshot()[1])
            misses[:] = []
            for (x, y), want, what in PROBES:
                sx, sy = round(x0 + x * scale), round(y0 + y * scale)
                seen = [colour(rows[sy + d][4 * sx:4 * sx + 3])
                        for d in ((-2, -1, 0, 1, 2) if want == "dark" else (0,))]
                if want not in seen:
                    misses.append(f"{what}: {want!r} not in {seen}")
            return not misses

        wait_until(shapes_drawn, 120, waiting_for=lambda: f"the shapes drawn ({misses})")
        theme_shots(self.c, SHOTS, "xfa-shapes")

        self.xfa("polygon.pdf", POLYGON)
        self.assertEqual(self.notice_bar(),
                         ["Dynamic XFA form laid out from its template: 1 page, 0 fields. "
                          "Drawn polygon content is left out."])
        theme_shots(self.c, SHOTS, "xfa-polygon")

    def test_the_command_list_names_shortcuts_as_the_menus_do(self):
        self.plain("menus.pdf")
        listed = {e["id"]: e.get("shortcut") for e in self.c.call("ui.commands")["commands"]}
        self.assertEqual((listed["file.save"], listed["file.save_as"]), ("Ctrl+S", "Ctrl+Shift+S"))
        shortcuts = [s for s in listed.values() if s]
        self.assertTrue(shortcuts)
        symbols = "\u2318\u21e7\u2325\u2303"  # the command, shift, option and control signs
        self.assertFalse([s for s in shortcuts if any(ch in s for ch in symbols)])
        # The File menu shows the same texts beside its items.
        self.c.click_widget("Menu", "Button")
        self.c.click_widget("File", "MenuItem")
        save = wait_for_one(self.c, "Save", "MenuItem")
        self.assertEqual(save.get("shortcut"), listed["file.save"])
        self.assertEqual(wait_for_one(self.c, "Save as\u2026", "MenuItem").get("shortcut"),
                         listed["file.save_as"])
        theme_shots(self.c, SHOTS, "file-menu")
        for _ in range(2):  # the File menu, then the menu bar
            self.c.call("ui.key", {"key": "Escape"})
            frames_drawn(self.c)
        wait_until(lambda: not self.c.find("File", "MenuItem"), waiting_for="the menu to close")


if __name__ == "__main__":
    unittest.main()
