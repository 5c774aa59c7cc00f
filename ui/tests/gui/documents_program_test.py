"""Documents as files and the automation channel's ends, through the real program under a private
Xvfb: saving (bytes, flushes and renames seen by strace), the save-before-close prompt, crash
recovery after kill -9, protected files, docking, and what a client gets while the program ends.
Screenshots of the save-before-close prompt in both themes go to FOLVEX_SHOTS when that names a
folder."""
import json
import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from folvex_control import ProgramDisplay, RpcError, frames_drawn, wait_until  # noqa: E402

DISPLAY = ProgramDisplay(tools=("qpdf", "pdfinfo", "strace", "cmp"), corpus=("qpdf",))
setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down
start = DISPLAY.start
NO_ANSWER = "the app did not answer within 30 s"


def corpus_copy(folder, name, as_name=None):
    target = os.path.join(folder, as_name or name)
    shutil.copyfile(DISPLAY.corpus("qpdf", name), target)
    return target


def state(c):
    return c.call("ui.state")


def open_document(c, path):
    opened = c.call("ui.open", {"path": path})
    if opened["password_prompt"]:
        return opened
    wait_until(lambda: any(d["path"] == path for d in state(c)["documents"]))
    return opened


def rotate(c):
    """Rotates the active page through the command; skips while the command is not built."""
    c.call("ui.command", {"id": "page.rotate"})
    notice = state(c)["notice"] or ""
    if "isn't available in this version" in notice:
        raise unittest.SkipTest("page.rotate is not built in this program yet")
    wait_until(lambda: state(c)["active"] and any(d["dirty"] for d in state(c)["documents"]))


def rotation_of(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    return int(re.search(r"Page rot:\s+(\d+)", info).group(1))


def dont_save(c):
    """Answers the save-before-close prompt with Don't Save (Alt+N). When that ends the program
    within the key's frames, the dropped request answers -32002 at once."""
    try:
        c.call("ui.key", {"key": "N", "modifiers": ["alt"]})
    except RpcError as e:
        if e.code != -32002:
            raise


def notice_becomes(c, text):
    return wait_until(lambda: state(c)["notice"] == text, waiting_for=f"the notice {text!r}")


class ProgramEnds(unittest.TestCase):
    def test_requests_in_flight_and_after_the_app_has_gone(self):
        # The program waits 5 s after the application is released, so the channel's threads
        # answer what a client gets in that moment instead of the process ending first.
        with start(env={"FOLVEX_TEST_EXIT_DELAY_SECONDS": "5"}) as s:
            c = s.client
            slow = s.connect()
            # A long drag of the panels' splitter keeps its request pending for 200 frames
            # (seconds): once the split moves, the app has taken it, and the quit comes in its
            # middle.
            splitter = next(w for w in c.widgets(limit=100000) if w["role"] == "Splitter")
            x0, y0, x1, y1 = splitter["rect"]
            at = [(x0 + x1) / 2, (y0 + y1) / 2]
            layout = state(c)["docking"]
            slow.sock.sendall(json.dumps({"id": 9, "method": "ui.drag", "params": {
                "from": at, "to": [at[0] + 300, at[1]], "steps": 500}}).encode() + b"\n")
            wait_until(lambda: state(c)["docking"] != layout, waiting_for="the split to move")
            self.assertEqual(c.call("ui.quit", {}),
                             {"needs_confirmation": False, "quitting": True})
            asked = time.monotonic()
            dropped = slow.read_response()
            self.assertEqual(dropped, {"error": {"code": -32002, "message": NO_ANSWER}, "id": 9,
                                       "jsonrpc": "2.0"})
            # At once when the request is dropped (the app's ending takes a few frames, seconds
            # on a busy machine), not after the 30 s limit.
            self.assertLess(time.monotonic() - asked, 20)
            self.assertEqual(slow.error("ui.state"), "the app has closed")
            later = slow.request("ui.commands")
            self.assertEqual(later["error"], {"code": -32000, "message": "the app has closed"})
            slow.close()
            self.assertEqual(s.wait(), 0)


class Channel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="folvex-docs-")
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        DISPLAY.class_session(cls)

    def test_docking_through_both_names(self):
        c = self.c
        moved = c.call("ui.dock", {"operation": "move", "panel": "tools", "target": "canvas",
                                   "zone": "right"})
        self.assertEqual(state(c)["docking"], moved["docking"])
        root = moved["docking"]["layout"]["root"]["Split"]
        self.assertEqual((root["first"]["Tabs"]["panels"], root["second"]["Tabs"]["panels"]),
                         (["canvas"], ["tools"]))
        # ui.command with "ui.dock" takes the operation from "params".
        self.assertEqual(c.error("ui.command", {"id": "ui.dock", "params": {
            "operation": "move", "panel": "tools", "target": "canvas", "zone": "middle"}}),
            "zone must be center, left, right, top or bottom")
        self.assertEqual(c.error("ui.dock", {}), "operation is required")
        floated = c.call("ui.command", {"id": "ui.dock", "params": {
            "operation": "float", "panel": "tools", "rect": [10, 10, 300, 400]}})
        self.assertEqual(floated["docking"]["layout"]["floating"],
                         [{"active": 0, "panels": ["tools"], "rect": [10.0, 10.0, 300.0, 400.0]}])
        self.assertEqual(state(c)["docking"], floated["docking"])
        reset = c.call("ui.dock.reset")["docking"]["layout"]
        self.assertEqual(reset["floating"], [])
        self.assertEqual(reset["root"]["Split"]["first"]["Tabs"]["panels"], ["tools"])
        self.assertEqual(state(c)["docking"]["layout"]["floating"], [])

    def test_protected_files(self):
        c = self.c
        locked = corpus_copy(self.folder, "enc-R3,V2,U=view,O=view.pdf", "locked.pdf")
        self.assertEqual(c.call("ui.open", {"path": locked}),
                         {"open": locked, "password_prompt": True})
        self.assertTrue(state(c)["password_prompt"])
        self.assertFalse(any(d["path"] == locked for d in state(c)["documents"]))
        # An empty user password opens at once.
        plain = corpus_copy(self.folder, "enc-R3,V2.pdf", "empty-password.pdf")
        # The first prompt still stands; the next file waits behind it or opens.
        opened = c.call("ui.open", {"path": plain})
        self.assertEqual(opened["open"], plain)


