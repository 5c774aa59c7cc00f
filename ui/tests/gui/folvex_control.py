"""A small client of the automation channel for tests (standard library only).

    with Session([folvex, "--control", ctl], control_file=ctl) as s:
        s.client.call("ui.state")

Session starts a private Xvfb, runs the program under it with a fresh HOME, waits for the
control file and connects an authenticated Client. Client.call returns the "result" or raises
RpcError with the code and message; Client.send_line sends raw bytes and returns the next
response object (or None at end of stream).
"""
import base64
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

    def widget(self, label, role=None):
        """The one widget with exactly this label (and role)."""
        found = [w for w in self.widgets(limit=100000)
                 if w.get("label") == label and (role is None or w["role"] == role)]
        assert len(found) == 1, (label, found)
        return found[0]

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


def until(what, seconds=60):
    """Polls what() every 0.1 s until it gives a true value, which it returns."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = what()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def wait_drawn(client, seconds=180):
    """Until the first frames (the fonts are built in the first) have drawn widgets; on a busy
    machine the first frame can outlast the channel's 30 s."""
    def drawn():
        try:
            return client.widgets(limit=5)
        except RpcError:
            return None
    until(drawn, seconds)
