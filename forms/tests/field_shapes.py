#!/usr/bin/python3
"""Writes forms whose field trees are shaped as damaged files in the wild shape them.

Usage: field_shapes.py OUTPUT_DIR

Every file has unsigned signature fields beside its other fields, so that a reader of signature
fields and a reader of all fields meet on the same tree:

- named_kid.pdf: a radio group whose first widget carries the group's own /T but no /Parent.
- named_kid_other.pdf: the same with a different /T on that widget.
- unlisted_terminal.pdf: /Fields lists the widgets; the fields that hold /FT, /T and /V are
  reached only through the widgets' /Parent.
- cyclic.pdf: a signature field among its own /Kids, a field below its own kid, a widget that is
  its own /Parent, and an unlisted signature widget that is its own /Parent.
- shared_widget.pdf: one text widget in the /Annots of pages 1 and 3, and one signature widget in
  those of pages 1 and 2.
- parent_without_kids.pdf: a radio group and a signature field that /Fields lists but whose
  widgets, on the page, name them by /Parent alone (neither has /Kids), and a radio group that
  only its widgets' /Parent reaches.
- same_named.pdf: a radio group of three buttons that are each their own field named "size"
  (on-states Opt1, Opt2, Opt3, no /Parent), all listed in /Fields, and two text fields each
  named "city"; beside them a text field named "size" in a group "order" (order.size).
"""

import os
import sys