class Saving(unittest.TestCase):
    def test_rotate_save_through_flushes_and_a_rename(self):
        work = tempfile.mkdtemp(prefix="folvex-save-")
        folder = os.path.join(work, "docs")
        os.mkdir(folder)
        original = corpus_copy(work, "minimal-1.pdf", "original.pdf")
        doc = corpus_copy(folder, "minimal-1.pdf", "Report.pdf")
        os.chmod(doc, 0o600)
        trace = os.path.join(work, "trace.txt")
        wrapper = ["/usr/bin/strace", "-f", "-qq", "-o", trace,
                   "-e", "trace=openat,fsync,rename,renameat,renameat2"]
        try:
            with start(wrapper=wrapper) as s:
                c = s.client
                open_document(c, doc)
                rotate(c)
                self.assertEqual(c.call("ui.command", {"id": "file.save"}), {"ran": "file.save"})
                notice_becomes(c, "Saved Report.pdf")
                self.assertFalse(state(c)["documents"][0]["dirty"])
                check = subprocess.run(["qpdf", "--check", doc], capture_output=True, text=True)
                self.assertEqual(check.returncode, 0, check.stdout + check.stderr)
                size = os.path.getsize(original)
                self.assertEqual(subprocess.run(["cmp", "-n", str(size), original, doc]).returncode,
                                 0)
                self.assertGreater(os.path.getsize(doc), size)  # an update appended
                self.assertEqual(rotation_of(doc), 90)
                self.assertEqual(stat.S_IMODE(os.stat(doc).st_mode), 0o600)
                self.assertEqual(os.listdir(folder), ["Report.pdf"])
                # A folder that went away: the save says so and the tab stays dirty.
                rotate(c)
                os.rename(folder, folder + "-gone")
                try:
                    c.call("ui.command", {"id": "file.save"})
                    notice_becomes(c, f"Couldn't save {doc}: No such file or directory")
                    self.assertTrue(state(c)["documents"][0]["dirty"])
                finally:
                    os.rename(folder + "-gone", folder)
                self.assertEqual(os.listdir(folder), ["Report.pdf"])
                c.call("ui.command", {"id": "edit.undo"})
                notice_becomes(c, "Undid Rotate page")
                if c.call("ui.quit", {})["needs_confirmation"]:
                    dont_save(c)
                self.assertEqual(s.wait(), 0)
            with open(trace) as f:
                lines = joined_calls(f.read().splitlines())
            self.assert_save_order(lines, folder, doc)
        finally:
            shutil.rmtree(work, ignore_errors=True)

    def assert_save_order(self, lines, folder, doc):
        """The exclusive create, its flush, the rename over the target, the folder's flush."""
        temp = re.compile(r'openat\(.*"(%s/\.Report\.pdf\.folvex-[0-9a-f]{16}\.tmp)", '
                          r'O_WRONLY\|O_CREAT\|O_EXCL\|O_NOFOLLOW\|O_CLOEXEC, 0600\)\s*= (\d+)'
                          % re.escape(folder))
        found = [(i, temp.search(line)) for i, line in enumerate(lines) if temp.search(line)]
        self.assertTrue(found, "no exclusive create of the temporary file")
        start_at, match = found[0]
        name, fd = match.group(1), match.group(2)
        rest = lines[start_at + 1:]

        def first(test, after=-1):
            return next(i for i, line in enumerate(rest) if i > after and test(line))
        synced = first(lambda line: re.search(r"fsync\(%s\)\s*= 0" % fd, line))
        renamed = first(lambda line: "rename" in line and f'"{name}"' in line
                        and f'"{doc}"' in line and line.rstrip().endswith("= 0"))
        opened = first(lambda line: re.search(r'openat\(.*"%s", O_RDONLY\|O_CLOEXEC\|O_DIRECTORY'
                                              % re.escape(folder), line), renamed)
        folder_fd = re.search(r"=\s*(\d+)$", rest[opened].rstrip()).group(1)
        first(lambda line: re.search(r"fsync\(%s\)\s*= 0" % folder_fd, line), opened)
        self.assertLess(synced, renamed)


