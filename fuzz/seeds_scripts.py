"""What the two script targets' seeds share: the scripts written in the project's own script tests
(their C++ string literals that read as code) and the JavaScript that the corpus files carry."""
import os
import re
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.join(HERE, "..", "js", "tests")

_SIMPLE = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "0": "\0", "a": "\a",
           "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def _unescape(body):
    out, i = [], 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif e in "uU":
            n = 4 if e == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + n], 16)))
            i += 2 + n
        elif e in "01234567" and re.match(r"[0-7]{1,3}", body[i + 1:]):
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(_SIMPLE.get(e, e))
            i += 2
    return "".join(out)


_LITERAL = re.compile(r'R"([^(\s]*)\((.*?)\)\1"|"((?:\\.|[^"\\\n])*)"', re.S)


def literals(path):
    """The file's string literals, adjacent ones joined as the compiler joins them. Bytes written
    as escapes (\\xc3\\xa9) stand for themselves."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    out, joined, last_end = [], None, -1
    for m in _LITERAL.finditer(text):
        if text[m.start() - 1:m.start()] == "'":
            continue  # a character literal's quote
        value = m.group(2) if m.group(2) is not None else _unescape(m.group(3))
        if joined is not None and text[last_end:m.start()].strip() == "":
            joined += value
        else:
            if joined is not None:
                out.append(joined)
            joined = value
        last_end = m.end()
    if joined is not None:
        out.append(joined)
    return out


def as_bytes(text):
    """A literal's bytes: characters below 256 that came from byte escapes are kept as bytes."""
    try:
        raw = text.encode("latin-1")
        raw.decode("utf-8")
        return raw
    except (UnicodeEncodeError, UnicodeDecodeError):
        return text.encode("utf-8", "surrogatepass")


def test_scripts(files, looks_like_code, limit):
    """Distinct literals of the named test files that read as code, in file order."""
    seen, out = set(), []
    for name in files:
        for text in literals(os.path.join(TESTS, name)):
            if text in seen or not looks_like_code(text):
                continue
            seen.add(text)
            out.append(text)
    return out[:limit]


def _pdf_string(data, start):
    """The literal string that starts at data[start] == '(' decoded, or None."""
    out, depth, i = bytearray(), 0, start
    while i < len(data):
        c = data[i]
        if c == 0x5C and i + 1 < len(data):
            e = data[i + 1]
            table = {ord("n"): 10, ord("r"): 13, ord("t"): 9, ord("b"): 8, ord("f"): 12}
            if e in table:
                out.append(table[e])
                i += 2
            elif 0x30 <= e <= 0x37:
                m = re.match(rb"[0-7]{1,3}", data[i + 1:i + 4])
                out.append(int(m.group(0), 8) & 0xFF)
                i += 1 + len(m.group(0))
            elif e in (10, 13):
                i += 2
            else:
                out.append(e)
                i += 2
            continue
        if c == 0x28:
            depth += 1
            if depth > 1:
                out.append(c)
        elif c == 0x29:
            depth -= 1
            if depth == 0:
                return bytes(out)
            out.append(c)
        else:
            out.append(c)
        i += 1
    return None


def corpus_scripts(corpus, max_file=4 << 20):
    """JavaScript of /JS strings in the corpus files, also inside their flate streams."""
    out = []
    for root, _, files in sorted(os.walk(corpus)):
        for name in sorted(files):
            path = os.path.join(root, name)
            if not name.lower().endswith(".pdf") or os.path.getsize(path) > max_file:
                continue
            with open(path, "rb") as f:
                data = f.read()
            texts = [data]
            for m in re.finditer(rb"stream\r?\n", data):
                try:
                    texts.append(zlib.decompressobj().decompress(data[m.end():m.end() + (1 << 20)]))
                except zlib.error:
                    pass
            for text in texts:
                for m in re.finditer(rb"/JS\s*\(", text):
                    script = _pdf_string(text, m.end() - 1)
                    if script and script not in out:
                        out.append(script)
    return out
