"""A small client of the automation channel for tests (standard library only).

    with Session([folvex, "--control", ctl], control_file=ctl) as s:
        s.client.call("ui.state")

Session starts a private Xvfb, runs the program under it with a fresh HOME, waits for the
control file, connects an authenticated Client and waits for the first drawn frames. Client.call
returns the "result" or raises RpcError with the code and message; Client.send_line sends raw
bytes and returns the next response object (or None at end of stream).

Every process started here (Xvfb, the program and what it starts) runs in its own process
group, is ended with its group and dies with this process, even when this process is killed.
Waits are for an event (a file, a widget, a state, a frame), each with a bound.
"""
import base64
import glob
import json
import os
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import zlib


class RpcError(Exception):
    def __init__(self, code, message, response):
        super().__init__(f"{code}: {message}")
        self.code = code
        self.message = message
        self.response = response


class Client:
    def __init__(self, port, token=None, timeout=None):
        timeout = ANSWER_SECONDS if timeout is None else timeout
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        self.reader = self.sock.makefile("rb")
        self.next_id = 1
        if token is not None:
            assert self.call("auth", {"token": token}) == "ok"

    def close(self):
        try:
            self.reader.close()
            self.sock.close()
        except OSError:
            pass

    def send_line(self, data):
        """Sends bytes (a line feed is added when missing) and reads one response."""
        if isinstance(data, str):
            data = data.encode()
        if not data.endswith(b"\n"):
            data += b"\n"
        self.sock.sendall(data)
        return self.read_response()

    def read_response(self):
        line = self.reader.readline()
        if not line:
            return None
        return json.loads(line)

    def read_raw(self):
        return self.reader.readline()

    def request(self, method, params=None, id=None):
        if id is None:
            id = self.next_id
            self.next_id += 1
        message = {"jsonrpc": "2.0", "id": id, "method": method}
        if params is not None:
            message["params"] = params
        return self.send_line(json.dumps(message, ensure_ascii=False))

    def call(self, method, params=None):
        response = self.request(method, params)
        if response is None:
            raise RpcError(None, "connection closed", None)
        if "error" in response:
            raise RpcError(response["error"]["code"], response["error"]["message"], response)
        return response["result"]

    def error(self, method, params=None):
        """The error message of a call that must fail."""
        try:
            result = self.call(method, params)
        except RpcError as e:
            return e.message
        raise AssertionError(f"{method} {params!r} succeeded with {result!r}")

    def widgets(self, **params):
        return self.call("ui.inspect", params)["widgets"]

    def find(self, label, role=None):
        """Every widget with exactly this label (and role)."""
        return [w for w in self.widgets(limit=100000)
                if w.get("label") == label and (role is None or w["role"] == role)]

    def widget(self, label, role=None):
        """The one widget with exactly this label (and role)."""
        found = self.find(label, role)
        assert len(found) == 1, (label, role, found)
        return found[0]

    def click_widget(self, label, role=None):
        """Clicks the one widget with this label (and role) by its id, once exactly one is drawn.
        The answer comes after the frame that took the click: the program's state shows it."""
        return self.call("ui.click", {"id": wait_for_one(self, label, role, clickable=True)["id"]})

    def screenshot(self, region=None):
        result = self.call("ui.screenshot", {"region": region} if region else {})
        return result, base64.b64decode(result["png_base64"])


