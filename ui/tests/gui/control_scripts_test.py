"""The JavaScript Console and the Document JavaScripts dialog of the real program, driven over
the automation channel under a private Xvfb."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import Session, Xvfb  # noqa: E402

PROGRAM = os.environ.get("FOLVEX_PROGRAM", "")
CORPUS = os.environ.get("FOLVEX_CORPUS", "")
MINIMAL = os.path.join(CORPUS, "qpdf", "minimal-1.pdf")
OFF_LINE = "JavaScript is turned off (Preferences \u25b8 JavaScript)."


class ScriptDialogs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.path.exists(PROGRAM):
            raise RuntimeError(f"FOLVEX_PROGRAM does not name the program: {PROGRAM!r}")
        if not os.path.exists(MINIMAL):
            raise RuntimeError(f"FOLVEX_CORPUS does not hold qpdf/minimal-1.pdf: {CORPUS!r}")
        cls.xvfb = Xvfb()
        cls.session = Session([PROGRAM, "--control", "{control}"], xvfb=cls.xvfb).__enter__()
        cls.c = cls.session.client
        cls.c.call("ui.open", {"path": MINIMAL})

    @classmethod
    def tearDownClass(cls):
        cls.session.__exit__(None, None, None)
        cls.xvfb.stop()

    def labels(self):
        return [w["label"] for w in self.c.widgets(role="label", limit=100000)]

    def wait_for(self, label, role=None, seconds=30):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            found = [w for w in self.c.widgets(limit=100000)
                     if w.get("label") == label and (role is None or w["role"] == role)]
            if found:
                return found[0]
            time.sleep(0.1)
        raise AssertionError(f"no widget {label!r}")

    def console_lines(self):
        return [l for l in self.labels() if l.startswith("> ") or l.startswith("Error: ")]

    def test_console(self):
        c = self.c
        c.call("ui.set", {"key": "dialog", "value": "js-console"})
        self.wait_for("JavaScript Console")
        self.assertIn("Output appears here.", self.labels())
        self.assertNotIn(OFF_LINE, self.labels())
        # Blank input adds nothing.
        c.call("ui.click", {"label": "Run"})
        time.sleep(0.3)
        self.assertEqual(self.console_lines(), [])
        self.assertIn("Output appears here.", self.labels())

        c.call("ui.focus", {"label": "Console input"})
        c.call("ui.type", {"text": "  1+1  "})
        c.call("ui.click", {"label": "Run"})
        self.wait_for("> 1+1")
        self.assertEqual(self.console_lines(),
                         ["> 1+1", "Error: JavaScript isn't available in this version"])

        c.call("ui.set", {"key": "javascript", "value": "false"})
        self.wait_for(OFF_LINE)
        c.call("ui.click", {"label": "Run"})
        self.wait_for("Error: JavaScript is turned off (Preferences \u25b8 JavaScript)")
        c.call("ui.click", {"label": "Close"})
        time.sleep(0.3)
        self.assertIsNone(c.call("ui.state")["dialog"])
        c.call("ui.set", {"key": "javascript", "value": "true"})

    def test_document_scripts(self):
        c = self.c
        c.call("ui.set", {"key": "dialog", "value": "document-js"})
        self.wait_for("Document JavaScripts")
        self.assertIn("This document has no document-level scripts.", self.labels())
        c.call("ui.focus", {"label": "Script name"})
        c.call("ui.type", {"text": "  init  "})
        c.call("ui.click", {"label": "Save"})
        time.sleep(0.3)
        self.assertEqual(c.call("ui.state")["notice"],
                         "Edit document JavaScript failed: Edit document JavaScript isn't "
                         "available in this version")
        c.call("ui.click", {"label": "Delete"})  # no script has that name: nothing is applied
        time.sleep(0.3)
        self.assertEqual(c.call("ui.state")["notice"],
                         "Edit document JavaScript failed: Edit document JavaScript isn't "
                         "available in this version")
        c.call("ui.click", {"label": "Close"})
        time.sleep(0.3)
        self.assertIsNone(c.call("ui.state")["dialog"])


if __name__ == "__main__":
    unittest.main()
