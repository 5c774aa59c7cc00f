"""An XFA form whose opening script runs too long, in the real program under a private Xvfb: the
form needs no layout, yet its opening scripts run off the window's thread, so the window keeps
answering while they are held back, and once they are let go the console says that the form's
scripts were abandoned and are off."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import (ProgramDisplay, frames_drawn, wait_for_widget, wait_until,  # noqa: E402
                            write_xfa_pdf)

DISPLAY = ProgramDisplay(tools=("qpdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
TOO_LONG = ("Error: A script of this form ran too long and was abandoned; the form's scripts are "
            "off for this document (reopen it to run them again)")
# A regular expression that backtracks to its step limit again and again: the script runs out of
# time long before its loop limit.
ENDLESS = ("var s = \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!\"; "
           "for (;;) { try { /(a+)+$/.test(s); } catch (e) {} }")


def static_form(path):
    """A static XFA form (no layout needed) whose name field has that script on initialize."""
    template = (
        "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
        "schema/xfa-template/3.3/\"><subform name=\"form1\"><field name=\"who\"><event "
        "activity=\"initialize\"><script contentType=\"application/x-javascript\">"
        f"{ENDLESS}</script></event></field></subform></template></xdp:xdp>")
    spec = {"packets": [{"name": "template", "text": template}]}
    write_xfa_pdf(spec, path)


class XfaOpenScripts(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="folvex-xfa-scripts-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def labels(self, c):
        return [w["label"] for w in c.widgets(role="label", limit=100000)]

    def test_the_window_answers_while_a_looping_initialize_runs(self):
        path = os.path.join(self.folder, "form.pdf")
        static_form(path)
        self.assertEqual(subprocess.run(["qpdf", "--check", path], capture_output=True).returncode,
                         0)
        release = os.path.join(self.folder, "release")
        s = DISPLAY.start(env={"FOLVEX_TEST_HOLD_SUMMARY": release})
        session = s.__enter__()
        self.addCleanup(s.__exit__, None, None, None)
        c = session.client
        # The console first: asking for a dialog waits for the open document's pending work,
        # which is held below.
        c.call("ui.set", {"key": "dialog", "value": "js-console"})
        wait_for_widget(c, "JavaScript Console")
        c.call("ui.open", {"path": path})
        # Held: the document is open and the window answers and draws, and no word of the
        # scripts has come.
        wait_until(lambda: c.call("ui.state")["documents"], waiting_for="the open document")
        frames_drawn(c, 5)
        wait_for_widget(c, "JavaScript Console")
        self.assertTrue(c.call("ui.state")["documents"])
        self.assertNotIn(TOO_LONG, self.labels(c))
        with open(release, "w"):
            pass
        # Let go: the script runs its second, is abandoned, and the console says so.
        wait_until(lambda: TOO_LONG in self.labels(c), waiting_for="the abandoned script's line")
        self.assertEqual(self.labels(c).count(TOO_LONG), 1)


if __name__ == "__main__":
    unittest.main()