def png_rgba(png):
    """Width, height and RGBA rows of an 8-bit RGBA, non-interlaced PNG."""
    assert png[:8] == b"\x89PNG\r\n\x1a\n"
    pos, data, width, height = 8, b"", 0, 0
    while pos < len(png):
        length = int.from_bytes(png[pos:pos + 4], "big")
        kind = png[pos + 4:pos + 8]
        body = png[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height = int.from_bytes(body[:4], "big"), int.from_bytes(body[4:8], "big")
            assert body[8] == 8 and body[9] == 6 and body[12] == 0, "not 8-bit RGBA"
        elif kind == b"IDAT":
            data += body
    raw = zlib.decompress(data)
    stride = width * 4
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        f = raw[i]
        line = bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b = prev[x]
            c = prev[x - 4] if x >= 4 else 0
            if f == 1:
                line[x] = (line[x] + a) & 255
            elif f == 2:
                line[x] = (line[x] + b) & 255
            elif f == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[x] = (line[x] + pred) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, rows


# Every child dies with this process, however it ends (ctest kills it with SIGKILL at its time
# limit): setpriv asks the kernel to signal the child when its parent is gone, then runs it.
def die_with_parent(signal_name="KILL"):
    return ("setpriv", "--pdeathsig", signal_name, "--")


START_SECONDS = 240  # the program under the sanitizers starts in seconds; minutes on a machine
                     # whose every processor is busy
EXIT_SECONDS = 120   # its ending (threads joined, settings written) likewise; after this it hangs
ANSWER_SECONDS = 90  # the program answers every line within its 30 s limit; longer means it hangs


class Child:
    """A process in its own process group that ends with this process. Only this class reaps
    it: until then its group id cannot be taken by another process, so killing the group never
    reaches a stranger."""

    def __init__(self, argv, death_signal="KILL", **popen_args):
        if not shutil.which("setpriv"):
            raise RuntimeError("setpriv is missing (util-linux): run scripts/install-deps")
        self.proc = subprocess.Popen([*die_with_parent(death_signal), *argv], process_group=0,
                                     **popen_args)
        self.pid = self.proc.pid

    def running(self):
        """Whether the process has not ended yet; an ended one stays unreaped."""
        if self.proc.returncode is not None:
            return False
        try:
            return os.waitid(os.P_PID, self.pid, os.WEXITED | os.WNOHANG | os.WNOWAIT) is None
        except ChildProcessError:
            return False

    def wait(self, seconds):
        """The exit status once the process has ended within `seconds` (else TimeoutExpired);
        helpers it left in its group are killed before it is reaped."""
        deadline = time.monotonic() + seconds
        while self.running():
            if time.monotonic() > deadline:
                raise subprocess.TimeoutExpired(self.proc.args, seconds)
            time.sleep(0.02)
        self.signal_group(signal.SIGKILL)
        return self.proc.wait()

    def signal_group(self, number):
        if self.proc.returncode is not None:
            return  # reaped: the group id may belong to someone else now
        try:
            os.killpg(self.pid, number)
        except ProcessLookupError:
            pass

    def stop(self, seconds=EXIT_SECONDS):
        """Asks the whole group to end, kills it if it has not within `seconds`, and reaps."""
        if self.proc.returncode is not None:
            return self.proc.returncode
        self.signal_group(signal.SIGTERM)
        try:
            return self.wait(seconds)
        except subprocess.TimeoutExpired:
            self.signal_group(signal.SIGKILL)
            return self.proc.wait()


def run(argv, env=None, seconds=START_SECONDS):
    """subprocess.run with captured output, for the program: as a Child, stopped at the bound."""
    child = Child(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        out, err = child.proc.communicate(timeout=seconds)
    finally:
        child.stop()
    return subprocess.CompletedProcess(argv, child.proc.returncode, out, err)


class Xvfb:
    """A private X server on a display number it picks itself (-displayfd): tests running at once
    never share one."""

    def __init__(self):
        if not shutil.which("Xvfb"):
            raise RuntimeError("Xvfb is missing: run scripts/install-deps")
        read, write = os.pipe()
        # TERM, not KILL, when this process dies: Xvfb then removes its lock and socket.
        self.child = Child(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
             "-noreset"], death_signal="TERM", pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        try:
            # Xvfb writes its display number as soon as it listens; a minute means it hangs.
            deadline = time.monotonic() + 60
            with os.fdopen(read, "rb", buffering=0) as r:
                while not number.endswith(b"\n"):
                    left = deadline - time.monotonic()
                    if left <= 0 or not select.select([r], [], [], left)[0]:
                        raise RuntimeError("Xvfb did not give its display number within 60 s")
                    chunk = r.read(1)
                    if not chunk:
                        raise RuntimeError("Xvfb did not start")
                    number += chunk
        except BaseException:
            self.child.stop()
            raise
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.child.stop()


def shader_cache_env():
    """The software driver's compiled shaders kept beside the program for every later start of
    it: each start would otherwise compile the same shaders again, most of a short test's time.
    The program runs without the leak check, which the cache's thread upset in test programs."""
    program = os.environ.get("FOLVEX_PROGRAM", "")
    if not program:
        return {"MESA_SHADER_CACHE_DISABLE": "true"}
    return {"MESA_SHADER_CACHE_DISABLE": "false",
            "MESA_SHADER_CACHE_DIR": os.path.join(os.path.dirname(os.path.abspath(program)),
                                                  "gl-shader-cache")}


def test_env(home, display):
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "DISPLAY": display,
           "LIBGL_ALWAYS_SOFTWARE": "1", "LP_NUM_THREADS": "0",
           "ASAN_OPTIONS": "detect_leaks=0", **shader_cache_env(),
           "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_CACHE_HOME": os.path.join(home, ".cache"),
           "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
           "XDG_DATA_HOME": os.path.join(home, ".local", "share")}
    for key in ("UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if key in os.environ:
            env[key] = os.environ[key]
    return env


class PageOnScreen:
    """Screen points of page points (y up) on the first page on the screen of a US Letter page,
    read again for every gesture: choosing a tool may open the tools pane and move the page."""

    def __init__(self, c):
        wait_until(lambda: (c.call("ui.state")["active"] or {}).get("pages_on_screen"), 60,
                   "the page on the screen")
        x0, y0, x1, _ = c.call("ui.state")["active"]["pages_on_screen"][0]["rect"]
        self.x0, self.y0, self.scale = x0, y0, (x1 - x0) / 612

    def at(self, x, y):
        """The whole screen pixel nearest the page point: the pointer lands on pixels."""
        return [round(self.x0 + x * self.scale), round(self.y0 + (792 - y) * self.scale)]

    def page_point(self, sx, sy):
        return [(sx - self.x0) / self.scale, 792 - (sy - self.y0) / self.scale]


WAIT_FLOOR = 120  # seconds: the least any wait allows, on two processors that are both busy


def wait_until(what, seconds=WAIT_FLOOR, waiting_for=None, retry=False):
    """Polls `what` until it returns something true, and returns that. A bound only ends a wait
    that would never end (a wait that ends returns at once), so a shorter one a caller names is
    raised to WAIT_FLOOR, which an effect a few frames after a request needs on two busy
    processors; unless `retry`, for a caller that tries again itself after a short wait.
    `waiting_for` may be a function, asked only on timing out for what was seen then."""
    if not retry:
        seconds = max(seconds, WAIT_FLOOR)
    deadline = time.monotonic() + seconds
    while True:
        value = what()
        if value:
            return value
        if time.monotonic() > deadline:
            said = waiting_for() if callable(waiting_for) else waiting_for
            raise AssertionError(f"timed out after {seconds} s waiting for {said or what}")
        time.sleep(0.05)


def wait_drawn(client, seconds=START_SECONDS):
    """Until the first frames (the fonts are built in the first) have drawn widgets; on a busy
    machine the first frame can outlast the channel's 30 s, which answers the error -32002."""
    def drawn():
        try:
            return client.widgets(limit=5)
        except RpcError as e:
            if e.code != -32002:
                raise
            return None
    wait_until(drawn, seconds, "the first frames")


XFA_WRITER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "testing",
                          "xfa_pdf.py")


def write_xfa_pdf(spec, path):
    """Writes the XFA PDF that `spec` describes (testing/xfa_pdf.py's JSON) to path; returns what
    the writer printed of it."""
    with open(path + ".json", "w", encoding="utf-8") as f:
        json.dump(spec, f)
    return subprocess.run(["/usr/bin/python3", XFA_WRITER, path + ".json", path],
                          capture_output=True, text=True, check=True).stdout


def mutool_pixels(path, folder, page=1):
    """The page drawn by mutool at 72 dpi (without annotation pop-ups): (width, height, rgb)."""
    out = os.path.join(folder, "page.ppm")
    subprocess.run(["mutool", "draw", "-q", "-r", "72", "-o", out, path, str(page)], check=True)
    with open(out, "rb") as f:
        data = f.read()
    parts = data.split(maxsplit=4)
    assert parts[0] == b"P6"
    w, h = int(parts[1]), int(parts[2])
    return w, h, parts[4][-w * h * 3:]


def keep_screenshot(client, folder, name):
    """Writes the window's screenshot as folder/name for a person to look at; nothing without a
    folder."""
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(client.screenshot()[1])


def frames_drawn(client, count=2):
    """Returns once `count` more frames have taken input and been drawn: an empty text reaches
    no widget, and its answer waits for those frames. What an earlier request changes on screen
    shows by then, so a check that something did not change is meaningful."""
    for _ in range(count):
        client.call("ui.type", {"text": ""})


def wait_for_widget(client, label, role=None, seconds=120):
    """The first widget with exactly this label (and role), once one is drawn."""
    return wait_until(lambda: client.find(label, role), seconds, f"a widget {label!r}")[0]


def wait_for_one(client, label, role=None, seconds=120, clickable=False):
    """The one widget with exactly this label (and role), once exactly one is drawn (and, when
    `clickable`, takes clicks: in the first frame of a window its items are not laid out yet)."""
    def one():
        found = client.find(label, role)
        if len(found) != 1 or (clickable and not (found[0]["enabled"] and found[0]["clickable"])):
            return None
        return found[0]
    return wait_until(one, seconds, f"one {'clickable ' if clickable else ''}widget {label!r} "
                                    f"({role})")


def choose(client, row, entry):
    """Opens the row's list, picks the entry and waits for the list to close."""
    client.click_widget(row, "Button")
    client.click_widget(entry, "MenuItem")
    wait_until(lambda: not client.find(entry, "MenuItem"), waiting_for=f"{row}'s list to close")


def retype(client, label, text):
    """Replaces the text of the one field with the label by typing; its value as the frames after
    the typing show."""
    def field():
        return wait_for_one(client, label, "TextInput")
    client.call("ui.focus", {"id": field()["id"]})
    wait_until(lambda: field().get("focused"), waiting_for=f"{label} focused")
    client.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
    client.call("ui.key", {"key": "Delete"})
    wait_until(lambda: field()["value"] == "", waiting_for=f"{label} emptied")
    if text:
        client.call("ui.type", {"text": text})
        wait_until(lambda: field()["value"], waiting_for=f"{label} typed into")
    frames_drawn(client)  # what the field's new text changes beside it has drawn
    return field()["value"]


def click_and_type(client, label, text):
    """Types into the one field with the label as a person does: a single pointer click in the
    middle of its box, Ctrl+A, the text, then Tab; its value as the frames after show. The click
    waits until the box stays put over two frames: a dialog whose content just changed is placed
    again a frame later."""
    def field():
        return wait_for_one(client, label, "TextInput")
    last = []

    def settled():
        now = field()
        frames_drawn(client, 2)
        steady = bool(last) and last[-1]["rect"] == now["rect"] == field()["rect"]
        last.append(now)
        return now if steady else None
    x0, y0, x1, y1 = wait_until(settled, waiting_for=f"{label} in its place")["rect"]
    client.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})
    wait_until(lambda: field().get("focused"), waiting_for=f"{label} focused by the click")
    client.call("ui.key", {"key": "A", "modifiers": ["ctrl"]})
    client.call("ui.type", {"text": text})
    # Tab moves on to the next box, or stays in a box that is the dialog's only one.
    client.call("ui.key", {"key": "Tab"})
    frames_drawn(client)  # what the field's new text changes beside it has drawn
    return field()["value"]


