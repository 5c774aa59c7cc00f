"""Writes a one-page form whose document-level scripts are what real forms carry: first a version
check that calls a function this viewer lacks and throws, then helpers stored as a compressed
stream of UTF-16BE text with its byte-order mark. Fields "a" and "b" are summed into "total" by a
calculate script that calls a helper.

Usage: /usr/bin/python3 document_scripts_form.py OUT.pdf
"""
import sys
import zlib


def literal(text):
    return b"(" + text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)").encode("latin-1") + b")"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    helpers = "// Hilfsfunktionen für das Formular\nfunction sum(a, b) { return Number(a) + Number(b); }\n"
    helper_bytes = zlib.compress(b"\xfe\xff" + helpers.encode("utf-16-be"))
    check = "var viewer = app.findComponent({cType: 'Plugin', cName: 'XFA'});"
    calculate = "event.value = sum(this.getField('a').value, this.getField('b').value);"
    da = b"/DA (/Helv 12 Tf 0 g)"

    def widget(name, y, extra=b""):
        return (b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (" + name + b") /Rect [72 " +
                str(y).encode() + b" 272 " + str(y + 24).encode() + b"] /P 3 0 R /F 4 " + da +
                b" " + extra + b" >>")

    objects = {
        1: b"<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R /Names << /JavaScript << /Names "
           b"[(1 version check) 8 0 R (2 helpers) 9 0 R] >> >> >>",
        2: b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        3: b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R] >>",
        4: b"<< /Fields [5 0 R 6 0 R 7 0 R] /CO [7 0 R] " + da +
           b" /DR << /Font << /Helv 12 0 R >> >> >>",
        5: widget(b"a", 700),
        6: widget(b"b", 650),
        7: widget(b"total", 600, b"/AA << /C 10 0 R >>"),
        8: b"<< /S /JavaScript /JS " + literal(check) + b" >>",
        9: b"<< /S /JavaScript /JS 11 0 R >>",
        10: b"<< /S /JavaScript /JS " + literal(calculate) + b" >>",
        11: b"<< /Length " + str(len(helper_bytes)).encode() + b" /Filter /FlateDecode >>\nstream\n" +
            helper_bytes + b"\nendstream",
        12: b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    }
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += str(number).encode() + b" 0 obj\n" + objects[number] + b"\nendobj\n"
    xref = len(out)
    count = max(objects) + 1
    out += b"xref\n0 " + str(count).encode() + b"\n0000000000 65535 f \n"
    for number in range(1, count):
        out += b"%010d 00000 n \n" % offsets[number]
    out += b"trailer\n<< /Size " + str(count).encode() + b" /Root 1 0 R >>\nstartxref\n" + \
        str(xref).encode() + b"\n%%EOF\n"
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