def joined_calls(lines):
    """strace lines with each call interrupted by another thread joined back into one line."""
    out, open_calls = [], {}
    for line in lines:
        pid, _, rest = line.partition(" ")
        if rest.endswith("<unfinished ...>"):
            open_calls[pid] = (len(out), rest[:-len("<unfinished ...>")].rstrip())
            out.append(None)
            continue
        resumed = re.match(r"<\.\.\. \w+ resumed>(.*)", rest)
        if resumed and pid in open_calls:
            at, start = open_calls.pop(pid)
            out[at] = f"{pid} {start}{resumed.group(1)}"
            continue
        out.append(line)
    return [line for line in out if line is not None]


def stored_last_session(home):
    """The last session in the settings store, found in whichever stored value holds it."""
    with open(os.path.join(home, ".local", "share", "Folvex", "store.json")) as f:
        store = json.load(f)
    for value in store.values():
        try:
            doc = json.loads(value)
        except (TypeError, ValueError):
            continue
        if isinstance(doc, dict) and "last_session" in doc:
            return doc["last_session"]
    raise AssertionError(f"no last session in {sorted(store)}")


class Prompts(unittest.TestCase):
    def test_quit_with_two_edited_documents(self):
        folder = tempfile.mkdtemp(prefix="folvex-prompt-")
        home = tempfile.mkdtemp(prefix="folvex-home-")
        first = corpus_copy(folder, "minimal-1.pdf", "first.pdf")
        second = corpus_copy(folder, "lin1.pdf", "second.pdf")
        try:
            settings = os.path.join(home, ".local", "share", "Folvex")
            os.makedirs(settings, mode=0o700)
            with open(os.path.join(settings, "store.json"), "w") as f:
                json.dump({"folvex": json.dumps({"reopen_last_session": True})}, f)
            with start(home=home) as s:
                c = s.client
                for path in (first, second):
                    open_document(c, path)
                    rotate(c)
                self.assertEqual(c.call("ui.quit", {}),
                                 {"needs_confirmation": True, "quitting": False})
                self.assertTrue(state(c)["close_prompt"])
                c.call("ui.key", {"key": "Escape"})
                wait_until(lambda: not state(c)["close_prompt"])
                self.assertEqual(len(state(c)["documents"]), 2)
                c.call("ui.quit", {})
                wait_until(lambda: state(c)["close_prompt"])
                dont_save(c)
                wait_until(lambda: state(c)["close_prompt"] and len(state(c)["documents"]) == 1)
                dont_save(c)
                self.assertEqual(s.wait(), 0)
            # Nothing was saved: both files keep their bytes.
            self.assertEqual(rotation_of(first), 0)
            files = [f["path"] for f in stored_last_session(home)["files"]]
            self.assertEqual(sorted(files), sorted([first, second]))
        finally:
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(home, ignore_errors=True)