def wait_for_widgets(client, label="Check", seconds=START_SECONDS):
    """Until the first frames (fonts are built on the first) show a widget with this text."""
    def shown():
        try:
            return client.widgets(query=label)
        except RpcError as e:
            if e.code != -32002:
                raise
            return None
    wait_until(shown, seconds, f"a widget {label!r}")


def wait_page_settled(client, seconds=60):
    """Until the active document's opening has been read whole (its notice bar, which moves the
    page down, comes with it) and no page render is outstanding, then until the frames that draw
    what came have been drawn: a screenshot taken then is the page as it stays."""
    def settled():
        state = client.call("ui.state")
        active = state["active"]
        document = next((d for d in state["documents"] if d["active"]), None)
        return (active and document and not document["summary_pending"] and
                active["pages_on_screen"] and active["raster_memory"]["pending_requests"] == 0)
    wait_until(settled, seconds, "the page drawn and the opening read")
    frames_drawn(client, 3)


def open_first_signature(client, shown, what="the verdict", seconds=60):
    """Opens the Signatures tab's first (top) row until `shown` (asked of the tab as it is drawn)
    returns something true, and returns that. The tab lists its rows again, closed, when its
    document changes (a Save As, a validation), so each look takes the row from one listing,
    opens it again when it is listed closed, and tries again when a clicked row is listed no more;
    two more frames are drawn after a click, so the next look sees the clicked row's new state and
    no row is clicked twice."""
    def opened():
        value = shown()
        if value:
            return value
        rows = sorted((w for w in client.widgets(limit=100000)
                       if w.get("label") in ("Expand", "Collapse")), key=lambda w: w["rect"][1])
        if rows and rows[0]["label"] == "Expand":
            try:
                client.call("ui.click", {"id": rows[0]["id"]})
            except RpcError:
                return None
            frames_drawn(client, 2)
        return None
    return wait_until(opened, seconds, what)


