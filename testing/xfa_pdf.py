#!/usr/bin/python3
"""Writes a small PDF that carries an XFA form, for the tests of the XFA engine and the window.

Usage: xfa_pdf.py SPEC.json OUT.pdf

SPEC is a JSON object:
  "xfa": "stream" (the first packet is /XFA itself) or "array" (name and stream pairs; a packet
         whose "name" is null is written as a bare stream), default "array"
  "packets": [{"name": "template", "text": "...", "encoding": "utf-8" | "utf-8-sig" |
               "utf-16-le" | "utf-16-le-bom" | "utf-16-be" | "utf-16-be-bom",
               "repeat": N (the text N times), "odd": true (one extra byte at the end),
               "hex": "3c00..." (the bytes themselves, instead of text),
               "flate": true (compressed), "damaged": true (a FlateDecode stream of bad data),
               "filter": "Name" (a /Filter entry over the bytes as they are)}]
  "trailing_name": "x"      a name string in the array's last place
  "needs_rendering": {"catalog": true|false, "form": true|false}   either may be left out
  "fields": true            the form dictionary's /Fields holds one text field (else empty)
  "field_objects": ["<< ... >>", ...]   objects written as they are, "{page}" standing for the
                            page's number and "{N}" for the number of the N-th of these objects;
                            those not named in another's /Kids (by "{N} 0 R") go into /Fields,
                            and those holding "/Subtype /Widget" into the page's /Annots;
                            objects with none of /T, /FT and /Kids are no fields
  "form_extra": "/Key value"  more entries of the form dictionary
  "acroform": false         no interactive form dictionary at all (and so no XFA)
  "pages": "direct" | "missing"   the catalog's /Pages as a direct dictionary, or left out
  "tree_extra": "/Key value"  more entries of the page tree's root
  "page_text": false        the page's content draws no text (and names no font)
Prints a JSON object {"packets": [object numbers in order], "fields": [numbers of the
field_objects]} on standard output.
Standard library only, as the system Python 3 runs it.
"""
import json
import sys
import zlib


def packet_bytes(p):
    if "hex" in p:
        data = bytes.fromhex(p["hex"])
    else:
        text = p.get("text", "") * p.get("repeat", 1)
        enc = p.get("encoding", "utf-8")
        if enc == "utf-8":
            data = text.encode("utf-8")
        elif enc == "utf-8-sig":
            data = b"\xef\xbb\xbf" + text.encode("utf-8")
        elif enc == "utf-16-le":
            data = text.encode("utf-16-le")
        elif enc == "utf-16-le-bom":
            data = b"\xff\xfe" + text.encode("utf-16-le")
        elif enc == "utf-16-be":
            data = text.encode("utf-16-be")
        elif enc == "utf-16-be-bom":
            data = b"\xfe\xff" + text.encode("utf-16-be")
        else:
            raise SystemExit("unknown encoding " + enc)
    if p.get("odd"):
        data += b"\x00"
    return data


def pdf_string(text):
    return "(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)") + ")"