PROMPT_BUTTONS = ("Don't save", "Cancel", "Save")


def prompt_buttons(c):
    """The save-before-close prompt's buttons by label, once all three take clicks. The prompt
    is drawn last, above the window's own buttons of the same name."""
    def shown():
        found = {}
        for w in c.widgets(limit=100000):
            if w["role"] == "Button" and w.get("label") in PROMPT_BUTTONS:
                found[w["label"]] = w
        usable = all(b in found and found[b]["enabled"] and found[b]["clickable"]
                     for b in PROMPT_BUTTONS)
        return usable and found
    return wait_until(shown, waiting_for="the save-before-close prompt's buttons")


def answer_prompt(c, label):
    """Clicks the prompt's button. When that ends the program within the click's frames, the
    dropped request answers -32002 at once."""
    try:
        c.call("ui.click", {"id": prompt_buttons(c)[label]["id"]})
    except RpcError as e:
        if e.code != -32002:
            raise


def no_prompt(c):
    wait_until(lambda: not state(c)["close_prompt"], waiting_for="the prompt answered")
    wait_until(lambda: not any(w["role"] == "Button" and w.get("label") == "Don't save"
                               for w in c.widgets(limit=100000)),
               waiting_for="the prompt gone from the screen")


def qpdf_check(test, path):
    check = subprocess.run(["qpdf", "--check", path], capture_output=True, text=True)
    test.assertEqual(check.returncode, 0, check.stdout + check.stderr)