def wait_for_window(client, width, height, seconds=120):
    """Until the window has the size a ui.resize asked for (the X server answers on its own
    time)."""
    def sized():
        window = client.call("ui.state")["window"]
        return (window["width"], window["height"]) == (width, height)
    wait_until(sized, seconds, f"a window of {width} x {height}")


CORPUS_MISSING = "skipped: the test corpus folder {} is missing (FOLVEX_CORPUS names it)"
_tests_running = False  # set once a display is up: corpus() is called from a test then


def skip_without_corpus():
    """Skips what is being run (a test, or from setUpModule or setUpClass every test of it) when
    the checkout has no shared corpus beside it, with one line naming the folder."""
    folder = os.environ.get("FOLVEX_CORPUS", "")
    if not os.path.isdir(folder):
        line = CORPUS_MISSING.format(folder or "(unset)")
        print(line, flush=True)
        raise unittest.SkipTest(line)


class ProgramDisplay:
    """The one private Xvfb of a test module that runs the real program (FOLVEX_PROGRAM), with
    the corpus at FOLVEX_CORPUS:

        DISPLAY = ProgramDisplay(tools=("qpdf",), corpus=("qpdf/minimal-1.pdf",))
        setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down

    set_up fails clearly when the program, a named outside tool or corpus file is missing; where
    the whole corpus is missing (a clone of the project alone), a module that names corpus files
    is skipped, and a test asking for one by corpus() is."""

    def __init__(self, tools=(), corpus=()):
        self.tools = tools
        self.corpus_files = corpus
        self.xvfb = None

    @staticmethod
    def program():
        return os.environ.get("FOLVEX_PROGRAM", "")

    @staticmethod
    def corpus(*parts):
        if _tests_running:
            skip_without_corpus()
        return os.path.join(os.environ.get("FOLVEX_CORPUS", ""), *parts)

    def set_up(self):
        global _tests_running
        _tests_running = True
        if self.corpus_files:
            skip_without_corpus()
        if not os.path.exists(self.program()):
            raise RuntimeError(f"FOLVEX_PROGRAM does not name the program: {self.program()!r}")
        for name in self.corpus_files:
            if not os.path.exists(self.corpus(name)):
                raise RuntimeError(f"FOLVEX_CORPUS does not hold {name}: {self.corpus()!r}")
        for tool in self.tools:
            if not shutil.which(tool):
                raise RuntimeError(f"{tool} is missing: run scripts/install-deps")
        self.xvfb = Xvfb()

    def tear_down(self):
        if self.xvfb:
            self.xvfb.stop()
            self.xvfb = None

    def start(self, env=None, home=None, wrapper=()):
        """A session of the program (under `wrapper`, such as strace) on this display. Under a
        wrapper the program too dies with its parent: a killed strace would leave it running."""
        inner = die_with_parent() if wrapper else ()
        return Session([*wrapper, *inner, os.path.abspath(self.program()), "--control",
                        "{control}"], xvfb=self.xvfb, env=env, home=home)

    def class_session(self, case):
        """One session for every test of the class `case` (call from setUpClass): `case.session`
        and its client `case.c`, ended after the class."""
        return class_session(case, self.start())


