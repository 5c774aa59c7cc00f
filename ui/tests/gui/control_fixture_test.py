"""The automation methods against a fixture window (control_fixture.cpp) under a private
Xvfb: lookups by label and id, focus, drag, resize, typing, keys, the widget list, hidden
passwords, screenshots and the waits of a window that draws no frames."""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (RpcError, Session, class_session, png_rgba,  # noqa: E402
                            wait_for_widgets, wait_for_window, wait_until)

FIXTURE = os.environ.get("FOLVEX_CONTROL_FIXTURE", "")
INPUT_WAIT_SECONDS = 5  # how long the app waits for frames to take injected input
TIMEOUT_TEXT = ("handling the input did not happen within 5s: the window is not being drawn "
                "(it may be hidden, minimized or covered); bring it to the front and retry")


def frames(c):
    label = [w["label"] for w in c.widgets(role="label") if w["label"].startswith("frames ")]
    return int(label[0].split()[1])


def label_text(c, prefix):
    return next(w["label"] for w in c.widgets(role="label") if w["label"].startswith(prefix))


def fixture():
    if not os.path.exists(FIXTURE):
        raise RuntimeError(f"FOLVEX_CONTROL_FIXTURE does not name the fixture: {FIXTURE!r}")
    return FIXTURE


def stall(session):
    """Makes the fixture stop counting and feeding frames, and returns once it has: a screenshot
    is answered only after the frame that took its request is drawn, and every later frame looks
    for the stall file before it takes the next request."""
    path = session.control_file + ".stall"
    open(path, "w").close()
    session.client.screenshot([0, 0, 8, 8])
    return path


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # The channel's own 30 s limit: the longest drag needs 204 frames, which the app allows
        # 5 s; on a busy machine that is more than the 3 s of the stalled window's test below.
        class_session(cls, Session([fixture(), "{control}"]))
        wait_for_widgets(cls.c)

    def test_click_by_label_id_and_point(self):
        c = self.c
        self.assertEqual(c.error("ui.click", {"label": "same"}),
                         'ui.click: 2 widgets are labelled "same"; click one by id')
        self.assertEqual(c.error("ui.click", {"label": "Disabled"}),
                         'ui.click: no enabled clickable widget labelled "Disabled" '
                         '(try ui.inspect with query)')
        disabled = c.widget("Disabled")
        self.assertFalse(disabled["enabled"])
        self.assertEqual(c.error("ui.click", {"id": disabled["id"]}),
                         f"ui.click: widget {disabled['id']} (Disabled) is disabled")
        self.assertEqual(c.error("ui.click", {"x": 5}), "ui.click: pass id, label, or x and y")
        for bad in [-1, "7a", "-3", 2.5, ""]:
            with self.subTest(id=bad):
                self.assertEqual(c.error("ui.click", {"id": bad}),
                                 "ui.click: id must be a widget id from ui.inspect")
        self.assertEqual(c.error("ui.click", {"id": "007"}),
                         "ui.click: no widget with id 7 on screen (run ui.inspect again)")
        first, second = [w for w in c.widgets() if w.get("label") == "Same"]
        before = frames(c)
        self.assertEqual(c.call("ui.click", {"id": "+" + first["id"], "label": "nothing"}),
                         {"clicked": first["id"], "label": "Same"})
        self.assertGreaterEqual(frames(c) - before, 2)
        self.assertEqual(c.call("ui.click", {"id": int(second["id"])}),
                         {"clicked": second["id"], "label": "Same"})
        # The capital A-umlaut folds to the small one in the click lookup only.
        self.assertEqual(c.call("ui.click", {"label": "\u00e4RGER"})["label"], "\u00c4rger")
        self.assertEqual(c.error("ui.focus", {"label": "\u00e4rger"}),
                         'ui.focus: no enabled focusable widget labelled "\u00e4rger"')
        self.assertEqual(label_text(c, "clicks "), "clicks 1 1 1")
        x0, y0, x1, y1 = first["rect"]
        before = frames(c)
        point = [(x0 + x1) / 2, (y0 + y1) / 2]
        self.assertEqual(c.call("ui.click", {"x": point[0], "y": point[1]}), {"clicked": point})
        self.assertGreaterEqual(frames(c) - before, 4)
        self.assertEqual(label_text(c, "clicks "), "clicks 2 1 1")
        self.assertEqual(c.error("ui.click", {"x": 1, "y": 1, "button": "left2"}),
                         'ui.click: unknown button "left2" (primary, secondary, middle)')

    def test_focus_type_and_hidden_password(self):
        c = self.c
        cases = [
            ({"id": "1", "label": "Name"}, "ui.focus: pass exactly one widget id or label"),
            ({"label": 5}, "ui.focus: pass exactly one widget id or label"),
            ({}, "ui.focus: pass exactly one widget id or label"),
            ({"label": "Name", "x": 1}, 'ui.focus: unknown parameter "x"'),
            (None, "ui.focus: params must be an object"),
            ([], "ui.focus: params must be an object"),
        ]
        for params, text in cases:
            with self.subTest(params=params):
                self.assertEqual(c.error("ui.focus", params), text)
        name = c.widget("Name")
        self.assertEqual(c.call("ui.focus", {"label": "NAME"}), {"focus_requested": name["id"]})
        self.assertEqual(c.call("ui.type", {"text": "hello"}), {"typed": True})
        self.assertEqual(c.widget("Name")["value"], "hello")
        self.assertTrue(c.widget("Name").get("focused"))
        self.assertEqual([w["id"] for w in c.widgets(focused=True)], [name["id"]])
        c.call("ui.focus", {"label": "Secret"})
        c.call("ui.type", {"text": "hunter2"})
        self.assertEqual(label_text(c, "secret length"), "secret length 7")
        secret = c.widget("Secret")
        self.assertEqual(secret["role"], "PasswordInput")
        self.assertNotIn("value", secret)
        self.assertEqual(c.call("ui.inspect", {"query": "hunter2"})["count"], 0)
        self.assertEqual(c.error("ui.type", {}), "ui.type: missing string parameter text")

    def test_keys_and_modifiers(self):
        c = self.c
        c.call("ui.focus", {"label": "Name"})
        c.call("ui.key", {"key": "End"})  # focusing selects the whole text
        before = c.widget("Name")["value"]
        self.assertEqual(c.call("ui.key", {"key": "Backspace", "modifiers": "shift"}),
                         {"key": "Backspace"})
        self.assertEqual(c.widget("Name")["value"], before[:-1])
        self.assertEqual(c.error("ui.key", {"key": "A", "modifiers": ["Shift"]}),
                         'ui.key: unknown modifier "Shift" (command, shift, alt, ctrl)')
        self.assertEqual(c.error("ui.key", {"key": "A", "modifiers": [3]}),
                         'ui.key: unknown modifier "" (command, shift, alt, ctrl)')
        self.assertTrue(c.error("ui.key", {"key": "Banana"}).startswith(
            'ui.key: unknown key "Banana" ('))
        self.assertEqual(c.call("ui.key", {"key": "A", "modifiers": ["ctrl", "shift"]}),
                         {"key": "A"})

    def test_drag_steps_and_points(self):
        c = self.c
        for steps, made in [(0, 1), (500, 200), (2.5, 8), ("4", 8), (-3, 8), (None, 8), (3, 3)]:
            with self.subTest(steps=steps):
                params = {"from": [10, "x", 20], "to": [30, 40]}
                if steps is not None:
                    params["steps"] = steps
                before = frames(c)
                self.assertEqual(c.call("ui.drag", params), {"dragged": [[10.0, 20.0], [30.0, 40.0]]})
                self.assertGreaterEqual(frames(c) - before, made + 4)
        for params, text in [({"from": [1, 2, 3], "to": [1, 2]}, "from"),
                             ({"from": [1], "to": [1, 2]}, "from"),
                             ({"from": [1, 2]}, "to")]:
            with self.subTest(params=params):
                self.assertEqual(c.error("ui.drag", params),
                                 f"ui.drag: {text} must be [x, y] in points")
        c.call("ui.drag", {"from": [5, 5], "to": [120, 80], "steps": 4})
        self.assertEqual(label_text(c, "pointer"), "pointer 120.0 80.0 down false")

    def test_move_resize_and_quit_parameters(self):
        c = self.c
        self.assertEqual(c.call("ui.move", {"x": 50.5, "y": 61}), {"moved": [50.5, 61.0]})
        # The window system works in whole pixels.
        self.assertTrue(label_text(c, "pointer").startswith("pointer 50.0 61.0"),
                        label_text(c, "pointer"))
        self.assertEqual(c.error("ui.move", {"x": "a", "y": 1}),
                         "ui.move: x must be a finite coordinate in points")
        for width, ok in [(319.9, False), (320, True), (8192, True), (8192.1, False)]:
            with self.subTest(width=width):
                if ok:
                    self.assertEqual(c.call("ui.resize", {"width": width, "height": 400}),
                                     {"requested": [float(width), 400.0]})
                else:
                    self.assertEqual(c.error("ui.resize", {"width": width, "height": 400}),
                                     "ui.resize: width must be between 320 and 8192 logical points")
        self.assertEqual(c.error("ui.resize", {"height": 400}),
                         "ui.resize: width must be between 320 and 8192 logical points")
        self.assertEqual(c.error("ui.resize"), "ui.resize: params must be an object")
        self.assertEqual(c.error("ui.resize", {"width": 400, "height": 400, "depth": 1}),
                         'ui.resize: unknown parameter "depth"')
        c.call("ui.resize", {"width": 700, "height": 500})
        wait_for_window(c, 700, 500)
        self.assertEqual(c.error("ui.quit", {"force": True}), 'ui.quit: unknown parameter "force"')
        self.assertEqual(c.error("ui.quit", []), "ui.quit: params must be an object")

    def test_inspect_filters_and_limits(self):
        c = self.c
        everything = c.call("ui.inspect")
        self.assertEqual(everything["count"], len(everything["widgets"]))
        self.assertFalse(everything["truncated"])
        for w in everything["widgets"]:
            self.assertIsInstance(w["id"], str)
            self.assertTrue(w["id"].isdigit())
            self.assertGreaterEqual(w["depth"], 1)
        check = c.widget("Check")
        self.assertEqual((check["role"], check["toggled"]), ("CheckBox", "false"))
        self.assertEqual(c.widget("Level")["value"], "5")
        zero = c.call("ui.inspect", {"limit": 0, "role": "BUTTON"})
        # Four buttons of the widget column and the menus window's "Rotate first page".
        self.assertEqual((zero["count"], zero["truncated"], zero["widgets"]), (5, True, []))
        for limit in [-5, 2.5, "3"]:
            with self.subTest(limit=limit):
                self.assertEqual(c.call("ui.inspect", {"limit": limit})["count"],
                                 everything["count"])
                self.assertFalse(c.call("ui.inspect", {"limit": limit})["truncated"])
        self.assertEqual([w["label"] for w in c.widgets(query="sam")], ["Same", "Same"])
        c.call("ui.click", {"label": "check"})
        self.assertEqual(c.widget("Check")["toggled"], "true")

    def test_screenshots_show_the_red_square(self):
        c = self.c
        # Two screenshots asked in one frame: sent together on two connections.
        other = self.session.connect()
        c.sock.sendall(json.dumps({"id": 1, "method": "ui.screenshot"}).encode() + b"\n")
        other.sock.sendall(json.dumps({"id": 2, "method": "ui.screenshot",
                                        "params": {"region": [590, 290, 650, 350]}}).encode()
                           + b"\n")
        whole, part = c.read_response()["result"], other.read_response()["result"]
        other.close()
        w, h, rows = png_rgba(base64.b64decode(whole["png_base64"]))
        self.assertEqual((w, h), (whole["width"], whole["height"]))
        self.assertEqual(rows[320][620 * 4:620 * 4 + 4], bytes([255, 0, 0, 255]))
        self.assertEqual((part["width"], part["height"]), (60, 60))
        pw, ph, prow = png_rgba(base64.b64decode(part["png_base64"]))
        self.assertEqual(prow[30][30 * 4:30 * 4 + 4], bytes([255, 0, 0, 255]))
        self.assertEqual(prow[2][2 * 4:2 * 4 + 4][:3], bytes([0, 0, 255]))
        folder = tempfile.mkdtemp(prefix="folvex-control-shot-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        path = os.path.join(folder, "shot.png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(whole["png_base64"]))
        check = subprocess.run(["pngcheck", path], capture_output=True, text=True)
        self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
        drawn = os.path.join(folder, "drawn.pam")
        # mutool reads the image as a document: the pixel at the square is red there too.
        run = subprocess.run(["mutool", "draw", "-q", "-o", drawn, "-r", "72", path, "1"],
                             capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(c.error("ui.screenshot", {"region": [10, 10, 10, 20]}),
                         "region must be [x0, y0, x1, y1] in points")
        self.assertEqual(c.call("ui.screenshot", {"region": [0, 0, "a", 5, 5]})["width"], 5)
        self.assertEqual(c.error("ui.screenshot", {"region": [5000, 0, 5100, 10]}),
                         "the region is outside the window")

class ShortLimit(unittest.TestCase):
    def test_a_window_that_draws_nothing(self):
        # The connection's own limit is 3 s here, shorter than the app's 5 s wait.
        with Session([fixture(), "{control}", "3000"]) as s:
            c = s.client
            wait_for_widgets(c)
            stalled = stall(s)
            try:
                started = time.monotonic()
                try:
                    c.call("ui.move", {"x": 200, "y": 210})
                    self.fail("the move was answered")
                except RpcError as e:
                    self.assertEqual((e.code, e.message),
                                     (-32002, "the app did not answer within 30 s"))
                self.assertLess(time.monotonic() - started, 4.5)
                # The app drops the move at the end of its own 5 s wait, which nobody hears of
                # here. A request on this connection is taken after the move, so the move's
                # wait began before this screenshot was answered ...
                c.screenshot([0, 0, 8, 8])
                taken_by = time.monotonic()
                # ... and ran out 5 s later, at the latest; the frame that takes the second of
                # two screenshots asked after that began after it, and dropped the move.
                ran_out = taken_by + INPUT_WAIT_SECONDS
                wait_until(lambda: time.monotonic() > ran_out, 2 * INPUT_WAIT_SECONDS,
                           "the end of the app's wait for the move")
                c.screenshot([0, 0, 8, 8])
                c.screenshot([0, 0, 8, 8])
            finally:
                os.remove(stalled)
            # Counted frames again (the empty text waits for them); the dropped move never
            # fires: the pointer stays where it was.
            self.assertEqual(c.call("ui.type", {"text": ""}), {"typed": True})
            before = label_text(c, "pointer")
            self.assertEqual(c.call("ui.type", {"text": ""}), {"typed": True})
            self.assertEqual(label_text(c, "pointer"), before)
            self.assertNotIn("200.0 210.0", before)


class FiveSecondWait(unittest.TestCase):
    def test_input_waits_are_answered_after_five_seconds(self):
        with Session([fixture(), "{control}"]) as s:
            c = s.client
            wait_for_widgets(c)
            stalled = stall(s)
            try:
                started = time.monotonic()
                # The answer comes when the app drops the move, at the end of its 5 s wait.
                self.assertEqual(c.error("ui.move", {"x": 200, "y": 210}), TIMEOUT_TEXT)
                self.assertGreater(time.monotonic() - started, INPUT_WAIT_SECONDS)
            finally:
                os.remove(stalled)
            # The empty text is answered once frames are counted again.
            c.call("ui.type", {"text": ""})
            self.assertNotIn("200.0 210.0", label_text(c, "pointer"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