def main():
    spec = json.load(open(sys.argv[1], encoding="utf-8"))
    objects = {}  # number -> bytes between "obj" and "endobj"
    numbers = iter(range(1, 1 << 20))

    def add(body):
        n = next(numbers)
        objects[n] = body
        return n

    catalog = add(b"")
    pages = add(b"")
    page = add(b"")
    font = add(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    content_data = b"BT /F1 12 Tf 72 720 Td (Please wait while the form is prepared.) Tj ET"
    if not spec.get("page_text", True):
        content_data = b"0.5 g 72 690 300 50 re S"
    content = add(b"<< /Length %d >>\nstream\n" % len(content_data) + content_data +
                  b"\nendstream")
    field = None
    if spec.get("fields"):
        field = add(b"")

    packet_numbers = []
    entries = []
    for p in spec.get("packets", []):
        data = packet_bytes(p)
        extra = b""
        if p.get("damaged"):
            data = b"this is not flate data at all"
            extra = b" /Filter /FlateDecode"
        elif "filter" in p:
            extra = b" /Filter /" + p["filter"].encode()
        elif p.get("flate"):
            data = zlib.compress(data, 9)
            extra = b" /Filter /FlateDecode"
        n = add(b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream")
        packet_numbers.append(n)
        entries.append((p.get("name"), n))

    if spec.get("xfa", "array") == "stream":
        xfa = "%d 0 R" % entries[0][1]
    else:
        parts = []
        for name, n in entries:
            if name is not None:
                parts.append(pdf_string(name))
            parts.append("%d 0 R" % n)
        if "trailing_name" in spec:
            parts.append(pdf_string(spec["trailing_name"]))
        xfa = "[" + " ".join(parts) + "]"

    rendering = spec.get("needs_rendering", {})
    def flag(where):
        if where not in rendering:
            return ""
        return " /NeedsRendering " + ("true" if rendering[where] else "false")

    bodies = spec.get("field_objects", [])
    numbers_of = [next(numbers) for _ in bodies]
    def fill(body):
        body = body.replace("{page}", str(page))
        for k in range(len(numbers_of) - 1, -1, -1):
            body = body.replace("{%d}" % k, str(numbers_of[k]))
        return body
    kids = set()
    annots = []
    for k, body in enumerate(bodies):
        objects[numbers_of[k]] = fill(body).encode("latin-1")
        if "/Subtype /Widget" in body:
            annots.append("%d 0 R" % numbers_of[k])
        at = body.find("/Kids [")
        listed = body[at:body.find("]", at)] if at >= 0 else ""
        for j in range(len(bodies)):
            if j != k and ("{%d} 0 R" % j) in listed:
                kids.add(j)
    # Objects with neither /T, /FT nor /Kids (a signature's value, an appearance) are no fields.
    def is_field(body):
        return any(key in body for key in ("/T ", "/T(", "/FT", "/Kids"))
    top = ["%d 0 R" % numbers_of[k] for k in range(len(bodies))
           if k not in kids and is_field(bodies[k])]
    if field:
        top.insert(0, "%d 0 R" % field)
    fields = "[" + " ".join(top) + "]"
    form = "<< /Fields %s /XFA %s%s%s >>" % (fields, xfa, flag("form"),
                                             (" " + spec["form_extra"]) if "form_extra" in spec
                                             else "")
    tree = "<< /Type /Pages /Kids [%d 0 R] /Count 1%s >>" % (
        page, (" " + spec["tree_extra"]) if "tree_extra" in spec else "")
    pages_entry = {"direct": " /Pages " + tree, "missing": ""}.get(spec.get("pages"),
                                                                  " /Pages %d 0 R" % pages)
    acroform = " /AcroForm " + form if spec.get("acroform", True) else ""
    objects[catalog] = ("<< /Type /Catalog%s%s%s >>" %
                        (pages_entry, acroform, flag("catalog"))).encode()
    objects[pages] = tree.encode()
    resources = b"<< /Font << /F1 %d 0 R >> >>" % font if spec.get("page_text", True) else b"<< >>"
    objects[page] = (b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] /Contents %d 0 R "
                     b"/Resources %s%s >>" %
                     (pages, content, resources,
                      (" /Annots [" + " ".join(annots) + "]").encode() if annots else b""))
    if field:
        objects[field] = (b"<< /FT /Tx /T (f) /Subtype /Widget /Rect [72 600 272 620] /P %d 0 R >>"
                          % page)

    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for n in sorted(objects):
        offsets[n] = len(out)
        out += b"%d 0 obj\n" % n + objects[n] + b"\nendobj\n"
    xref = len(out)
    size = max(objects) + 1
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for n in range(1, size):
        out += b"%010d 00000 n \n" % offsets[n]
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, catalog, xref)
    with open(sys.argv[2], "wb") as f:
        f.write(out)
    print(json.dumps({"packets": packet_numbers, "fields": numbers_of}))


if __name__ == "__main__":
    main()
