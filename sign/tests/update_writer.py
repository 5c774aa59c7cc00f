#!/usr/bin/python3
"""Appends one incremental update to a PDF by hand, as other signing and long-term-validation
tools write theirs, so that the signature tests judge updates the project's writer did not make.

    update_writer.py IN OUT SPEC.json

SPEC is an object with any of:
  "objects":  [[num, text], ...]    objects written anew; a text of the form
                                    {"dict": "<< ... >>", "data": "..."} is a stream whose
                                    /Length is filled in
  "copy":     [num, ...]            the object's last definition written again unchanged
  "patch":    [[num, [[old, new], ...]], ...]
                                    the last definition written again with each old text
                                    replaced once by the new
  "prev":     offset                /Prev of the new trailer (default: the last startxref)
  "trailer":  text                  more trailer entries
  "signature": {"object": num, "kind": "cms" | "timestamp", ...}
                                    num holds the placeholders "/ByteRange [0 0000000000
                                    0000000000 0000000000]" and "/Contents <0...0>"
                                    placeholders; after writing, the range is filled and the
                                    gap receives `openssl cms -sign` (keys "cert", "key",
                                    "chain"; "unsorted_attributes": the signed attributes
                                    reversed and signed again) or `openssl ts -reply
                                    -token_out` (keys "config", "cert", "key") over the two
                                    signed ranges
  "tail":     text                  bytes after the final %%EOF that are no update
  "empty_econtent": true            instead of an update: the last signature's CMS gets an
                                    encapsulated content of zero bytes
"""
import json
import os
import re
import subprocess
import sys
import tempfile

RANGE_PLACEHOLDER = b"/ByteRange [0 0000000000 0000000000 0000000000]"


def last_definition(data, num):
    found = list(re.finditer(rb"(?<![0-9])%d\s+(\d+)\s+obj\b" % num, data))
    if not found:
        sys.exit("object %d is not in the file" % num)
    start = found[-1].end()
    end = data.index(b"endobj", start)
    return int(found[-1].group(1)), data[start:end].strip()


def last_trailer(data):
    at = data.rindex(b"trailer")
    text = data[at:data.index(b"startxref", at)]
    entries = {}
    for key in (b"Root", b"Info"):
        m = re.search(rb"/" + key + rb"\s+(\d+\s+\d+\s+R)", text)
        if m:
            entries[key] = m.group(1)
    m = re.search(rb"/ID\s*(\[[^\]]*\])", text)
    if m:
        entries[b"ID"] = m.group(1)
    m = re.search(rb"/Size\s+(\d+)", text)
    entries[b"Size"] = int(m.group(1)) if m else 0
    return entries


def startxref(data):
    m = list(re.finditer(rb"startxref\s+(\d+)", data))
    return int(m[-1].group(1))


def body_of(text):
    if isinstance(text, dict):
        stream = text["data"].encode("latin-1")
        head = text["dict"].encode("latin-1")
        assert head.endswith(b">>")
        head = head[:-2] + b" /Length %d >>" % len(stream)
        return head + b"\nstream\n" + stream + b"\nendstream"
    return text.encode("latin-1")


def append_update(data, spec):
    objects = {}
    for num, text in spec.get("objects", []):
        objects[num] = (0, body_of(text))
    for num in spec.get("copy", []):
        objects[num] = last_definition(data, num)
    for num, changes in spec.get("patch", []):
        gen, body = last_definition(data, num)
        for old, new in changes:
            old, new = old.encode("latin-1"), new.encode("latin-1")
            if old not in body:
                sys.exit("%r is not in object %d" % (old, num))
            body = body.replace(old, new, 1)
        objects[num] = (gen, body)
    trailer = last_trailer(data)
    prev = spec.get("prev", startxref(data))
    out = bytearray(data)
    if not out.endswith(b"\n"):
        out += b"\n"
    offsets = {}
    for num in sorted(objects):
        gen, body = objects[num]
        offsets[num] = (len(out), gen)
        out += b"%d %d obj\n" % (num, gen) + body + b"\nendobj\n"
    xref_at = len(out)
    out += b"xref\n"
    for num in sorted(offsets):
        offset, gen = offsets[num]
        out += b"%d 1\n%010d %05d n \n" % (num, offset, gen)
    size = max([trailer[b"Size"]] + [n + 1 for n in objects])
    out += b"trailer\n<< /Size %d /Root %s" % (size, trailer[b"Root"])
    if b"Info" in trailer:
        out += b" /Info " + trailer[b"Info"]
    if b"ID" in trailer:
        out += b" /ID " + trailer[b"ID"]
    if prev is not None:
        out += b" /Prev %d" % prev
    out += b" " + spec.get("trailer", "").encode("latin-1") + b" >>\n"
    out += b"startxref\n%d\n%%%%EOF\n" % xref_at
    return out


def run(args):
    done = subprocess.run(args, capture_output=True)
    if done.returncode != 0:
        sys.exit("%s: %s" % (args[0], done.stderr.decode(errors="replace")))