def class_session(case, session):
    """Enters `session` for every test of the class `case` (call from setUpClass) and ends it
    after the class, also when setUpClass fails later: `case.session` and its client `case.c`."""
    case.session = session.__enter__()
    case.addClassCleanup(session.__exit__, None, None, None)
    case.c = session.client
    return session


class Session:
    """The program under a private Xvfb, with an authenticated client, once the window has drawn
    its first frames (a request sent before can outlast the channel's limit)."""

    def __init__(self, argv, control_file=None, xvfb=None, env=None, home=None):
        """env adds variables; a given home is kept at the end (for a second run)."""
        self.own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="folvex-control-")
        self.control_file = control_file or os.path.join(self.home, "ctl.json")
        self.argv = [a.replace("{control}", self.control_file) for a in argv]
        self.argv[0] = os.path.abspath(self.argv[0]) if os.sep in self.argv[0] else self.argv[0]
        self.env = env or {}
        self.own_xvfb = xvfb is None
        self.xvfb = xvfb
        self.scratch = None
        self.child = None
        self.proc = None
        self.log = None
        self.client = None

    def __enter__(self):
        try:
            if self.own_xvfb:
                self.xvfb = Xvfb()
            self.scratch = tempfile.mkdtemp(prefix="folvex-session-")
            # File dialogs answer from an empty script (cancelled) unless a test gives its own:
            # no dialog program outlives the session, and none is needed on the machine.
            dialogs = os.path.join(self.scratch, "no-dialogs.txt")
            open(dialogs, "w").close()
            if os.path.exists(self.control_file):
                os.unlink(self.control_file)  # left by an earlier run in the same home
            # A file, not a pipe: a pipe nobody reads fills up and stops the program.
            self.log = tempfile.TemporaryFile(dir=self.scratch)
            env = {**test_env(self.home, self.xvfb.display),
                   "FOLVEX_FILE_DIALOG": "script:" + dialogs, **self.env}
            self.child = Child(self.argv, env=env, stdout=subprocess.DEVNULL, stderr=self.log,
                               cwd=self.home)
            self.proc = self.child.proc
            self.wait_for_control_file()
            with open(self.control_file, "rb") as f:
                self.control_text = f.read()
            self.control = json.loads(self.control_text)
            self.client = self.connect()
            wait_drawn(self.client)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def wait_for_control_file(self):
        """The program writes it (by a rename) once its channel listens."""
        deadline = time.monotonic() + START_SECONDS
        while not os.path.exists(self.control_file):
            if not self.child.running():
                raise RuntimeError(f"the program ended with {self.child.wait(0)}: "
                                   f"{self.stderr_tail()}")
            if time.monotonic() > deadline:
                raise RuntimeError(f"no control file at {self.control_file} after "
                                   f"{START_SECONDS} s: {self.stderr_tail()}")
            time.sleep(0.05)

    def stderr_tail(self, size=4000):
        if not self.log:
            return ""
        self.log.flush()
        end = self.log.seek(0, os.SEEK_END)
        self.log.seek(max(0, end - size))
        return self.log.read().decode(errors="replace")

    def connect(self, authenticate=True):
        return Client(self.control["port"], self.control["token"] if authenticate else None)

    def wait(self, seconds=EXIT_SECONDS):
        """The program's exit status once it has ended (after ui.quit or a signal)."""
        return self.child.wait(seconds)

    def __exit__(self, *exc):
        if self.client:
            self.client.close()
            self.client = None
        if self.child:
            # A program that ended by itself, not by the stop below, crashed or quit early:
            # its last words say why, also when the test's cleanup closes the session.
            ended_early = not self.child.running() and self.child.wait(0) != 0
            status = self.child.stop()
            if (exc and exc[0] is not None) or ended_early:
                sys.stderr.write(f"the program's last words (exit {status}):\n"
                                 f"{self.stderr_tail()}\n")
        if self.log:
            self.log.close()
            self.log = None
        if self.own_xvfb and self.xvfb:
            self.xvfb.stop()
            self.xvfb = None
        if self.scratch:
            shutil.rmtree(self.scratch, ignore_errors=True)
            self.scratch = None
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)
        return False


