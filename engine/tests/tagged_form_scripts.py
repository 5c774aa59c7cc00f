#!/usr/bin/python3
"""Writes a one-page tagged form that carries scripts:
  tagged_form_scripts.py out.pdf
The structure tree names every annotation through object references, as tagged forms do: the
widget of "total" (a field of its own, whose calculation script sits on the field, listed in
the calculation order) and the merged field "price" each under a Form element, and the link
(a web address) under a Link element beside the link's words. The parent tree maps each
annotation's /StructParent to its element, the ID tree names the elements. The document opens
with a script and holds one in its name tree."""
import sys


def stream(dictionary, data):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def js(code):
    return b"<< /S /JavaScript /JS (" + code + b") >>"


def appearance(text):
    return stream(b"/Type /XObject /Subtype /Form /BBox [0 0 150 20] /Resources << /Font << /Helv 9 0 R >> >>",
                  b"/Tx BMC BT /Helv 12 Tf 2 5 Td (" + text + b") Tj ET EMC")


page_text = b"""/P << /MCID 0 >> BDC BT /Helv 14 Tf 72 720 Td (Order form) Tj ET EMC
/Link << /MCID 1 >> BDC BT /Helv 12 Tf 72 690 Td (Read the price list) Tj ET EMC
"""

objects = {
    1: b"<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> /Lang (en-GB)"
       b" /ViewerPreferences << /DisplayDocTitle true >> /OpenAction 31 0 R /Names << /JavaScript 30 0 R >>"
       b" /AcroForm << /Fields [24 0 R 22 0 R] /CO [24 0 R] /DA (/Helv 12 Tf 0 g)"
       b" /DR << /Font << /Helv 9 0 R >> >> >> >>",
    2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /StructParents 0 /Tabs /S"
       b" /Resources << /Font << /Helv 9 0 R >> >> /Annots [21 0 R 22 0 R 23 0 R] >>",
    5: stream(b"", page_text),
    9: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    10: b"<< /Type /StructTreeRoot /K [11 0 R] /ParentTree 12 0 R /ParentTreeNextKey 4 /IDTree 18 0 R >>",
    11: b"<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R 14 0 R 15 0 R 16 0 R] >>",
    13: b"<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K 0 >>",
    14: b"<< /Type /StructElem /S /Form /P 11 0 R /Pg 3 0 R /ID (total-form) /Alt (Total of the order)"
        b" /K [<< /Type /OBJR /Obj 21 0 R >>] >>",
    15: b"<< /Type /StructElem /S /Form /P 11 0 R /Pg 3 0 R /ID (price-form) /Alt (Unit price)"
        b" /K << /Type /OBJR /Obj 22 0 R /Pg 3 0 R >> >>",
    16: b"<< /Type /StructElem /S /Link /P 11 0 R /Pg 3 0 R /ID (price-link) /K [1 17 0 R] >>",
    17: b"<< /Type /OBJR /Obj 23 0 R >>",
    12: b"<< /Nums [0 [13 0 R 16 0 R] 1 14 0 R 2 15 0 R 3 16 0 R] >>",
    18: b"<< /Names [(price-form) 15 0 R (price-link) 16 0 R (total-form) 14 0 R] >>",
    24: b"<< /FT /Tx /T (total) /V (FieldSecret) /Kids [21 0 R] /AA << /C 32 0 R >> >>",
    21: b"<< /Type /Annot /Subtype /Widget /Parent 24 0 R /Rect [72 600 222 620] /P 3 0 R /F 4"
        b" /StructParent 1 /DA (/Helv 12 Tf 0 g) /AP << /N 25 0 R >> >>",
    22: b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (price) /V (42) /TU (Unit price)"
        b" /Rect [72 560 222 580] /P 3 0 R /F 4 /StructParent 2 /DA (/Helv 12 Tf 0 g)"
        b" /AP << /N 26 0 R >> /AA << /K 33 0 R >> >>",
    23: b"<< /Type /Annot /Subtype /Link /Rect [72 686 220 704] /Border [0 0 0] /P 3 0 R /StructParent 3"
        b" /Contents (Read the price list) /A << /S /URI /URI (https://example.org/secret-prices) >> >>",
    25: appearance(b"FieldSecret"),
    26: appearance(b"42"),
    30: b"<< /Names [(init) 34 0 R] >>",
    31: js(b"app.alert\\(\\'opened\\'\\)"),
    32: js(b"event.value = this.getField\\(\\'price\\'\\).value * 2"),
    33: js(b"AFNumber_Keystroke\\(2, 0, 0, 0, \\'\\', true\\)"),
    34: js(b"var secretStart = 1"),
}

out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
offsets = {}
for number in sorted(objects):
    offsets[number] = len(out)
    out += b"%d 0 obj\n" % number + objects[number] + b"\nendobj\n"
size = max(objects) + 1
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % size
for number in range(1, size):
    if number in offsets:
        out += b"%010d 00000 n \n" % offsets[number]
    else:
        out += b"0000000000 65535 f \n"
out += (b"trailer\n<< /Size %d /Root 1 0 R /Info << /Title (Order form) >> >>\nstartxref\n%d\n%%%%EOF\n"
        % (size, xref))
with open(sys.argv[1], "wb") as f:
    f.write(out)
