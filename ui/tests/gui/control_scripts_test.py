"""The JavaScript Console and the Document JavaScripts dialog of the real program, driven over
the automation channel under a private Xvfb."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, frames_drawn, wait_for_widget, wait_until  # noqa: E402

DISPLAY = ProgramDisplay(corpus=("qpdf/minimal-1.pdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
OFF_LINE = "JavaScript is turned off (Preferences \u25b8 JavaScript)."


class ScriptDialogs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        DISPLAY.class_session(cls)
        cls.c.call("ui.open", {"path": DISPLAY.corpus("qpdf", "minimal-1.pdf")})

    def labels(self):
        return [w["label"] for w in self.c.widgets(role="label", limit=100000)]

    def wait_for(self, label):
        return wait_for_widget(self.c, label)

    def console_lines(self):
        return [l for l in self.labels() if l.startswith("> ") or l.startswith("Error: ")]

    def click(self, label):
        """A click by label once the button takes clicks: the dialog's title is drawn in its
        first frame, before its buttons are laid out."""
        wait_until(lambda: any(w["enabled"] and w["clickable"] for w in self.c.find(label)),
                   waiting_for=f"a clickable {label!r}")
        self.c.call("ui.click", {"label": label})

    def focus(self, label):
        wait_until(lambda: any(w["enabled"] and w["focusable"] for w in self.c.find(label)),
                   waiting_for=f"a focusable {label!r}")
        self.c.call("ui.focus", {"label": label})

    def closed(self):
        self.click("Close")
        wait_until(lambda: self.c.call("ui.state")["dialog"] is None,
                   waiting_for="the dialog to close")

    def notice_becomes(self, text):
        wait_until(lambda: self.c.call("ui.state")["notice"] == text,
                   waiting_for=f"the notice {text!r}")

    def test_console(self):
        c = self.c
        c.call("ui.set", {"key": "dialog", "value": "js-console"})
        self.wait_for("JavaScript Console")
        self.wait_for("Output appears here.")
        self.assertNotIn(OFF_LINE, self.labels())
        # Blank input adds nothing.
        self.click("Run")
        frames_drawn(c)  # a line the run added would be drawn by then
        self.assertEqual(self.console_lines(), [])
        self.assertIn("Output appears here.", self.labels())

        self.focus("Console input")
        c.call("ui.type", {"text": "  1+1  "})
        self.click("Run")
        self.wait_for("> 1+1")
        # The echo is trimmed, and the line's value follows it.
        wait_until(lambda: "2" in self.labels()[self.labels().index("> 1+1"):],
                   waiting_for="the run's answer line")
        labels = self.labels()
        self.assertEqual(labels[labels.index("> 1+1") + 1], "2")
        self.assertEqual(self.console_lines(), ["> 1+1"])

        c.call("ui.set", {"key": "javascript", "value": "false"})
        self.wait_for(OFF_LINE)
        self.click("Run")
        self.wait_for("Error: JavaScript is turned off (Preferences \u25b8 JavaScript)")
        self.closed()
        c.call("ui.set", {"key": "javascript", "value": "true"})

    def test_document_scripts(self):
        c = self.c
        c.call("ui.set", {"key": "dialog", "value": "document-js"})
        self.wait_for("Document JavaScripts")
        self.wait_for("This document has no document-level scripts.")
        self.focus("Script name")
        c.call("ui.type", {"text": "  init  "})
        self.click("Save")
        wait_until(lambda: c.find("init", "Button"), waiting_for="the saved script listed")
        self.click("Delete")
        self.wait_for("This document has no document-level scripts.")
        self.closed()
        for _ in range(2):
            c.call("ui.command", {"id": "edit.undo"})

if __name__ == "__main__":
    unittest.main()
