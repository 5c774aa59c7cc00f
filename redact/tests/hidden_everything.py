#!/usr/bin/python3
"""Writes a two-page PDF that carries every kind of hidden information (the attachment in the
name tree is added afterwards with qpdf --add-attachment):
  hidden_everything.py out.pdf
Page 1 shows "VisibleWords" and "ShownLayer"; "InvisibleSecret" (render mode 3), "OffCropSecret"
(above the crop box) and "LayerSecret" (a group off by default) don't show. Every annotation and
widget lies below y = 200, every shown text above it."""
import sys
import zlib


def stream(dictionary, data, compress=False):
    if compress:
        data = zlib.compress(data)
        dictionary += b" /Filter /FlateDecode"
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def js(code):
    return b"<< /S /JavaScript /JS (" + code + b") >>"


page_text = b"""BT /F1 24 Tf 72 600 Td (VisibleWords) Tj ET
q BT 3 Tr /F1 24 Tf 72 550 Td (InvisibleSecret) Tj ET Q
BT /F1 24 Tf 72 740 Td (OffCropSecret) Tj ET
/OC /L1 BDC BT /F1 24 Tf 72 500 Td (LayerSecret) Tj ET EMC
/OC /L2 BDC BT /F1 24 Tf 72 450 Td (ShownLayer) Tj ET EMC
"""
xmp = b"""<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">
<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description rdf:about=""
xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator>XmpAuthor</dc:creator></rdf:Description>
</rdf:RDF></x:xmpmeta><?xpacket end="w"?>"""


def field_appearance(text):
    return stream(b"/Type /XObject /Subtype /Form /BBox [0 0 150 20] /Resources << /Font << /Helv 9 0 R >> >>",
                  b"/Tx BMC BT /Helv 12 Tf 2 5 Td (" + text + b") Tj ET EMC")


objects = {
    1: b"<< /Type /Catalog /Pages 2 0 R /Metadata 20 0 R /Outlines 30 0 R /PageMode /UseOutlines"
       b" /OpenAction 40 0 R /AA << /WC 41 0 R >> /Names << /JavaScript 42 0 R >>"
       b" /PieceInfo << /Writer << /Private (CatalogPrivate) /LastModified (D:20200101000000Z) >> >>"
       b" /AcroForm << /Fields [50 0 R 51 0 R 52 0 R] /DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 9 0 R >> >> >>"
       b" /OCProperties << /OCGs [60 0 R 61 0 R] /D << /BaseState /OFF /ON [61 0 R] /Order [60 0 R 61 0 R] >> >> >>",
    2: b"<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
    3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /CropBox [0 0 612 700] /Contents 5 0 R"
       b" /Resources << /Font << /F1 9 0 R >> /Properties << /L1 60 0 R /L2 61 0 R >> >>"
       b" /Annots [70 0 R 71 0 R 72 0 R 73 0 R 50 0 R 51 0 R 52 0 R"
       b" << /Type /Annot /Subtype /Square /Rect [400 20 440 60] /C [1 0 0] /Contents (SquareNote) >>]"
       b" /AA << /O 43 0 R >> /Metadata 21 0 R"
       b" /PieceInfo << /Writer << /Private (PagePrivate) /LastModified (D:20200101000000Z) >> >> >>",
    4: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R /Resources << /Font << /F1 9 0 R >> >>"
       b" /Annots [<< /Type /Annot /Subtype /Link /Rect [72 100 200 130] /Border [0 0 0] /Dest [3 0 R /Fit] >>] >>",
    5: stream(b"", page_text, compress=True),
    6: stream(b"", b"BT /F1 24 Tf 72 600 Td (SecondPage) Tj ET"),
    9: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    20: stream(b"/Type /Metadata /Subtype /XML", xmp),
    21: stream(b"/Type /Metadata /Subtype /XML", xmp),
    30: b"<< /Type /Outlines /First 31 0 R /Last 32 0 R /Count 2 >>",
    31: b"<< /Title (One) /Parent 30 0 R /Next 32 0 R /Dest [3 0 R /Fit] >>",
    32: b"<< /Title (Two) /Parent 30 0 R /Prev 31 0 R /Dest [4 0 R /Fit] >>",
    40: js(b"app.alert\\(1\\)"),
    41: js(b"app.alert\\(2\\)"),
    42: b"<< /Names [(init) 45 0 R] >>",
    43: js(b"app.alert\\(3\\)"),
    44: js(b"app.alert\\(4\\)"),
    45: js(b"app.alert\\(5\\)"),
    50: b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /V (FieldValue) /Rect [72 150 222 170]"
        b" /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) /AP << /N 53 0 R >> /AA << /K 44 0 R >> >>",
    51: b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (NoAppearance) /V (NoApValue) /Rect [250 150 400 170]"
        b" /P 3 0 R /F 4 /DA (/Helv 12 Tf 0 g) >>",
    52: b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (Secret) /V (HiddenFieldValue) /Rect [72 100 222 120]"
        b" /P 3 0 R /F 6 /DA (/Helv 12 Tf 0 g) /AP << /N 54 0 R >> >>",
    53: field_appearance(b"FieldValue"),
    54: field_appearance(b"HiddenFieldValue"),
    60: b"<< /Type /OCG /Name (HiddenGroup) >>",
    61: b"<< /Type /OCG /Name (ShownGroup) >>",
    70: b"<< /Type /Annot /Subtype /Text /Rect [300 20 320 40] /Contents (CommentSecret) /Popup 71 0 R >>",
    71: b"<< /Type /Annot /Subtype /Popup /Rect [320 20 420 80] /Parent 70 0 R >>",
    72: b"<< /Type /Annot /Subtype /Link /Rect [72 20 200 40] /Border [0 0 0]"
        b" /A << /S /URI /URI (http://example.com/) >> >>",
    73: b"<< /Type /Annot /Subtype /FileAttachment /Rect [500 20 520 40] /Contents (AttachedNote)"
        b" /FS << /Type /Filespec /F (note.txt) /EF << /F 74 0 R >> >> >>",
    74: stream(b"/Type /EmbeddedFile", b"annotation attachment"),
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
out += (b"trailer\n<< /Size %d /Root 1 0 R /Info << /Title (SecretTitle) /Author (SecretAuthor)"
        b" /Producer (SecretProducer) >> >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref))
with open(sys.argv[1], "wb") as f:
    f.write(out)
