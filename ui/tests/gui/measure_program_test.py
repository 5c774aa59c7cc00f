"""The measure tool and the Measure panel in the real program under a private Xvfb: a distance of
two clicks becomes a saved measurement (read back by qpdf), an area closes on its first point,
the pointer snaps to a drawn line with the ring and the target's name on the screen, Apply scale
writes a viewport whose scale the next distance uses, and the CSV export writes the listing.
Screenshots of a measurement and the panel in both themes are kept (FOLVEX_SHOTS)."""
import csv
import io
import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (PageOnScreen, ProgramDisplay, answer_next_dialog,  # noqa: E402
                            frames_drawn, png_rgba, retype, start_with_scripted_dialogs,
                            theme_shots, wait_for_one, wait_for_widget, wait_until,
                            write_objects)

DISPLAY = ProgramDisplay(tools=("qpdf",), corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
BLUE = (0, 120, 214)
GREEN = (46, 158, 92)


def objects_of(path):
    j = json.loads(subprocess.run(["qpdf", "--json=2", path], capture_output=True, check=True,
                                  text=True).stdout)
    return j["qpdf"][1]


def resolve(objects, value):
    if isinstance(value, str) and value.endswith(" R"):
        return objects["obj:" + value]["value"]
    return value


def page_dict(objects):
    return next(o["value"] for o in objects.values()
                if isinstance(o, dict) and isinstance(o.get("value"), dict)
                and o["value"].get("/Type") == "/Page")


def annotations(path):
    objects = objects_of(path)
    annots = resolve(objects, page_dict(objects).get("/Annots", []))
    return objects, [resolve(objects, a) for a in annots]


def text_of(value):
    """A qpdf JSON string ("u:..." or "b:...") as text."""
    if value.startswith("u:"):
        return value[2:]
    if value.startswith("b:"):
        return bytes.fromhex(value[2:]).decode("latin-1")
    return value


def line_pdf(path):
    """One letter page drawing the diagonal from (100, 100) to (300, 300)."""
    content = b"1 w 100 100 m 300 300 l S"
    write_objects(path, [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)])


def has_colour(shot, colour, region, tolerance=12):
    """Whether some pixel of the screenshot inside the region (x0, y0, x1, y1) is the colour."""
    width, height, rows = png_rgba(shot)
    x0, y0, x1, y1 = (max(0, int(region[0])), max(0, int(region[1])),
                      min(width, int(region[2])), min(height, int(region[3])))
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            r, g, b = row[4 * x], row[4 * x + 1], row[4 * x + 2]
            if all(abs(a - w) <= tolerance for a, w in zip((r, g, b), colour)):
                return True
    return False