def write_objects(path, objects):
    """A PDF file of the numbered objects (1, 2, … in order; object 1 is the catalog) with its
    cross-reference table."""
    out = b"%PDF-1.4\n"
    offsets = []
    for i, o in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def write_pdf(path, pages):
    """A PDF of pages given as (width, height, (r, g, b)): each page is filled with its colour
    so that a renderer tells the pages apart."""
    count = len(pages)
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
                   b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(count)), count)]
    for i, (width, height, rgb) in enumerate(pages):
        content = b"%.3f %.3f %.3f rg 0 0 %d %d re f" % (*rgb, width, height)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R >>"
                       % (width, height, 4 + 2 * i))
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    write_objects(path, objects)


def worded_pages(path, words):
    """Letter-sized pages, each showing one word."""
    count = len(words)
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [%s] /Count %d >>" % (
                   b" ".join(b"%d 0 R" % (4 + 2 * i) for i in range(count)), count),
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    for i, word in enumerate(words):
        content = b"BT /F1 48 Tf 72 600 Td (%s) Tj ET" % word.encode()
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                       b"/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>" % (5 + 2 * i))
        objects.append(b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content))
    write_objects(path, objects)


def theme_shots(client, folder, name, frames=3):
    """Screenshots of the window in the light and the dark theme as {name}-{theme}.png in the
    folder (nothing when it is empty), each after `frames` frames in its theme; the light theme
    is back afterwards."""
    if not folder:
        return
    os.makedirs(folder, exist_ok=True)
    for theme in ("light", "dark"):
        client.call("ui.set", {"key": "theme", "value": theme})
        frames_drawn(client, frames)
        with open(os.path.join(folder, f"{name}-{theme}.png"), "wb") as f:
            f.write(client.screenshot()[1])
    client.call("ui.set", {"key": "theme", "value": "light"})
    frames_drawn(client, 2)


def scripted_dialogs(folder):
    """Environment for the scripted file dialogs: each dialog takes the next line of the script
    (tab-separated paths, or "cancel") and is logged as one JSON line. Returns (env, script,
    log)."""
    script = os.path.join(folder, "dialogs.txt")
    log = os.path.join(folder, "dialogs.log")
    open(script, "w").close()
    return ({"FOLVEX_FILE_DIALOG": "script:" + script, "FOLVEX_FILE_DIALOG_LOG": log},
            script, log)


def start_with_scripted_dialogs(case, display, prefix):
    """Starts the program for a test case with scripted file dialogs in a fresh folder: sets
    case.folder, case.script, case.log, case.session and case.c, all cleaned up after the case."""
    case.folder = tempfile.mkdtemp(prefix=prefix)
    case.addCleanup(shutil.rmtree, case.folder, ignore_errors=True)
    env, case.script, case.log = scripted_dialogs(case.folder)
    case.session = display.start(env=env).__enter__()
    case.addCleanup(case.session.__exit__, None, None, None)
    case.c = case.session.client


