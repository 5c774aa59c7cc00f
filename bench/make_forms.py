#!/usr/bin/env python3
"""Writes the form-listing benchmark inputs into DIR:
  forms-1000x20.pdf     1,000 pages with 20 text fields each (merged field and widget dictionaries)
  forms-shared-kids.pdf 1,000 field nodes that share one /Kids array of 100,000 entries
  forms-100x200.pdf     100 pages with 200 text fields each (the form-filling Tab bench)
  forms-calc-1000.pdf   forms-1000x20.pdf plus, on each page, a total of its first ten fields
                        (a native AFSimple_Calculate SUM), the 1,000 totals listed in /CO
  forms-text20000.pdf   1,000 pages with 20 text fields each, named Text1 to Text20000, so that
                        the next generated name must pass every one of them
  forms-grid-2000.pdf   10 pages with 2,000 text fields each on a grid of 40 x 50 cells, every
                        widget with a framed appearance showing its value (the form-preparation
                        frame bench)

Usage: python3 make_forms.py DIR
"""
import os
import sys


def write_pdf(path, objects, root=1):
    """objects: list of (number, body bytes); a classic cross-reference table."""
    with open(path, "wb") as f:
        f.write(b"%PDF-1.7\n")
        offsets = {}
        pos = 9
        for num, body in objects:
            chunk = b"%d 0 obj\n" % num + body + b"\nendobj\n"
            offsets[num] = pos
            f.write(chunk)
            pos += len(chunk)
        size = max(offsets) + 1
        xref = [b"xref\n0 %d\n0000000000 65535 f \n" % size]
        for n in range(1, size):
            xref.append((b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 00000 f \n")
        f.write(b"".join(xref))
        f.write(b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (size, root, pos))


def pages_of_fields(pages, per_page, form_extra=b""):
    """Catalog, page tree, /AcroForm and pages whose /Annots list the widgets numbered from the
    returned first field number, per_page to a page in order."""
    objects = []
    first_page = 4
    first_field = first_page + pages
    kids = b" ".join(b"%d 0 R" % (first_page + p) for p in range(pages))
    fields = b" ".join(b"%d 0 R" % (first_field + i) for i in range(pages * per_page))
    objects.append((1, b"<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>"))
    objects.append((2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages)))
    objects.append((3, b"<< /Fields [%s] /DA (/Helv 0 Tf 0 g)%s >>" % (fields, form_extra)))
    for p in range(pages):
        annots = b" ".join(b"%d 0 R" % (first_field + p * per_page + k) for k in range(per_page))
        objects.append((first_page + p, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                        b"/Annots [%s] >>" % annots))
    return objects, first_page, first_field


def many_pages(path, pages=1000, per_page=20, name=lambda p, k, i: b"p%d_f%d" % (p, k)):
    objects, first_page, first_field = pages_of_fields(pages, per_page)
    for p in range(pages):
        for k in range(per_page):
            num = first_field + p * per_page + k
            y = 750 - k * 35
            objects.append((num, b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (%s) /V (value %d) "
                            b"/TU (Field %d of page %d) /Rect [50 %d 300 %d] /P %d 0 R /F 4 >>"
                            % (name(p, k, p * per_page + k), num, k, p, y, y + 20, first_page + p)))
    write_pdf(path, objects)


def calculated(path, pages=1000, per_page=20, summed=10):
    objects = []
    first_page = 4
    first_field = first_page + pages
    first_total = first_field + pages * per_page
    kids = b" ".join(b"%d 0 R" % (first_page + p) for p in range(pages))
    fields = b" ".join(b"%d 0 R" % (first_field + i) for i in range(pages * per_page))
    totals = b" ".join(b"%d 0 R" % (first_total + p) for p in range(pages))
    objects.append((1, b"<< /Type /Catalog /Pages 2 0 R /AcroForm 3 0 R >>"))
    objects.append((2, b"<< /Type /Pages /Kids [%s] /Count %d >>" % (kids, pages)))
    objects.append((3, b"<< /Fields [%s %s] /CO [%s] /DA (/Helv 0 Tf 0 g) >>"
                    % (fields, totals, totals)))
    for p in range(pages):
        annots = b" ".join(b"%d 0 R" % (first_field + p * per_page + k) for k in range(per_page))
        objects.append((first_page + p, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
                        b"/Annots [%s %d 0 R] >>" % (annots, first_total + p)))
    for p in range(pages):
        for k in range(per_page):
            num = first_field + p * per_page + k
            y = 750 - k * 35
            objects.append((num, b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (p%d_f%d) /V (%d) "
                            b"/Rect [50 %d 300 %d] /P %d 0 R /F 4 >>"
                            % (p, k, k, y, y + 20, first_page + p)))
    for p in range(pages):
        names = b", ".join(b'\\"p%d_f%d\\"' % (p, k) for k in range(summed))
        script = b"AFSimple_Calculate\\(\\\"SUM\\\", new Array\\(%s\\)\\);" % names
        objects.append((first_total + p, b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (total%d) "
                        b"/Rect [350 750 550 770] /P %d 0 R /F 4 /AA << /C << /S /JavaScript "
                        b"/JS (%s) >> >> >>" % (p, first_page + p, script)))
    write_pdf(path, objects)


def shared_kids(path, nodes=1000, entries=100000):
    objects = [(1, b"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [%s] >> >>"
                % b" ".join(b"%d 0 R" % (100 + i) for i in range(nodes))),
               (2, b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>"),
               (3, b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"),
               (10, b"[%s]" % b" ".join(b"%d 0 R" % (100 + (i * 7919) % nodes) for i in range(entries)))]
    for i in range(nodes):
        objects.append((100 + i, b"<< /T (n%d) /FT /Tx /Kids 10 0 R >>" % i))
    write_pdf(path, objects)


def grid(path, pages=10, columns=40, rows=50):
    """Each page a grid of small text fields, each widget drawn by its own appearance stream."""
    per_page = columns * rows
    objects, first_page, first_field = pages_of_fields(
        pages, per_page, b" /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
        b"/BaseFont /Helvetica /Encoding /WinAnsiEncoding >> >> >>")
    first_look = first_field + pages * per_page
    w, h = 612.0 / columns, 792.0 / rows
    for p in range(pages):
        for k in range(per_page):
            num = first_field + p * per_page + k
            x, y = (k % columns) * w, 792.0 - (k // columns + 1) * h
            objects.append((num, b"<< /Type /Annot /Subtype /Widget /FT /Tx /T (g%d_%d) /V (%d) "
                            b"/DA (/Helv 6 Tf 0 g) /Rect [%.2f %.2f %.2f %.2f] /P %d 0 R /F 4 "
                            b"/AP << /N %d 0 R >> >>"
                            % (p, k, k, x + 0.5, y + 0.5, x + w - 0.5, y + h - 0.5, first_page + p,
                               first_look + p * per_page + k)))
    for p in range(pages):
        for k in range(per_page):
            content = (b"0.5 0.5 0.5 RG 0.5 w 0.25 0.25 %.2f %.2f re S /Tx BMC BT /Helv 6 Tf 0 g "
                       b"1.5 4 Td (%d) Tj ET EMC" % (w - 1.5, h - 1.5, k))
            objects.append((first_look + p * per_page + k,
                            b"<< /Type /XObject /Subtype /Form /BBox [0 0 %.2f %.2f] /Resources "
                            b"<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                            b"/Encoding /WinAnsiEncoding >> >> >> /Length %d >>\nstream\n%s\nendstream"
                            % (w - 1, h - 1, len(content), content)))
    write_pdf(path, objects)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    many_pages(os.path.join(out, "forms-1000x20.pdf"))
    many_pages(os.path.join(out, "forms-100x200.pdf"), pages=100, per_page=200)
    shared_kids(os.path.join(out, "forms-shared-kids.pdf"))
    calculated(os.path.join(out, "forms-calc-1000.pdf"))
    many_pages(os.path.join(out, "forms-text20000.pdf"), name=lambda p, k, i: b"Text%d" % (i + 1))
    grid(os.path.join(out, "forms-grid-2000.pdf"))


if __name__ == "__main__":
    main()