class Measure(unittest.TestCase):
    def setUp(self):
        start_with_scripted_dialogs(self, DISPLAY, "folvex-measure-")

    def open_copy(self, name, make=None, zoom="100"):
        path = os.path.join(self.folder, name)
        if make:
            make(path)
        else:
            with open(DISPLAY.corpus("qpdf", "minimal-1.pdf"), "rb") as src, \
                    open(path, "wb") as out:
                out.write(src.read())
        c = self.c
        c.call("ui.open", {"path": path})
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        c.call("ui.set", {"key": "zoom", "value": zoom})
        frames_drawn(c, 3)
        return path

    def command(self, id):
        self.c.call("ui.command", {"id": id})
        frames_drawn(self.c, 3)

    def click(self, point, count=1):
        page = PageOnScreen(self.c)
        x, y = page.at(*point)
        self.c.call("ui.click", {"x": x, "y": y, "count": count})
        frames_drawn(self.c, 3)

    def move(self, point):
        page = PageOnScreen(self.c)
        x, y = page.at(*point)
        self.c.call("ui.move", {"x": x, "y": y})
        frames_drawn(self.c, 3)
        return x, y

    def state(self):
        return self.c.call("ui.state")

    def save(self, path):
        c = self.c
        self.command("file.save")
        wait_until(lambda: not self.state()["documents"][0]["dirty"], 30, "the save")
        r = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        del c

    def test_a_distance_is_measured_saved_and_exported(self):
        c = self.c
        path = self.open_copy("distance.pdf")
        self.command("measure.distance")
        s = self.state()
        self.assertEqual(s["quick_tool"], "measure-distance")
        self.assertEqual(s["left_panel"], 'Tool("measure")')
        wait_for_widget(c, "Click the first point to begin.", "Label")
        self.click((100, 400))
        # The rubber line from the vertex to the pointer, and the reading beside it.
        x0, y0 = PageOnScreen(c).at(100, 400)
        x1, y1 = self.move((244, 400))
        shot = c.screenshot()[1]
        self.assertTrue(has_colour(shot, BLUE, (x0 + 20, y0 - 2, x1 - 20, y0 + 3)))
        wait_for_widget(c, "2.00 in", "Label")
        if SHOTS:
            theme_shots(c, SHOTS, "measure-in-progress")
        self.click((244, 400))
        wait_for_widget(c, "Page 1: 2.00 in", "Button")
        self.command("edit.undo")
        wait_until(lambda: self.state()["notice"] == "Undid Measure distance", 30, "the undo")
        self.command("edit.redo")
        wait_until(lambda: self.state()["notice"] == "Redid Measure distance", 30, "the redo")
        if SHOTS:
            theme_shots(c, SHOTS, "measure-panel")
        # Choosing the saved measurement shows its reading and scale with the selection tool.
        c.click_widget("Page 1: 2.00 in", "Button")
        wait_until(lambda: self.state()["quick_tool"] == "select", 30, "the selection tool")
        wait_for_widget(c, "2.00 in", "Label")
        wait_for_widget(c, "X: 2.000   Y: 0.000", "Label")
        self.save(path)
        objects, annots = annotations(path)
        lines = [a for a in annots if a.get("/Subtype") == "/Line"]
        self.assertEqual(len(lines), 1, annots)
        line = lines[0]
        self.assertEqual(line.get("/IT"), "/LineDimension")
        self.assertIn("/Measure", line)
        self.assertEqual(text_of(line["/QvMeasureValue"]), "2.00 in")
        # The export writes the listing's CSV.
        target = os.path.join(self.folder, "out.csv")
        answer_next_dialog(self.script, [target])
        c.click_widget("Export measurements as CSV", "Button")
        wait_until(lambda: self.state()["notice"] == "Saved measurements.", 30, "the export")
        with open(target, newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(len(rows), 2, rows)
        # The row of the one measurement: page, number, kind, value, unit, label, author, ratio.
        self.assertEqual(rows[1][:5], ["1", "1", "distance", "2", "in"], rows)
        self.assertEqual(rows[1][6], text_of(line["/T"]), rows)
        with open(self.log) as f:
            asked = [json.loads(line) for line in f if line.strip()]
        self.assertIn("measurements.csv", json.dumps(asked[-1]))

    def test_an_area_closes_on_its_first_point_and_needs_three(self):
        c = self.c
        path = self.open_copy("area.pdf")
        self.command("measure.area")
        self.assertEqual(self.state()["quick_tool"], "measure-area")
        self.click((100, 500))
        self.click((250, 500))
        c.call("ui.key", {"key": "Enter", "modifiers": []})
        frames_drawn(c, 3)
        wait_for_widget(c, "This measurement needs at least 3 points.", "Label")
        self.click((250, 650))
        self.click((102, 503))  # within 6 points of the first vertex
        wait_until(lambda: self.state()["documents"][0]["dirty"], 30, "the area")
        self.save(path)
        _, annots = annotations(path)
        polygons = [a for a in annots if a.get("/Subtype") == "/Polygon"]
        self.assertEqual(len(polygons), 1, annots)
        self.assertEqual(len(polygons[0]["/Vertices"]), 6)

    def test_the_pointer_snaps_to_the_end_of_a_drawn_line(self):
        c = self.c
        self.open_copy("line.pdf", line_pdf, zoom="50")  # the whole page on the screen
        self.command("measure.perimeter")
        self.click((400, 100))
        self.move((102, 99))
        shot = c.screenshot()[1]
        if SHOTS:
            with open(os.path.join(SHOTS, "measure-snap-raw.png"), "wb") as f:
                f.write(shot)
        page = PageOnScreen(c)
        sx, sy = page.at(100, 100)
        vx, _ = page.at(400, 100)
        # The ring around the line's end, the target's name up and right of it, and the rubber
        # line from the vertex to the snapped point.
        self.assertTrue(has_colour(shot, GREEN, (sx - 8, sy - 8, sx + 8, sy + 8)))
        self.assertFalse(has_colour(shot, GREEN, (sx - 3, sy - 3, sx + 3, sy + 3)))
        self.assertTrue(has_colour(shot, BLUE, (sx + 10, sy - 26, sx + 70, sy - 8), 40))
        self.assertTrue(has_colour(shot, BLUE, ((sx + vx) / 2 - 20, sy - 2, (sx + vx) / 2 + 20,
                                                sy + 3)))
        if SHOTS:
            theme_shots(c, SHOTS, "measure-snap")
        # Snapping off: the pointer point stays where the pointer is, no ring.
        c.click_widget("Snap to drawing", "CheckBox")
        self.move((102, 99))
        self.assertFalse(has_colour(c.screenshot()[1], GREEN, (sx - 8, sy - 8, sx + 8, sy + 8)))

    def test_apply_scale_writes_a_viewport_the_next_distance_uses(self):
        c = self.c
        path = self.open_copy("scale.pdf")
        self.command("measure.distance")
        wait_for_widget(c, "Apply scale", "Button")
        # The real distance typed into its dragged field, the unit into its text field.
        c.call("ui.focus", {"id": wait_for_one(c, "Real distance")["id"]})
        frames_drawn(c, 3)
        c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        c.call("ui.type", {"text": "2"})
        c.call("ui.key", {"key": "Enter"})
        wait_until(lambda: c.widget("Real distance").get("value") == "2.000", 30,
                   "the real distance")
        self.assertEqual(retype(c, "Unit", "ft"), "ft")
        if SHOTS:
            theme_shots(c, SHOTS, "measure-scale-entry")
        c.click_widget("Apply scale", "Button")
        wait_until(lambda: self.state()["documents"][0]["dirty"], 30, "the scale")
        self.command("measure.distance")
        self.click((100, 400))
        self.click((172, 400))
        wait_for_widget(c, "Page 1: 2.00 ft", "Button")
        self.save(path)
        objects = objects_of(path)
        page = page_dict(objects)
        vps = [resolve(objects, v) for v in resolve(objects, page["/VP"])]
        self.assertEqual(len(vps), 1)
        self.assertEqual(text_of(vps[0]["/Name"]), "Drawing scale")
        self.assertIn("/Measure", vps[0])

    def test_apply_scale_on_a_turned_page_covers_its_whole_box(self):
        c = self.c

        def turned(path):
            subprocess.run(["qpdf", "--rotate=+90", DISPLAY.corpus("qpdf", "minimal-1.pdf"), path],
                           check=True)
        path = self.open_copy("turned.pdf", turned)
        self.command("measure.distance")
        c.click_widget("Apply scale", "Button")
        wait_until(lambda: self.state()["documents"][0]["dirty"], 30, "the scale")
        self.save(path)
        objects = objects_of(path)
        page = page_dict(objects)
        vps = [resolve(objects, v) for v in resolve(objects, page["/VP"])]
        self.assertEqual(len(vps), 1)
        box = [float(v) for v in resolve(objects, vps[0]["/BBox"])]
        media = [float(v) for v in resolve(objects, page["/MediaBox"])]
        for got, want in zip(box, media):
            self.assertAlmostEqual(got, want, delta=0.01)


if __name__ == "__main__":
    unittest.main()
