"""The automation channel of the real program, end to end under a private Xvfb: the control
file, the handshake, the transport's bounds, commands, state, screenshots and refusals."""
import json
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import Client, ProgramDisplay, png_rgba, run, test_env  # noqa: E402
from folvex_control import frames_drawn, wait_for_one, wait_for_widget  # noqa: E402
from folvex_control import wait_until, write_objects  # noqa: E402

DISPLAY = ProgramDisplay()
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
start = DISPLAY.start
PROGRAM = DISPLAY.program()
UNKNOWN_METHOD = ("unknown method {} (ui.state, ui.inspect, ui.click, ui.focus, ui.resize, "
                  "ui.quit, ui.move, ui.drag, ui.type, ui.key, ui.command, ui.commands, ui.set, "
                  "ui.open, ui.screenshot)")
AUTH_FIRST = "authenticate first: auth {token}"


class ControlFile(unittest.TestCase):
    def test_file_holds_pid_port_and_a_fresh_token_owner_only(self):
        tokens = []
        for _ in range(2):
            with start() as s:
                text = s.control_text.decode()
                self.assertFalse(text.endswith("\n"))
                self.assertRegex(text, r'^\{"pid":\d+,"port":\d+,"token":"[0-9a-f]{32}"\}$')
                self.assertEqual(s.control["pid"], s.proc.pid)
                mode = stat.S_IMODE(os.stat(s.control_file).st_mode)
                self.assertEqual(mode, 0o600)
                tokens.append(s.control["token"])
        self.assertNotEqual(tokens[0], tokens[1])

    def test_a_path_ending_in_dot_dot_stops_start_up(self):
        with tempfile.TemporaryDirectory(prefix="folvex-control-") as home:
            path = os.path.join(home, "..")
            ended = run([PROGRAM, "--control", path], env=test_env(home, DISPLAY.xvfb.display))
        self.assertEqual(ended.returncode, 1)
        self.assertIn(f"--control {path}: not a file name. Use a control file in a folder only "
                      "you can write, such as ~/.folvex-control.json", ended.stderr.decode())



class WithProgram(unittest.TestCase):
    """One run of the program for the tests of a class."""

    @classmethod
    def setUpClass(cls):
        DISPLAY.class_session(cls)


