"""A small client of the automation channel for tests (standard library only).

    with Session([folvex, "--control", ctl], control_file=ctl) as s:
        s.client.call("ui.state")

Session starts a private Xvfb, runs the program under it with a fresh HOME, waits for the
control file and connects an authenticated Client. Client.call returns the "result" or raises
RpcError with the code and message; Client.send_line sends raw bytes and returns the next
response object (or None at end of stream).
"""
import base64
import glob
import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import zlib


class RpcError(Exception):
    def __init__(self, code, message, response):
        super().__init__(f"{code}: {message}")
        self.code = code
        self.message = message
        self.response = response


class Client:
    def __init__(self, port, token=None, timeout=60):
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
        """Clicks the one widget with this label (and role) by its id, then lets it settle."""
        self.call("ui.click", {"id": self.widget(label, role)["id"]})
        settle()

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


class Xvfb:
    def __init__(self):
        if not shutil.which("Xvfb"):
            raise RuntimeError("Xvfb is missing: run scripts/install-deps")
        read, write = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
             "-noreset"], pass_fds=(write,), stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        with os.fdopen(read, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.display = ":" + number.decode().strip()

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def test_env(home, display):
    env = {"HOME": home, "PATH": "/usr/bin:/bin", "DISPLAY": display,
           "LIBGL_ALWAYS_SOFTWARE": "1", "LP_NUM_THREADS": "0",
           "MESA_SHADER_CACHE_DISABLE": "true", "ASAN_OPTIONS": "detect_leaks=0",
           "XDG_CONFIG_HOME": os.path.join(home, ".config"),
           "XDG_DATA_HOME": os.path.join(home, ".local", "share")}
    for key in ("UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if key in os.environ:
            env[key] = os.environ[key]
    return env


def wait_for_file(path, proc, seconds=120):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if os.path.exists(path):
            return
        if proc.poll() is not None:
            raise RuntimeError(f"the program ended with {proc.returncode}: "
                               f"{proc.stderr.read().decode(errors='replace')}")
        time.sleep(0.05)
    raise RuntimeError(f"no control file at {path}")


def settle():
    """Time for the frames after an input to draw its effect."""
    time.sleep(0.3)


def wait_until(what, seconds=60, waiting_for=None):
    """Polls `what` every 0.1 s until it returns something true, and returns that."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = what()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {waiting_for or what}")


def wait_drawn(client, seconds=180):
    """Until the first frames (the fonts are built in the first) have drawn widgets; on a busy
    machine the first frame can outlast the channel's 30 s."""
    def drawn():
        try:
            return client.widgets(limit=5)
        except RpcError:
            return None
    wait_until(drawn, seconds, "the first frames")


def wait_for_widget(client, label, role=None, seconds=30):
    """The first widget with exactly this label (and role), once one is drawn."""
    return wait_until(lambda: client.find(label, role), seconds, f"a widget {label!r}")[0]


def wait_for_widgets(client, label="Check", seconds=60):
    """Until the first frames (fonts are built on the first) show a widget with this text."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        try:
            if client.widgets(query=label):
                return
        except RpcError:
            pass
        time.sleep(0.1)
    raise AssertionError(f"no widget {label!r} was drawn")


class ProgramDisplay:
    """The one private Xvfb of a test module that runs the real program (FOLVEX_PROGRAM), with
    the corpus at FOLVEX_CORPUS:

        DISPLAY = ProgramDisplay(tools=("qpdf",), corpus=("qpdf/minimal-1.pdf",))
        setUpModule, tearDownModule = DISPLAY.set_up, DISPLAY.tear_down

    set_up fails clearly when the program, a named outside tool or corpus file is missing."""

    def __init__(self, tools=(), corpus=()):
        self.tools = tools
        self.corpus_files = corpus
        self.xvfb = None

    @staticmethod
    def program():
        return os.environ.get("FOLVEX_PROGRAM", "")

    @staticmethod
    def corpus(*parts):
        return os.path.join(os.environ.get("FOLVEX_CORPUS", ""), *parts)

    def set_up(self):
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
        """A session of the program (under `wrapper`, such as strace) on this display."""
        return Session([*wrapper, os.path.abspath(self.program()), "--control", "{control}"],
                       xvfb=self.xvfb, env=env, home=home)

    def class_session(self, case):
        """One session for every test of the class `case` (call from setUpClass): `case.session`
        and its client `case.c`, ended after the class."""
        case.session = self.start().__enter__()
        case.addClassCleanup(case.session.__exit__, None, None, None)
        case.c = case.session.client
        return case.session


class Session:
    """The program under a private Xvfb, with an authenticated client."""

    def __init__(self, argv, control_file=None, xvfb=None, env=None, home=None):
        """env adds variables; a given home is kept at the end (for a second run)."""
        self.own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="folvex-control-")
        self.control_file = control_file or os.path.join(self.home, "ctl.json")
        self.argv = [a.replace("{control}", self.control_file) for a in argv]
        self.argv[0] = os.path.abspath(self.argv[0])
        self.env = env or {}
        self.own_xvfb = xvfb is None
        self.xvfb = xvfb or Xvfb()
        self.proc = None
        self.client = None

    def __enter__(self):
        try:
            if os.path.exists(self.control_file):
                os.unlink(self.control_file)  # left by an earlier run in the same home
            self.proc = subprocess.Popen(self.argv,
                                         env={**test_env(self.home, self.xvfb.display), **self.env},
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         cwd=self.home)
            wait_for_file(self.control_file, self.proc)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        with open(self.control_file, "rb") as f:
            self.control_text = f.read()
        self.control = json.loads(self.control_text)
        self.client = self.connect()
        return self

    def connect(self, authenticate=True):
        return Client(self.control["port"], self.control["token"] if authenticate else None)

    def __exit__(self, *exc):
        if self.client:
            self.client.close()
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(20)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.proc and self.proc.stderr:
            self.proc.stderr.close()
        if self.own_xvfb:
            self.xvfb.stop()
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


def scripted_dialogs(folder):
    """Environment for the scripted file dialogs: each dialog takes the next line of the script
    (tab-separated paths, or "cancel") and is logged as one JSON line. Returns (env, script,
    log)."""
    script = os.path.join(folder, "dialogs.txt")
    log = os.path.join(folder, "dialogs.log")
    open(script, "w").close()
    return ({"FOLVEX_FILE_DIALOG": "script:" + script, "FOLVEX_FILE_DIALOG_LOG": log},
            script, log)


def answer_next_dialog(script, paths):
    """Appends the answer of the next dialog to the script."""
    with open(script, "a") as f:
        f.write("\t".join(paths) + "\n")


def mutool_page(path, page):
    """The page rendered by mutool at 36 dpi, as PNM bytes."""
    return subprocess.run(["mutool", "draw", "-q", "-r", "36", "-F", "pnm", "-o", "-", path,
                           str(page)], capture_output=True, check=True).stdout


def pdfinfo_pages(path):
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, check=True).stdout
    return int(next(line.split()[1] for line in info.splitlines() if line.startswith("Pages:")))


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