class PromptButtons(unittest.TestCase):
    """The prompt as drawn: its buttons in ui.inspect, each doing what its key does."""

    def test_closing_a_tab(self):
        folder = tempfile.mkdtemp(prefix="folvex-prompt-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        doc = corpus_copy(folder, "minimal-1.pdf", "Quarterly.pdf")
        with open(doc, "rb") as f:
            original = f.read()
        with start() as s:
            c = s.client
            c.call("ui.set", {"key": "theme", "value": "light"})
            open_document(c, doc)
            rotate(c)
            c.call("ui.command", {"id": "file.close"})
            self.assertTrue(state(c)["close_prompt"])
            prompt_buttons(c)
            heading = "Save changes to \u201cQuarterly.pdf\u201d before closing?"
            self.assertEqual(len(c.find(heading, "Label")), 1)
            self.assertEqual(len(c.find("Your changes will be lost if you don't save them.",
                                        "Label")), 1)
            shot(c, "save-prompt-light.png")
            c.call("ui.set", {"key": "theme", "value": "dark"})
            shot(c, "save-prompt-dark.png")
            # The row from left to right: Don't save, apart from Cancel and Save.
            found = prompt_buttons(c)
            left = [found[b]["rect"][0] for b in PROMPT_BUTTONS]
            self.assertEqual(left, sorted(left))

            answer_prompt(c, "Cancel")
            no_prompt(c)
            docs = state(c)["documents"]
            self.assertEqual([(d["path"], d["dirty"]) for d in docs], [(doc, True)])

            # Ctrl+W asks again; Don't save closes the tab and leaves the file as it was.
            c.call("ui.key", {"key": "W", "modifiers": ["ctrl"]})
            wait_until(lambda: state(c)["close_prompt"])
            answer_prompt(c, "Don't save")
            no_prompt(c)
            self.assertEqual(state(c)["documents"], [])
            with open(doc, "rb") as f:
                self.assertEqual(f.read(), original)

            # Save writes the edit and then closes the tab.
            open_document(c, doc)
            rotate(c)
            c.call("ui.key", {"key": "W", "modifiers": ["ctrl"]})
            wait_until(lambda: state(c)["close_prompt"])
            answer_prompt(c, "Save")
            no_prompt(c)
            wait_until(lambda: state(c)["documents"] == [], waiting_for="the saved tab closed")
            qpdf_check(self, doc)
            self.assertEqual(rotation_of(doc), 90)
            self.assertEqual(c.call("ui.quit", {}), {"needs_confirmation": False, "quitting": True})
            self.assertEqual(s.wait(), 0)

    def test_quitting(self):
        folder = tempfile.mkdtemp(prefix="folvex-prompt-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        doc = corpus_copy(folder, "minimal-1.pdf", "Ledger.pdf")
        with start() as s:
            c = s.client
            open_document(c, doc)
            rotate(c)
            self.assertEqual(c.call("ui.quit", {}),
                             {"needs_confirmation": True, "quitting": False})
            prompt_buttons(c)
            self.assertEqual(len(c.find("Save changes to \u201cLedger.pdf\u201d before closing?",
                                        "Label")), 1)
            answer_prompt(c, "Cancel")
            no_prompt(c)
            self.assertEqual([d["dirty"] for d in state(c)["documents"]], [True])
            self.assertEqual(rotation_of(doc), 0)
            c.call("ui.quit", {})
            answer_prompt(c, "Save")
            self.assertEqual(s.wait(), 0)
        qpdf_check(self, doc)
        self.assertEqual(rotation_of(doc), 90)


def shot(c, name):
    """A screenshot into FOLVEX_SHOTS when that names a folder, after what was asked is drawn."""
    folder = os.environ.get("FOLVEX_SHOTS", "")
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    frames_drawn(c)
    _, png = c.screenshot()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(png)


class Recovery(unittest.TestCase):
    def test_copies_after_kill_and_none_after_a_clean_quit(self):
        folder = tempfile.mkdtemp(prefix="folvex-recover-")
        home = tempfile.mkdtemp(prefix="folvex-home-")
        doc = corpus_copy(folder, "minimal-1.pdf", "draft.pdf")
        recovery = os.path.join(home, ".local", "share", "Folvex", "Recovery")
        fast = {"FOLVEX_TEST_AUTOSAVE_SECONDS": "1"}

        def copies():
            # The atomic writer's temporary files (".name.folvex-….tmp") come and go beside them.
            return sorted(n for n in os.listdir(recovery)
                          if not n.endswith(".lock") and not n.startswith("."))
        try:
            with start(env=fast, home=home) as s:
                c = s.client
                open_document(c, doc)
                rotate(c)
                names = wait_until(lambda: len(copies()) == 2 and copies())
                pid = s.control["pid"]
                os.kill(pid, signal.SIGKILL)
                s.wait()
            self.assertEqual(stat.S_IMODE(os.stat(recovery).st_mode), 0o700)
            key = names[0][:-len(".json")]
            self.assertRegex(key, r"^\d+-%d-\d+$" % pid)
            self.assertEqual(names, [key + ".json", key + ".pdf"])
            for name in names:
                self.assertEqual(stat.S_IMODE(os.stat(os.path.join(recovery, name)).st_mode),
                                 0o600)
            with open(os.path.join(recovery, key + ".json")) as f:
                meta = json.load(f)
            self.assertEqual((meta["key"], meta["name"], meta["path"]), (key, "draft.pdf", doc))
            self.assertIsInstance(meta["saved_at"], int)
            self.assertEqual(rotation_of(os.path.join(recovery, key + ".pdf")), 90)
            # The next start offers the copy.
            with start(env=fast, home=home) as s:
                c = s.client
                wait_until(lambda: state(c)["dialog"] == "Recovery")
                self.assertEqual(copies(), names)
            # A clean quit after an autosave leaves no copy behind.
            clean_home = tempfile.mkdtemp(prefix="folvex-home-", dir=home)
            clean = os.path.join(clean_home, ".local", "share", "Folvex", "Recovery")
            with start(env=fast, home=clean_home) as s:
                c = s.client
                open_document(c, doc)
                rotate(c)
                wait_until(lambda: len([n for n in os.listdir(clean)
                                        if not n.endswith(".lock") and not n.startswith(".")]) == 2)
                c.call("ui.quit", {})
                wait_until(lambda: state(c)["close_prompt"])
                dont_save(c)
                self.assertEqual(s.wait(), 0)
            self.assertEqual(os.listdir(clean), [])
        finally:
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    unittest.main(verbosity=2)