def made_contents(ranges, sign, work):
    source = os.path.join(work, "ranges.bin")
    with open(source, "wb") as f:
        f.write(ranges)
    out = os.path.join(work, "contents.der")
    if sign["kind"] == "cms":
        args = ["openssl", "cms", "-sign", "-binary", "-in", source, "-signer", sign["cert"],
                "-inkey", sign["key"], "-outform", "DER", "-out", out, "-md", "sha256",
                "-nosmimecap"]
        if sign.get("chain"):
            args += ["-certfile", sign["chain"]]
        run(args)
    else:
        query = os.path.join(work, "query.tsq")
        run(["openssl", "ts", "-query", "-data", source, "-sha256", "-cert", "-out", query])
        run(["openssl", "ts", "-reply", "-config", sign["config"], "-section", "tsa",
             "-queryfile", query, "-inkey", sign["key"], "-signer", sign["cert"], "-token_out",
             "-out", out])
    with open(out, "rb") as f:
        der_bytes = f.read()
    if sign.get("unsorted_attributes"):
        der_bytes = with_unsorted_attributes(der_bytes, sign["key"], work)
    return der_bytes


def with_unsorted_attributes(cms, key, work):
    """The signer's signed attributes in reverse order, no longer sorted as DER asks, and the
    signature made again over them in that order."""
    _, info, _ = der_read(cms, 0)
    oid, wrapped = der_children(info)
    signed = der_children(der_children(wrapped[1])[0][1])
    signers = der_children(signed[-1][1])
    parts = der_children(signers[0][1])
    at = next(i for i, (tag, _) in enumerate(parts) if tag == 0xA0)
    attrs = der_children(parts[at][1])
    attrs.reverse()
    body = b"".join(der(t, c) for t, c in attrs)
    parts[at] = (0xA0, body)
    source = os.path.join(work, "attrs.der")
    with open(source, "wb") as f:
        f.write(der(0x31, body))
    value = os.path.join(work, "attrs.sig")
    run(["openssl", "dgst", "-sha256", "-sign", key, "-out", value, source])
    with open(value, "rb") as f:
        parts[at + 2] = (0x04, f.read())
    signers[0] = (0x30, b"".join(der(t, c) for t, c in parts))
    signed[-1] = (0x31, b"".join(der(t, c) for t, c in signers))
    body = der(0x30, b"".join(der(t, c) for t, c in signed))
    return der(0x30, der(oid[0], oid[1]) + der(0xA0, body))


def fill_signature(out, sign):
    obj_at = list(re.finditer(rb"(?<![0-9])%d\s+\d+\s+obj\b" % sign["object"], out))[-1].start()
    range_at = out.index(RANGE_PLACEHOLDER, obj_at)
    lt = out.index(b"/Contents <", obj_at) + len(b"/Contents ")
    gt = out.index(b">", lt)
    a, b = lt, gt + 1
    text = b"/ByteRange [0 %d %d %d]" % (a, b, len(out) - b)
    out[range_at:range_at + len(RANGE_PLACEHOLDER)] = text.ljust(len(RANGE_PLACEHOLDER))
    with tempfile.TemporaryDirectory() as work:
        der = made_contents(bytes(out[:a] + out[b:]), sign, work)
    digits = der.hex().upper().encode()
    if len(digits) > gt - lt - 1:
        sys.exit("the contents do not fit the placeholder")
    out[lt + 1:lt + 1 + len(digits)] = digits


def der_length(n):
    if n < 0x80:
        return bytes([n])
    body = n.to_bytes((n.bit_length() + 7) // 8, "big")
    return bytes([0x80 | len(body)]) + body


def der_read(data, at):
    tag = data[at]
    n = data[at + 1]
    at += 2
    if n & 0x80:
        count = n & 0x7F
        n = int.from_bytes(data[at:at + count], "big")
        at += count
    return tag, data[at:at + n], at + n


def der_children(body):
    out, at = [], 0
    while at < len(body):
        tag, content, end = der_read(body, at)
        out.append((tag, content))
        at = end
    return out


def der(tag, content):
    return bytes([tag]) + der_length(len(content)) + content


def with_empty_econtent(cms):
    _, info, _ = der_read(cms, 0)
    oid, wrapped = der_children(info)
    signed = der_children(der_children(wrapped[1])[0][1])
    encap = der_children(signed[2][1])
    encap = encap[:1] + [(0xA0, der(0x04, b""))]
    signed[2] = (0x30, b"".join(der(t, c) for t, c in encap))
    body = der(0x30, b"".join(der(t, c) for t, c in signed))
    return der(0x30, der(oid[0], oid[1]) + der(0xA0, body))


def empty_econtent(data):
    out = bytearray(data)
    key = out.rindex(b"/ByteRange [")
    m = re.match(rb"/ByteRange \[\s*0\s+(\d+)\s+(\d+)", out[key:])
    lt, gt = int(m.group(1)), int(m.group(2)) - 1
    cms = bytes.fromhex(out[lt + 1:gt].decode())
    _, _, end = der_read(cms, 0)
    digits = with_empty_econtent(cms[:end]).hex().upper().encode()
    digits = digits.ljust(gt - lt - 1, b"0")
    assert len(digits) == gt - lt - 1
    out[lt + 1:gt] = digits
    return out


def main():
    source, target, spec_path = sys.argv[1:4]
    with open(source, "rb") as f:
        data = f.read()
    with open(spec_path) as f:
        spec = json.load(f)
    if spec.get("empty_econtent"):
        out = empty_econtent(data)
    else:
        out = append_update(data, spec)
        if "signature" in spec:
            fill_signature(out, spec["signature"])
        out += spec.get("tail", "").encode("latin-1")
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