class Handshake(WithProgram):
    def test_refused_authentication_ends_the_connection(self):
        token = self.session.control["token"]
        wrong = ("0" if token[0] != "0" else "1") + token[1:]
        cases = [
            ({"id": 1, "method": "ui.state"}, "a request before auth"),
            ({"id": 1, "method": "auth", "params": {"token": wrong}}, "a wrong token"),
            ({"id": 1, "method": "auth", "params": {"token": token[:-1]}}, "a short token"),
            ({"id": 1, "method": "auth", "params": {"token": 5}}, "a non-string token"),
            ({"id": 1, "method": "auth", "params": [token]}, "params not an object"),
        ]
        for request, why in cases:
            with self.subTest(why):
                c = self.session.connect(authenticate=False)
                answer = c.send_line(json.dumps(request))
                self.assertEqual(answer, {"error": {"code": -32001, "message": AUTH_FIRST},
                                          "id": 1, "jsonrpc": "2.0"})
                self.assertEqual(c.read_raw(), b"")  # end of stream
                c.close()

    def test_lines_after_authentication(self):
        c = self.session.connect(authenticate=False)
        token = self.session.control["token"]
        self.assertEqual(c.send_line(json.dumps({"id": 7, "method": "auth",
                                                 "params": {"token": token}})).get("result"), "ok")
        self.assertEqual(c.error("auth", {"token": token}), UNKNOWN_METHOD.format('"auth"'))
        bad = c.send_line(b"{nope")
        self.assertEqual(bad["error"]["code"], -32700)
        self.assertTrue(bad["error"]["message"].startswith("parse error: "))
        self.assertIsNone(bad["id"])
        # Blank lines get nothing; the next answer is the next request's.
        c.sock.sendall(b"\n   \n\r\n")
        self.assertEqual(c.send_line(b"[1,2]"),
                         {"error": {"code": -32000, "message": UNKNOWN_METHOD.format('""')},
                          "id": None, "jsonrpc": "2.0"})
        for id in ["text", {"a": [1]}, None, 3]:
            with self.subTest(id=id):
                answer = c.send_line(json.dumps({"id": id, "method": "ui.commands"}))
                self.assertEqual(answer["id"], id)
                self.assertEqual(answer["jsonrpc"], "2.0")
        c.sock.sendall(b'{"id":1,"method":"ui.state"}\n')
        raw = c.read_raw()
        self.assertNotIn(b" ", raw.split(b'"result"')[0])
        self.assertTrue(raw.startswith(b'{"id":1,"jsonrpc":"2.0","result":{"active":null,'))
        c.sock.sendall(b'{"id":2,"method":"ui.state"}\xff\n')
        self.assertEqual(c.read_raw(), b"")  # invalid UTF-8: closed without a response
        c.close()

    def test_bounds_of_lines_nesting_and_connections(self):
        c = self.session.connect()
        deep = c.send_line(b'{"id":' + b"[" * 30000 + b"]" * 30000 + b',"method":"ui.state"}')
        self.assertEqual(deep["error"]["code"], -32700)
        self.assertIsNone(deep["id"])
        self.assertEqual(c.send_line(json.dumps({"id": [[[1]]], "method": "ui.commands"}))["id"],
                         [[[1]]])
        long_line = b'{"id":1,"method":"' + b"x" * (1 << 20) + b'"}'
        self.assertEqual(c.send_line(long_line),
                         {"error": {"code": -32700, "message":
                                    "parse error: request line longer than 1048576 bytes"},
                          "id": None, "jsonrpc": "2.0"})
        self.assertEqual(c.read_raw(), b"")
        c.close()
        # With the class's own connection, sixteen are open; the one closed above no longer counts.
        # Each held one authenticates, so the program has taken it in before the extra one comes.
        self.assertIn("commands", self.c.call("ui.commands"))
        held = [self.session.connect() for _ in range(15)]
        extra = Client(self.session.control["port"])
        self.assertEqual(extra.read_response(),
                         {"error": {"code": -32000, "message": "too many connections"},
                          "id": None, "jsonrpc": "2.0"})
        self.assertEqual(extra.read_raw(), b"")
        extra.close()
        for h in held:
            h.close()
        # A silent unauthenticated connection is closed after 10 s. The program counts the held
        # ones out as it notices them closed: until then a new one is turned away at once.
        def idle_connection():
            idle = self.session.connect(authenticate=False)
            started = time.monotonic()
            line = idle.read_raw()
            if line and json.loads(line).get("error", {}).get("message") == "too many connections":
                idle.close()
                return None
            return idle, line, time.monotonic() - started
        idle, line, waited = wait_until(idle_connection, waiting_for="a free connection")
        self.assertEqual(line, b"")
        self.assertGreater(waited, 9)
        idle.close()

    def test_only_the_loopback_address_listens(self):
        port = self.session.control["port"]
        others = set()
        for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET):
            if not info[4][0].startswith("127."):
                others.add(info[4][0])
        if not others:
            self.skipTest("this machine has no address besides loopback")
        for address in others:
            with self.assertRaises(OSError):
                socket.create_connection((address, port), timeout=5).close()


