"""A small window in the real program under a private Xvfb: at 1024 x 700, 900 x 640 and the
smallest window, 820 x 520, the side panes give the page its width (the pane asked for last
stays, the other folds and comes back when asked for), no two controls of the mode bar, the
right rail and the page organiser's toolbar overlap, and what the toolbars cannot hold sits in
their "…" menus, where choosing it works. Screenshots go to FOLVEX_SHOTS when that names a
folder."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, frames_drawn, wait_for_window  # noqa: E402
from folvex_control import wait_until as until  # noqa: E402

DISPLAY = ProgramDisplay(corpus=("qpdf/lin1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
SHOTS = os.environ.get("FOLVEX_SHOTS", "")
SIZES = [(1024, 700), (900, 640), (820, 520)]
PAGE_MIN = 480  # the narrowest page the side panes leave
# The organiser toolbar's controls, by the labels the widget tree gives them.
ORGANISER = ["Rotate counterclockwise", "Rotate clockwise", "Delete pages (Delete)",
             "Insert a blank page after the selection", "Insert pages from a file…",
             "Extract pages to a new document", "Split into files…", "Select pages",
             "Move earlier", "Move later", "More page actions", "Smaller pages",
             "Reset page size", "Larger pages", "Save pages", "Close"]


def overlapping(widgets):
    """The pairs of widgets whose rectangles share more than an edge."""
    pairs = []
    for i, a in enumerate(widgets):
        for b in widgets[i + 1:]:
            (ax0, ay0, ax1, ay1), (bx0, by0, bx1, by1) = a["rect"], b["rect"]
            if ax0 < bx1 and bx0 < ax1 and ay0 < by1 and by0 < ay1:
                pairs.append((a["label"], b["label"]))
    return pairs


def inside(widget, group):
    x0, y0, x1, y1 = widget["rect"]
    gx0, gy0, gx1, gy1 = group["rect"]
    return gx0 <= x0 and gy0 <= y0 and x1 <= gx1 and y1 <= gy1


class SmallWindow(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        DISPLAY.class_session(cls)
        until(lambda: cls.c.widgets(query="Menu"), 240)
        cls.c.call("ui.open", {"path": DISPLAY.corpus("qpdf", "lin1.pdf")})
        until(lambda: cls.state()["active"], 60)

    @classmethod
    def state(cls):
        return cls.c.call("ui.state")

    def resize(self, width, height):
        self.c.call("ui.resize", {"width": width, "height": height})
        wait_for_window(self.c, width, height)
        frames_drawn(self.c, 3)  # laid out for the new size

    def group(self, label):
        return self.c.widget(label, "Group")

    def controls_in(self, group):
        """The widgets drawn inside a panel, the panel itself left out."""
        box = self.group(group)
        return [w for w in self.c.widgets(limit=100000)
                if w["role"] != "Group" and w["depth"] > 0 and inside(w, box)]

    def labels(self, role=None):
        return [w["label"] for w in self.c.widgets(limit=100000) if role is None or w["role"] == role]

    def choose_from(self, button, entry):
        """Opens a "…" menu and chooses one of its entries."""
        self.c.click_widget(button)
        until(lambda: entry in self.labels("MenuItem"), waiting_for=f"{entry!r} in the menu")
        self.c.click_widget(entry, "MenuItem")
        until(lambda: entry not in self.labels("MenuItem"), waiting_for="the menu closed")

    def shot(self, name):
        if not SHOTS:
            return
        frames_drawn(self.c)
        os.makedirs(SHOTS, exist_ok=True)
        _, png = self.c.screenshot()
        with open(os.path.join(SHOTS, name), "wb") as f:
            f.write(png)

    def page_width(self):
        """The document view's width: the part of the main area that no side pane takes."""
        area = self.group("Main area")["rect"]
        left, right = area[0], area[2]
        for tab in self.c.widgets(role="Tab", limit=100000):
            x0, y0, x1, _ = tab["rect"]
            if y0 != area[1]:
                continue
            if tab["label"] == "Tools":
                left = max(left, max(s["rect"][2] for s in self.c.find("Resize panels", "Splitter")
                                     if s["rect"][0] < area[0] + 600))
            if tab["label"] == "Inspector":
                right = min(right, x0)
        return right - left

    def test_1_panes_give_the_page_its_width(self):
        c = self.c
        c.call("ui.set", {"key": "panel", "value": "comments"})
        until(lambda: self.state()["right_panel"] == "Comments")
        for width, height in SIZES:
            with self.subTest(size=(width, height)):
                self.resize(width, height)
                self.assertGreaterEqual(self.page_width(), PAGE_MIN)
                # Asked for last, the inspector stays; the tools pane folded away.
                self.assertIn("Inspector", self.labels("Tab"))
                self.assertNotIn("Tools", self.labels("Tab"))
        # Asking for the tools pane folds the inspector instead, and its toggle brings it back;
        # neither request loses the other pane's place in the stored workspace.
        c.click_widget("All tools", "Tab")
        until(lambda: "Tools" in self.labels("Tab") and "Inspector" not in self.labels("Tab"))
        self.assertEqual(self.state()["right_panel"], "Comments")
        self.assertGreaterEqual(self.page_width(), PAGE_MIN)
        c.click_widget("Comments", "Button")
        until(lambda: "Inspector" in self.labels("Tab") and "Tools" not in self.labels("Tab"))
        self.assertEqual(self.state()["right_panel"], "Comments")

    def test_2_no_controls_overlap(self):
        c = self.c
        c.call("ui.command", {"id": "page.organize"})
        until(lambda: self.state()["active"]["organize"])
        for theme in ("light", "dark"):
            c.call("ui.set", {"key": "theme", "value": theme})
            for width, height in SIZES:
                with self.subTest(size=(width, height), theme=theme):
                    self.resize(width, height)
                    for bar in ("Mode bar", "Right rail"):
                        controls = self.controls_in(bar)
                        self.assertTrue(controls, bar)
                        self.assertEqual(overlapping(controls), [], bar)
                    area = self.group("Main area")["rect"]
                    right = min([t["rect"][0] for t in c.find("Inspector", "Tab")] + [area[2]])
                    # The right panel in the inspector has a Close of its own.
                    tools = [w for w in c.widgets(limit=100000) if w["label"] in ORGANISER
                             and w["role"] == "Button" and w["rect"][0] < right]
                    self.assertIn("Close", [w["label"] for w in tools])
                    self.assertEqual(overlapping(tools), [])
                    for w in tools:
                        self.assertGreaterEqual(w["rect"][0], area[0], w["label"])
                        self.assertLessEqual(w["rect"][2], right, w["label"])
                    self.shot(f"small-organiser-{width}x{height}-{theme}.png")
        c.call("ui.set", {"key": "theme", "value": "light"})

    def test_3_hidden_actions_work_from_the_menus(self):
        c = self.c
        self.resize(820, 520)
        if not self.state()["active"]["organize"]:
            c.call("ui.command", {"id": "page.organize"})
            until(lambda: self.state()["active"]["organize"])
        frames_drawn(c)
        shown = set(self.labels("Button"))
        # The smallest window holds neither the zoom trio nor the moves in the toolbar's row.
        for hidden in ("Larger pages", "Move later", "Select pages"):
            self.assertNotIn(hidden, shown)
        zoom = self.state()["active"]["grid_zoom"]
        self.choose_from("More page actions", "Larger pages")
        until(lambda: self.state()["active"]["grid_zoom"] > zoom, waiting_for="larger pages")
        # "Select pages" from the menu opens the selection menu in its place.
        self.choose_from("More page actions", "Select pages")
        until(lambda: "Odd pages" in self.labels(), waiting_for="the selection menu")
        c.click_widget("Odd pages")
        until(lambda: self.state()["active"]["selected_pages"] == list(range(1, 31, 2)),
              waiting_for="the odd pages selected")
        # The right rail's hidden toggles: choosing one opens its tab of the right panel.
        self.assertIn("More panels", shown)
        self.assertNotIn("Layers", shown)
        self.shot("small-rail-820x520.png")
        self.choose_from("More panels", "Layers")
        until(lambda: self.state()["right_panel"] == "Layers", waiting_for="the Layers tab")


if __name__ == "__main__":
    unittest.main()
