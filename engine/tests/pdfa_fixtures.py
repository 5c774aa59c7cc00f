"""Writes the PDF/A fixtures into the folder given: pages from reportlab (a standard face, an
embedded TrueType face), files written object by object (a TrueType program whose bytes hold
" k ", an ICC profile stream holding " K ", inline and indirect font dictionaries, a /FontFile3
that names no object, fonts only in the form's /DR, a field that names one, DefaultRGB and
DefaultGray pages, 19-byte cross-reference entries, form widgets drawn by their appearances or
left to their default appearance, FreeText annotations written inside a page's /Annots) and two of
them rewritten by qpdf: into object streams, and with a file attached."""
import os
import subprocess
import sys

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FACE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def reportlab_page(path, embedded):
    page = canvas.Canvas(path, pagesize=(300, 200))
    if embedded:
        pdfmetrics.registerFont(TTFont("DejaVuSans", FACE))
        page.setFont("DejaVuSans", 14)
    else:
        page.setFont("Helvetica", 14)
    page.setFillColorRGB(0.2, 0.4, 0.8)
    page.drawString(20, 100, "Archive me")
    page.save()


def stream(entries, data):
    return b"<< " + entries + b" /Length " + str(len(data)).encode() + b" >>\nstream\n" + data + \
        b"\nendstream"


def write(path, objects, eol=b"\r\n", trailer=b""):
    """Objects 1.. in order; catalog 1. `eol` ends each 20-byte cross-reference entry; b"\\n"
    gives the 19-byte entries some writers make."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += str(number).encode() + b" 0 obj\n" + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 " + str(len(objects) + 1).encode() + b"\n"
    out += b"0000000000 65535 f" + eol
    for offset in offsets:
        out += b"%010d 00000 n" % offset + eol
    out += b"trailer\n<< /Size " + str(len(objects) + 1).encode() + b" /Root 1 0 R " + trailer + \
        b">>\n"
    out += b"startxref\n" + str(xref).encode() + b"\n%%EOF\n"
    with open(path, "wb") as f:
        f.write(out)


def page_file(path, resources, content, catalog_extra=b"", more=(), eol=b"\r\n", trailer=b""):
    """Catalog 1, pages 2, page 3 with `resources`, content 4, then `more` from object 5."""
    write(path, [b"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + b" >>",
                 b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources " + resources +
                 b" /Contents 4 0 R >>",
                 stream(b"", content)] + list(more), eol, trailer)


def rgb_profile():
    """A profile stream's data: an ICC header saying RGB, then bytes that read as " K "."""
    header = bytearray(128)
    header[16:20] = b"RGB "
    header[36:40] = b"acsp"
    return bytes(header) + b" 0 0 0 1 K \n 0 0 0 1 k \n"