class Methods(WithProgram):

    def test_state_without_a_document(self):
        state = self.c.call("ui.state")
        self.assertIsNone(state["active"])
        self.assertTrue(state["home"])
        self.assertEqual(state["documents"], [])
        self.assertEqual(state["combine"]["showing"], False)
        self.assertIsNone(state["dialog"])
        self.assertEqual(set(state["window"]), {"height", "pixels_per_point", "width"})
        self.assertGreater(state["window"]["width"], 0)

    def test_commands_and_their_refusals(self):
        commands = self.c.call("ui.commands")["commands"]
        self.assertEqual(len(commands), 188)
        self.assertEqual(commands[-1]["id"], "ui.dock")
        self.assertIn("params", commands[-1])
        self.assertTrue(any(e["shortcut"] is None for e in commands))
        save = next(e for e in commands if e["id"] == "file.save")
        self.assertFalse(save["enabled"])
        self.assertEqual(self.c.error("ui.command", {"id": "file.save"}),
                         "file.save is disabled right now")
        self.assertEqual(self.c.error("ui.command", {"id": "File.open"}),
                         'unknown command "File.open" (see ui.commands)')
        self.assertEqual(self.c.call("ui.command", {"id": "file.open"}), {"ran": "file.open"})
        self.assertEqual(self.c.call("ui.command", {"id": "help.about"}), {"ran": "help.about"})
        self.assertEqual(self.c.call("ui.state")["dialog"], "About")
        self.c.call("ui.set", {"key": "dialog", "value": "none"})
        self.assertEqual(self.c.error("ui.commands ", None), UNKNOWN_METHOD.format('"ui.commands "'))
        self.assertEqual(self.c.error("UI.state"), UNKNOWN_METHOD.format('"UI.state"'))

    def test_open_refuses_a_path_with_a_nul(self):
        self.assertEqual(self.c.error("ui.open", {"path": "/tmp/a\u0000b.pdf"}),
                         "ui.open: path holds a NUL character")
        self.assertEqual(self.c.call("ui.state")["documents"], [])
        self.assertEqual(self.c.error("ui.open", {}), "ui.open: missing string parameter path")



    def test_screenshot_decodes_to_its_size(self):
        result, png = self.c.screenshot()
        width, height, rows = png_rgba(png)
        self.assertEqual((width, height), (result["width"], result["height"]))
        self.assertEqual(result["pixels_per_point"], 1.0)
        self.assertEqual(self.c.error("ui.screenshot", {"region": [100000, 0, 100010, 10]}),
                         "the region is outside the window")