def pdf(objects, pages, path):
    """Writes objects {number: body} with a catalog (1), a page tree (2) and `pages`: a list of
    (page number, [annotation numbers]); the catalog's /AcroForm is object 3 when given."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    body = dict(objects)
    kids = " ".join(f"{n} 0 R" for n, _ in pages)
    body[1] = "<< /Type /Catalog /Pages 2 0 R" + (" /AcroForm 3 0 R" if 3 in objects else "") + " >>"
    body[2] = f"<< /Type /Pages /Kids [{kids}] /Count {len(pages)} >>"
    for number, annots in pages:
        listed = " ".join(f"{a} 0 R" for a in annots)
        body[number] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] "
                        f"/Annots [{listed}] >>")
    offsets = {}
    for number in sorted(body):
        offsets[number] = len(out)
        out += f"{number} 0 obj\n{body[number]}\nendobj\n".encode("latin-1")
    size = max(body) + 1
    xref = len(out)
    out += f"xref\n0 {size}\n0000000000 65535 f \n".encode()
    for number in range(1, size):
        if number in offsets:
            out += f"{offsets[number]:010d} 00000 n \n".encode()
        else:
            out += b"0000000000 65535 f \n"
    out += f"trailer\n<< /Size {size} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    with open(path, "wb") as f:
        f.write(out)


def widget(rect, extra=""):
    return f"<< /Type /Annot /Subtype /Widget /Rect [{rect}] /F 4 {extra}>>"


def on_off(state):
    """An appearance dictionary with the on state `state` (40, a dark square in the middle of a
    20-point button) and Off (41, empty)."""
    return f"/AP << /N << /{state} 40 0 R /Off 41 0 R >> >>"


def form(content):
    return (f"<< /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Length {len(content)} >>\n"
            f"stream\n{content}\nendstream")


STREAMS = {40: form("0 g 5 5 10 10 re f"), 41: form("")}


def named_kid(path, kid_name):
    objects = dict(STREAMS)
    objects[3] = "<< /Fields [10 0 R 20 0 R] >>"
    objects[10] = "<< /FT /Btn /Ff 49152 /T (Group1) /V /A /Kids [11 0 R 12 0 R] >>"
    objects[11] = widget("20 20 40 40", f"/T ({kid_name}) /AS /A {on_off('A')} /P 100 0 R ")
    objects[12] = widget("60 20 80 40", f"/Parent 10 0 R /AS /Off {on_off('B')} /P 100 0 R ")
    objects[20] = widget("20 200 200 240", "/FT /Sig /T (Approval) /P 100 0 R ")
    pdf(objects, [(100, [11, 12, 20])], path)


def unlisted_terminal(path):
    objects = {}
    objects[3] = "<< /Fields [11 0 R 12 0 R 21 0 R] >>"
    objects[10] = "<< /FT /Tx /T (Name) /V (Ada) /Kids [11 0 R 12 0 R] >>"
    objects[11] = widget("20 20 140 40", "/Parent 10 0 R /P 100 0 R ")
    objects[12] = widget("20 60 140 80", "/Parent 10 0 R /P 100 0 R ")
    objects[20] = "<< /FT /Sig /T (Witness) /Kids [21 0 R] >>"
    objects[21] = widget("20 200 200 240", "/Parent 20 0 R /P 100 0 R ")
    pdf(objects, [(100, [11, 12, 21])], path)


def cyclic(path):
    objects = {}
    objects[3] = "<< /Fields [10 0 R 20 0 R 30 0 R] >>"
    # A signature field listed among its own kids, after a widget reached before the cycle.
    objects[10] = "<< /FT /Sig /T (Sig1) /Kids [11 0 R 10 0 R] >>"
    objects[11] = widget("20 200 200 240", "/Parent 10 0 R /P 100 0 R ")
    # A text field whose kid names the field again as a kid: the walk comes back to it.
    objects[20] = "<< /FT /Tx /T (Outer) /Kids [21 0 R] >>"
    objects[21] = "<< /T (Inner) /Parent 20 0 R /Kids [20 0 R 22 0 R] >>"
    objects[22] = widget("20 20 140 40", "/Parent 21 0 R /P 100 0 R ")
    # A merged field and widget that is its own parent.
    objects[30] = widget("20 60 140 80", "/FT /Tx /T (Loop) /V (round) /Parent 30 0 R /P 100 0 R ")
    # Unlisted: a signature widget that is its own parent, found through the page only.
    objects[40] = widget("20 100 200 140", "/FT /Sig /T (Sig2) /Parent 40 0 R /P 100 0 R ")
    pdf(objects, [(100, [11, 22, 30, 40])], path)


def shared_widget(path):
    objects = {}
    objects[3] = "<< /Fields [10 0 R 20 0 R] >>"
    objects[10] = "<< /FT /Tx /T (Shared) /V (twice) /Kids [11 0 R] >>"
    objects[11] = widget("20 20 140 40", "/Parent 10 0 R /P 100 0 R ")
    objects[20] = widget("20 200 200 240", "/FT /Sig /T (Countersign) /P 100 0 R ")
    pdf(objects, [(100, [11, 20]), (101, [20]), (102, [11])], path)


def parent_without_kids(path):
    objects = dict(STREAMS)
    objects[3] = "<< /Fields [21 0 R 30 0 R] >>"
    objects[21] = "<< /FT /Btn /Ff 49152 /T (veg) /V /Off /Opt [(Carrot) (Leek)] >>"
    objects[22] = widget("20 20 40 40", f"/Parent 21 0 R /AS /Off {on_off('0')} /P 100 0 R ")
    objects[23] = widget("60 20 80 40", f"/Parent 21 0 R /AS /Off {on_off('1')} /P 100 0 R ")
    objects[30] = "<< /FT /Sig /T (Witness) >>"
    objects[31] = widget("20 200 200 240", "/Parent 30 0 R /P 100 0 R ")
    objects[50] = "<< /FT /Btn /Ff 49152 /T (fruit) /V /Off >>"
    objects[51] = widget("20 100 40 120", f"/Parent 50 0 R /AS /Off {on_off('Pear')} /P 100 0 R ")
    objects[52] = widget("60 100 80 120", f"/Parent 50 0 R /AS /Off {on_off('Plum')} /P 100 0 R ")
    pdf(objects, [(100, [22, 23, 31, 51, 52])], path)


def same_named(path):
    objects = dict(STREAMS)
    objects[3] = "<< /Fields [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 20 0 R] >>"
    for number, state, x in ((10, "Opt1", 20), (11, "Opt2", 60), (12, "Opt3", 100)):
        objects[number] = widget(f"{x} 20 {x + 20} 40",
                                 f"/FT /Btn /Ff 49152 /T (size) /V /Opt1 "
                                 f"/AS /{'Opt1' if state == 'Opt1' else 'Off'} {on_off(state)} "
                                 f"/P 100 0 R ")
    objects[13] = widget("20 60 140 80", "/FT /Tx /T (city) /V (Lyon) /P 100 0 R ")
    objects[14] = widget("20 100 140 120", "/FT /Tx /T (city) /V (Lyon) /P 100 0 R ")
    objects[15] = "<< /T (order) /Kids [16 0 R] >>"
    objects[16] = widget("160 60 280 80", "/FT /Tx /T (size) /Parent 15 0 R /P 100 0 R ")
    objects[20] = widget("20 200 200 240", "/FT /Sig /T (Approval) /P 100 0 R ")
    pdf(objects, [(100, [10, 11, 12, 13, 14, 16, 20])], path)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    named_kid(os.path.join(out, "named_kid.pdf"), "Group1")
    named_kid(os.path.join(out, "named_kid_other.pdf"), "Choice")
    unlisted_terminal(os.path.join(out, "unlisted_terminal.pdf"))
    cyclic(os.path.join(out, "cyclic.pdf"))
    shared_widget(os.path.join(out, "shared_widget.pdf"))
    parent_without_kids(os.path.join(out, "parent_without_kids.pdf"))
    same_named(os.path.join(out, "same_named.pdf"))


if __name__ == "__main__":
    main()