def main(folder):
    reportlab_page(os.path.join(folder, "reportlab-helvetica.pdf"), False)
    reportlab_page(os.path.join(folder, "reportlab-embedded.pdf"), True)
    with open(FACE, "rb") as f:
        program = f.read() + b"\n 0 0 0 1 k \n"
    text = b"BT /F1 14 Tf 20 100 Td (Archive me) Tj ET"
    truetype = (b"<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /FirstChar 32 "
                b"/LastChar 126 /Widths [" + b" 600" * 95 + b"] /Encoding /WinAnsiEncoding "
                b"/FontDescriptor 6 0 R >>")
    descriptor = (b"<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 "
                  b"/FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 /Ascent 928 /Descent -236 "
                  b"/CapHeight 729 /StemV 80 ")
    # A TrueType program whose bytes hold " k ", drawn in grey.
    page_file(os.path.join(folder, "truetype-k.pdf"), b"<< /Font << /F1 5 0 R >> >>",
              b"0.5 g " + text,
              more=[truetype, descriptor + b"/FontFile2 7 0 R >>",
                    stream(b"/Length1 " + str(len(program)).encode(), program)])
    # An RGB output intent whose profile's bytes hold " K ", and RGB content.
    page_file(os.path.join(folder, "icc-profile-k.pdf"), b"<< >>", b"1 0 0 rg 0 0 50 50 re f",
              b"/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 "
              b"/OutputConditionIdentifier () /Info (Test RGB) /DestOutputProfile 5 0 R >>]",
              more=[stream(b"/N 3", rgb_profile())])
    # Font dictionaries written inline in the page's resources.
    page_file(os.path.join(folder, "inline-font.pdf"),
              b"<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> >>",
              text)
    # The same face written as an indirect object.
    page_file(os.path.join(folder, "indirect-font.pdf"), b"<< /Font << /F1 5 0 R >> >>", text,
              more=[b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>"])
    # A /FontFile3 that names an object the file doesn't have.
    page_file(os.path.join(folder, "fontfile3-nowhere.pdf"), b"<< /Font << /F1 5 0 R >> >>", text,
              more=[b"<< /Type /Font /Subtype /Type1 /BaseFont /Courier /FirstChar 32 "
                    b"/LastChar 126 /Widths [" + b" 600" * 95 + b"] /FontDescriptor 6 0 R >>",
                    b"<< /Type /FontDescriptor /FontName /Courier /Flags 33 /FontBBox [0 0 600 600] "
                    b"/ItalicAngle 0 /Ascent 600 /Descent 0 /CapHeight 600 /StemV 80 "
                    b"/FontFile3 99 0 R >>"])
    # Helvetica and ZapfDingbats only in the form's /DR; no field names them.
    dr = (b"/AcroForm << /Fields [] /DR << /Font << /Helv 5 0 R /ZaDb 6 0 R >> >> "
          b"/DA (/Helv 0 Tf 0 g) >>")
    page_file(os.path.join(folder, "dr-only.pdf"), b"<< >>", b"", dr,
              more=[b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                    b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"])
    # A text field whose default appearance names the /DR's Helvetica.
    write(os.path.join(folder, "dr-field.pdf"), [
        b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] "
        b"/DR << /Font << /Helv 5 0 R /ZaDb 6 0 R >> >> >> >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R] >>",
        b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [20 20 200 40] /F 4 /P 3 0 R "
        b"/DA (/Helv 12 Tf 0 g) /AP << /N 7 0 R >> >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
        stream(b"/Type /XObject /Subtype /Form /BBox [0 0 180 20]", b"")])
    # A form whose default appearance names the /DR's Helvetica while each widget's appearance
    # draws in an embedded face; then the same with the second widget left without one.
    shown = stream(b"/Type /XObject /Subtype /Form /BBox [0 0 180 20] "
                   b"/Resources << /Font << /F1 8 0 R >> >>",
                   b"0 g BT /F1 12 Tf 2 5 Td (Archive me) Tj ET")
    for name, second_ap in (("dr-field-embedded.pdf", b"/AP << /N 7 0 R >> "),
                            ("dr-field-bare.pdf", b"")):
        write(os.path.join(folder, name), [
            b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R] "
            b"/DR << /Font << /Helv 6 0 R >> >> /DA (/Helv 0 Tf 0 g) >> >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R 5 0 R] >>",
            b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (first) /Rect [20 20 200 40] /F 4 "
            b"/P 3 0 R /AP << /N 7 0 R >> >>",
            b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (second) /Rect [20 60 200 80] /F 4 "
            b"/P 3 0 R /DA (/Helv 12 Tf 0 g) " + second_ap + b">>",
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            shown,
            truetype.replace(b"6 0 R", b"9 0 R"),
            descriptor + b"/FontFile2 10 0 R >>",
            stream(b"/Length1 " + str(len(program)).encode(), program)])
    # A FreeText annotation written inside the page's /Annots, with no /F, without and with an
    # appearance (a drawn frame).
    note = b"/Type /Annot /Subtype /FreeText /Rect [20 20 200 60] /Contents (Note) " \
        b"/DA (/Helv 12 Tf 0 g)"
    page_file(os.path.join(folder, "inline-freetext.pdf"),
              b"<< >> /Annots [<< " + note + b" >>]", b"")
    page_file(os.path.join(folder, "inline-freetext-shown.pdf"),
              b"<< >> /Annots [<< " + note + b" /AP << /N 5 0 R >> >>]", b"",
              more=[stream(b"/Type /XObject /Subtype /Form /BBox [0 0 180 40]",
                           b"0 G 1 w 0.5 0.5 179 39 re S")])
    # Device colour replaced by calibrated defaults of the same resources.
    page_file(os.path.join(folder, "default-rgb.pdf"),
              b"<< /ColorSpace << /DefaultRGB [/ICCBased 5 0 R] >> >>",
              b"0.2 0.4 0.8 rg 0 0 50 50 re f",
              more=[stream(b"/N 3", rgb_profile())])
    page_file(os.path.join(folder, "default-gray.pdf"),
              b"<< /ColorSpace << /DefaultGray [/CalGray << /WhitePoint [0.9505 1 1.089] >>] >> >>",
              b"0.5 g 0 0 50 50 re f")
    # Cross-reference entries of 19 bytes, a title, and an embedded face drawn in grey.
    page_file(os.path.join(folder, "xref-19.pdf"), b"<< /Font << /F1 5 0 R >> >>",
              b"0 g " + text,
              more=[truetype, descriptor + b"/FontFile2 7 0 R >>",
                    stream(b"/Length1 " + str(len(program)).encode(), program),
                    b"<< /Title (Nineteen) >>"],
              eol=b"\n", trailer=b"/Info 8 0 R ")
    # A conforming page with a text file attached by qpdf.
    attached = os.path.join(folder, "note.txt")
    with open(attached, "w") as f:
        f.write("kept with the archive\n")
    subprocess.run(["qpdf", os.path.join(folder, "truetype-k.pdf"), "--add-attachment", attached,
                    "--key=note.txt", "--", os.path.join(folder, "attachment.pdf")], check=True)
    # The embedded reportlab page with its objects packed into object streams.
    subprocess.run(["qpdf", "--object-streams=generate",
                    os.path.join(folder, "reportlab-embedded.pdf"),
                    os.path.join(folder, "qpdf-object-streams.pdf")], check=True)


if __name__ == "__main__":
    main(sys.argv[1])