class OpenedDocument(WithProgram):

    def test_open_a_file_then_its_state(self):
        folder = tempfile.mkdtemp(prefix="folvex-control-doc-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        pdf = os.path.join(folder, "two.pdf")
        # Two blank pages made by qpdf from an empty file.
        make = subprocess.run(["qpdf", "--empty", "--pages", self.blank_pdf(folder), "1,1", "--",
                               pdf], capture_output=True)
        self.assertEqual(make.returncode, 0, make.stderr)
        opened = self.c.call("ui.open", {"path": pdf})
        self.assertEqual(opened, {"open": pdf, "password_prompt": False})
        state = self.c.call("ui.state")
        self.assertFalse(state["home"])
        self.assertEqual(len(state["documents"]), 1)
        doc = state["documents"][0]
        self.assertEqual((doc["name"], doc["pages"], doc["path"], doc["tab"]), ("two.pdf", 2, pdf, 0))
        self.assertEqual(state["active"]["page"], 1)
        missing = os.path.join(folder, "missing.pdf")
        self.assertIn("missing.pdf", self.c.error("ui.open", {"path": missing}))

    @staticmethod
    def blank_pdf(folder):
        path = os.path.join(folder, "blank.pdf")
        write_objects(path, [b"<< /Type /Catalog /Pages 2 0 R >>",
                             b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                             b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"])
        return path


def one_page_pdf(folder):
    path = os.path.join(folder, "one.pdf")
    write_objects(path, [b"<< /Type /Catalog /Pages 2 0 R >>",
                         b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"])
    return path


class DialogsAndMenus(WithProgram):
    """Input as a hand leaves it, and the dialogs' and the panel menu's controls in the tree."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="folvex-control-dialogs-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.c.call("ui.open", {"path": one_page_pdf(cls.folder)})

    def tearDown(self):
        self.c.call("ui.set", {"key": "dialog", "value": "none"})
        self.c.call("ui.key", {"key": "Escape"})  # a menu left open
        frames_drawn(self.c)

    def field(self, label):
        return wait_for_one(self.c, label, "TextInput")

    def test_typing_right_after_a_key_with_modifiers(self):
        self.assertEqual(self.c.call("ui.command", {"id": "page.extract"}), {"ran": "page.extract"})
        name = self.field("File name")
        self.assertTrue(name["value"])  # the dialog proposes a name
        self.c.call("ui.focus", {"id": name["id"]})
        wait_until(lambda: self.field("File name").get("focused"), waiting_for="the name focused")
        for text, modifiers in (("part", ["ctrl"]), ("piece", ["command"])):
            with self.subTest(modifiers=modifiers):
                # Ctrl+A selects the whole name; the typed text replaces it.
                self.c.call("ui.key", {"key": "A", "modifiers": modifiers})
                self.c.call("ui.type", {"text": text})
                wait_until(lambda: self.field("File name")["value"] == text,
                           waiting_for=f"the name typed after {modifiers}")
        self.c.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
        self.c.call("ui.key", {"key": "Delete"})
        wait_until(lambda: self.field("File name")["value"] == "", waiting_for="the name emptied")
        for label in ("Extract pages as separate files", "Delete pages after extracting"):
            with self.subTest(label):
                self.assertEqual(wait_for_one(self.c, label, "CheckBox")["toggled"], "false")
                self.c.click_widget(label, "CheckBox")
                wait_until(lambda: self.c.widget(label, "CheckBox")["toggled"] == "true",
                           waiting_for=f"{label} ticked")
        self.c.click_widget("Cancel", "Button")
        wait_until(lambda: self.c.call("ui.state")["dialog"] is None, waiting_for="the dialog closed")

    def test_split_dialog_controls_are_listed_and_take_clicks(self):
        self.assertEqual(self.c.call("ui.command", {"id": "page.split"}), {"ran": "page.split"})
        choices = ["Number of pages", "File size", "Top-level bookmarks (0)",
                   "Before each selected page (select pages in Organize)"]
        wait_for_widget(self.c, "File size", "CheckBox")
        listed = [w["label"] for w in self.c.widgets(role="CheckBox") if w["label"] in choices]
        self.assertEqual(listed, choices)
        self.assertEqual(self.c.widget("Number of pages", "CheckBox")["toggled"], "true")
        self.assertEqual(self.field("Pages per file")["value"], "1")
        self.c.click_widget("File size", "CheckBox")
        wait_until(lambda: self.c.widget("File size", "CheckBox")["toggled"] == "true",
                   waiting_for="File size chosen")
        # The choice is recorded in the frame it is clicked; the fields follow in the next one.
        wait_until(lambda: not self.field("Pages per file")["enabled"],
                   waiting_for="the page count field disabled")
        self.assertEqual(self.field("At most")["value"], "2.00 MB")
        self.assertEqual(self.c.widget("Number of pages", "CheckBox")["toggled"], "false")
        for label in ("Cancel", "Split"):
            self.assertTrue(wait_for_one(self.c, label, "Button", clickable=True))
        self.c.click_widget("Cancel", "Button")
        wait_until(lambda: self.c.call("ui.state")["dialog"] is None, waiting_for="the dialog closed")

    def test_panel_menu_items_are_listed_and_take_clicks(self):
        self.c.click_widget("Bookmarks", "Button")  # a second group to move the tools into
        wait_for_widget(self.c, "Inspector", "Tab")
        tools = wait_for_widget(self.c, "Tools", "Tab")
        x0, y0, x1, y1 = tools["rect"]
        self.c.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2, "button": "secondary"})
        for label in ("Float panel", "Move to group"):
            wait_for_one(self.c, label, "Button", clickable=True)
        # The menu's Close beside the tools pane's own close button.
        menu = self.c.widget("Float panel", "Button")
        wait_until(lambda: [w for w in self.c.find("Close panel", "Button")
                            if w["depth"] == menu["depth"] and w["rect"][1] > menu["rect"][1]],
                   waiting_for="the menu's Close panel")
        # A click request opens the sub-menu, whose entry keeps its id while it is open.
        move = self.c.widget("Move to group", "Button")
        self.c.click_widget("Move to group", "Button")
        host = wait_for_one(self.c, "Inspector", "Button", clickable=True)
        self.assertEqual(self.c.widget("Move to group", "Button")["id"], move["id"])
        self.c.call("ui.click", {"id": host["id"]})
        wait_until(lambda: not self.c.find("Float panel", "Button"), waiting_for="the menu closed")
        inspector = self.c.widget("Inspector", "Tab")
        moved = wait_until(lambda: self.c.widget("Tools", "Tab")["rect"][0] > inspector["rect"][0],
                           waiting_for="the tools tab beside the inspector's")
        self.assertTrue(moved)
        self.c.call("ui.dock.reset")
        wait_until(lambda: self.c.widget("Tools", "Tab")["rect"][0] < inspector["rect"][0],
                   waiting_for="the tools back on the left")


class Quit(WithProgram):
    def test_quit_without_unsaved_work_ends_the_program(self):
        self.assertEqual(self.c.call("ui.quit", {}),
                         {"needs_confirmation": False, "quitting": True})
        self.assertEqual(self.session.wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