def class_session_with_dialogs(case, display, prefix):
    """One program for every test of the class `case` (call from setUpClass) with scripted file
    dialogs in a fresh folder: case.folder, case.script, case.log, case.session and case.c, all
    cleaned up after the class."""
    case.folder = tempfile.mkdtemp(prefix=prefix)
    case.addClassCleanup(shutil.rmtree, case.folder, ignore_errors=True)
    env, case.script, case.log = scripted_dialogs(case.folder)
    return class_session(case, display.start(env=env))


def answer_next_dialog(script, paths):
    """Appends the answer of the next dialog to the script."""
    with open(script, "a") as f:
        f.write("\t".join(paths) + "\n")


def wait_dialogs_finished(client, log, count):
    """Waits until the scripted log lists `count` dialogs and the window has taken the last one's
    answer (ui.state's file_dialog false): only then may the next dialog open. The log's line is
    written as a dialog opens, so it alone does not say that the dialog has ended."""
    def shown():
        try:
            with open(log) as f:
                return len(f.readlines())
        except FileNotFoundError:
            return 0
    wait_until(lambda: shown() == count and not client.call("ui.state")["file_dialog"],
               waiting_for=lambda: f"{count} finished dialogs, have {shown()} in the log")


def near(a, b, slack=6):
    """Whether two colours differ by at most `slack` in every channel."""
    return all(abs(p - q) <= slack for p, q in zip(a, b))


def pnm_rgb(data):
    """Width, height and the RGB bytes of a binary PPM."""
    assert data.startswith(b"P6"), data[:2]
    parts, pos = [], 2
    while len(parts) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        parts.append(int(data[start:pos]))
    return parts[0], parts[1], data[pos + 1:]


def mutool_rgb(path, page, width, height, extra=()):
    """The page as mutool draws it fitted into width × height pixels."""
    out = subprocess.run(["mutool", "draw", "-q", "-c", "rgb", "-F", "pnm", "-w", str(width), "-h",
                          str(height), *extra, "-o", "-", path, str(page)],
                         capture_output=True, check=True).stdout
    return pnm_rgb(out)


def mean_difference(shot, reference, margin=3):
    """The mean absolute difference per channel between a screenshot region (png_rgba rows) and
    a PPM of the same size, leaving out a margin on every side, where the cell's outline lies
    over the page (sizes differing by a pixel are compared over what they share)."""
    _, _, rows = shot
    width, height, rgb = reference
    h = min(height, len(rows))
    w = min(width, len(rows[0]) // 4)
    total, count = 0, 0
    for y in range(margin, h - margin):
        row = rows[y]
        for x in range(margin, w - margin):
            for k in range(3):
                total += abs(row[4 * x + k] - rgb[3 * (y * width + x) + k])
            count += 3
    return total / count


class HomeSessionCase(unittest.TestCase):
    """A test case whose program runs with a home of its own, kept over a restart (stop, then
    start), with scripted file dialogs: self.folder, self.home, self.env, self.script, self.log,
    self.session and self.c. Subclasses set DISPLAY to their module's ProgramDisplay."""
    DISPLAY = None
    PREFIX = "folvex-home-"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix=self.PREFIX)
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.home = os.path.join(self.folder, "home")
        os.makedirs(self.home)
        self.env, self.script, self.log = scripted_dialogs(self.folder)
        self.start()

    def start(self):
        self.session = self.DISPLAY.start(env=self.env, home=self.home).__enter__()
        self.c = self.session.client

    def stop(self):
        """Quits as a user does, so that the settings are written."""
        if self.session.client:
            self.c.call("ui.quit", {})
            self.session.wait()
        self.session.__exit__(None, None, None)

    def tearDown(self):
        self.session.__exit__(None, None, None)

    def path(self, name):
        return os.path.join(self.folder, name)


class TrustingSessionCase(HomeSessionCase):
    """A HomeSessionCase whose files are made before the program starts, by the subclass's
    make_files(folder) in a folder of their own (self.made), and whose settings trust the
    certificate make_files leaves in self.ca_pem."""

    def setUp(self):
        self.made = tempfile.mkdtemp(prefix=self.PREFIX + "pki-")
        self.addCleanup(shutil.rmtree, self.made, ignore_errors=True)
        self.make_files(self.made)
        super().setUp()

    def start(self):
        trusting_settings(self.home, [self.ca_pem])
        super().start()


def mutool_page(path, page):
    """The page rendered by mutool at 36 dpi, as PNM bytes."""
    return subprocess.run(["mutool", "draw", "-q", "-r", "36", "-F", "pnm", "-o", "-", path,
                           str(page)], capture_output=True, check=True).stdout


def pdfinfo_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    return int(next(line.split()[1] for line in info.splitlines() if line.startswith("Pages:")))


def saved_and_checked(case):
    """Saves the active document as out.pdf through the scripted dialog (case.path, case.script,
    case.c); qpdf --check passes."""
    out = case.path("out.pdf")
    answer_next_dialog(case.script, [out])
    case.c.call("ui.command", {"id": "file.save_as"})
    wait_until(lambda: os.path.exists(out) and not any(
        d["dirty"] for d in case.c.call("ui.state")["documents"]), 60, "the save")
    check = subprocess.run(["qpdf", "--check", out], capture_output=True, text=True)
    case.assertEqual(check.returncode, 0, check.stdout + check.stderr)
    return out


def page_words(path):
    """Each page's text as pdftotext reads it, stripped, in page order."""
    return [subprocess.run(["pdftotext", "-f", str(page), "-l", str(page), path, "-"],
                           capture_output=True, text=True, check=True).stdout.strip()
            for page in range(1, pdfinfo_pages(path) + 1)]


def outline_marks(path):
    """The top-level bookmarks as qpdf reads them: (title, one-based page)."""
    outlines = json.loads(subprocess.run(
        ["qpdf", "--json=2", "--json-key=outlines", path], capture_output=True, text=True,
        check=True).stdout)["outlines"]
    return [(o["title"], o["destpageposfrom1"]) for o in outlines]


def click_centre(client, widget):
    """A pointer click on the middle of the widget's rectangle (real input, not a request)."""
    x0, y0, x1, y1 = widget["rect"]
    return client.call("ui.click", {"x": (x0 + x1) / 2, "y": (y0 + y1) / 2})


def stored_settings(home):
    """The program's settings document as its store under `home` holds it (after a quit)."""
    stores = glob.glob(os.path.join(home, ".local", "share", "Folvex", "**", "store.json"),
                       recursive=True)
    assert len(stores) == 1, stores
    with open(stores[0], encoding="utf-8") as f:
        return json.loads(json.load(f)["folvex"])


def trusting_settings(home, pems):
    """Before the program's first start under `home`: a settings store whose "trusted" holds the
    PEM texts (left alone when the program has written one)."""
    settings = os.path.join(home, ".local", "share", "Folvex")
    if not os.path.exists(os.path.join(settings, "store.json")):
        os.makedirs(settings, mode=0o700, exist_ok=True)
        with open(os.path.join(settings, "store.json"), "w") as f:
            json.dump({"folvex": json.dumps({"trusted": pems})}, f)


def pdftk_field_values(path):
    """pdftk's FieldName to FieldValue of a saved file (a field without a value: None)."""
    dump = subprocess.run(["pdftk", path, "dump_data_fields_utf8"], capture_output=True,
                          text=True, check=True).stdout
    out = {}
    for block in dump.split("---"):
        lines = dict(line.split(": ", 1) for line in block.strip().splitlines() if ": " in line)
        if "FieldName" in lines:
            out[lines["FieldName"]] = lines.get("FieldValue")
    return out


def saved_as(case, name):
    """Saves the active document as `name` in case.folder through the scripted dialog, once the
    tab shows that path and nothing unsaved; the path."""
    target = case.path(name)
    answer_next_dialog(case.script, [target])
    case.c.call("ui.command", {"id": "file.save_as"})
    wait_until(lambda: os.path.exists(target) and any(
        d["path"] == target and not d["dirty"] for d in case.c.call("ui.state")["documents"]),
        60, f"{name} saved")
    return target


def make_ca_and_signer(folder, ca_name, signer_subject, serial, stem, seconds=120):
    """With openssl in `folder`: a CA "ca.key"/"ca.pem" named `ca_name` and a signer
    "{stem}.key"/"{stem}.pem" with `signer_subject`, issued by the CA as an end entity for
    signatures."""
    p = lambda name: os.path.join(folder, name)  # noqa: E731

    def run(args):
        done = subprocess.run(args, capture_output=True, text=True, timeout=seconds)
        if done.returncode != 0:
            raise AssertionError(f"{args[0]} failed: {done.stdout}{done.stderr}")
    with open(p("leaf.cnf"), "w") as f:
        f.write("[v3]\nbasicConstraints=critical,CA:FALSE\nkeyUsage=critical,"
                "digitalSignature,nonRepudiation\n")
    run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", p("ca.key"),
         "-out", p("ca.pem"), "-subj", "/CN=" + ca_name, "-days", "30", "-addext",
         "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"])
    run(["openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", p(stem + ".key"),
         "-out", p(stem + ".csr"), "-subj", signer_subject])
    run(["openssl", "x509", "-req", "-in", p(stem + ".csr"), "-CA", p("ca.pem"), "-CAkey",
         p("ca.key"), "-set_serial", str(serial), "-days", "30", "-out", p(stem + ".pem"),
         "-extfile", p("leaf.cnf"), "-extensions", "v3"])
