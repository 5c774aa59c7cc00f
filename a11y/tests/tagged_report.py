#!/usr/bin/python3
"""Writes a small tagged report: three pages with headings, a paragraph, a link, a table, a list
and three figures, two of them described; every piece of content is marked and in the tree.

Usage: tagged_report.py OUT.pdf
"""
import sys


def stream(content, extra=""):
    data = content.encode("latin-1")
    return b"<< /Length %d %s >>\nstream\n" % (len(data), extra.encode()) + data + b"\nendstream"


def text(tag, mcid, size, x, y, words):
    return f"/{tag} <</MCID {mcid}>> BDC BT /F1 {size} Tf {x} {y} Td ({words}) Tj ET EMC\n"


def picture(mcid, x, y):
    return f"/Figure <</MCID {mcid}>> BDC q 100 0 0 50 {x} {y} cm /Im1 Do Q EMC\n"


def footer(n):
    return f"/Artifact BMC BT /F1 9 Tf 300 30 Td (Page {n}) Tj ET EMC\n"


def main():
    out = sys.argv[1]
    objects = {}
    # Elements: (number, type, page index or None, kids, extra entries); kids are MCIDs (int) or
    # element numbers given as strings.
    elements = []
    next_number = [20]

    def element(kind, page, kids, extra=""):
        number = next_number[0]
        next_number[0] += 1
        elements.append([number, kind, page, kids, extra, None])
        return number

    pages = [[], [], []]  # content per page

    # Page 1.
    pages[0] += [text("H1", 0, 20, 72, 720, "Annual Report"),
                 text("P", 1, 11, 72, 690, "This report covers the year."),
                 text("H2", 2, 16, 72, 650, "Introduction"),
                 picture(3, 72, 560),
                 text("Link", 4, 11, 72, 520, "Visit us"),
                 footer(1)]
    h1 = element("H1", 0, [0])
    p = element("P", 0, [1])
    intro = element("H2", 0, [2])
    logo = element("Figure", 0, [3], "/Alt (Company logo)")
    link = element("Link", 0, [4, "OBJR"])
    # Page 2.
    pages[1] += [text("H2", 0, 16, 72, 720, "Results"),
                 text("TH", 1, 11, 72, 690, "Region"), text("TH", 2, 11, 200, 690, "Sales"),
                 text("TD", 3, 11, 72, 670, "North"), text("TD", 4, 11, 200, 670, "120"),
                 "/Figure <</MCID 5>> BDC 0.5 g 72 400 200 100 re f EMC\n",
                 text("H3", 6, 14, 72, 360, "Details"),
                 footer(2)]
    results = element("H2", 1, [0])
    cells = [element(kind, 1, [m]) for kind, m in (("TH", 1), ("TH", 2), ("TD", 3), ("TD", 4))]
    row1 = element("TR", 1, [str(cells[0]), str(cells[1])])
    row2 = element("TR", 1, [str(cells[2]), str(cells[3])])
    table = element("Table", 1, [str(row1), str(row2)], "/A << /O /Table /Summary (Sales by region) >>")
    bare = element("Figure", 1, [5])
    details = element("H3", 1, [6])
    # Page 3.
    pages[2] += [text("H2", 0, 16, 72, 720, "Summary"),
                 text("Lbl", 1, 11, 72, 690, "1."), text("LBody", 2, 11, 90, 690, "First point"),
                 text("Lbl", 3, 11, 72, 670, "2."), text("LBody", 4, 11, 90, 670, "Second point"),
                 picture(5, 72, 500),
                 footer(3)]
    summary = element("H2", 2, [0])
    parts = [element(kind, 2, [m]) for kind, m in (("Lbl", 1), ("LBody", 2), ("Lbl", 3), ("LBody", 4))]
    item1 = element("LI", 2, [str(parts[0]), str(parts[1])])
    item2 = element("LI", 2, [str(parts[2]), str(parts[3])])
    lst = element("L", 2, [str(item1), str(item2)])
    chart = element("Figure", 2, [5], "/Alt (Sales chart)")

    top = [h1, p, intro, logo, link, results, table, bare, details, summary, lst, chart]
    document = next_number[0]
    parent_of = {n: document for n in top}
    for number, kind, page, kids, extra, _ in elements:
        for kid in kids:
            if isinstance(kid, str) and kid != "OBJR":
                parent_of[int(kid)] = number

    link_annot = 10
    page_refs = [3, 4, 5]
    # Marked content back to its element, per page.
    parents = [dict(), dict(), dict()]
    for number, kind, page, kids, extra, _ in elements:
        for kid in kids:
            if isinstance(kid, int):
                parents[page][kid] = number
    for number, kind, page, kids, extra, _ in elements:
        parts_k = []
        for kid in kids:
            if kid == "OBJR":
                parts_k.append(f"<< /Type /OBJR /Obj {link_annot} 0 R /Pg {page_refs[page]} 0 R >>")
            elif isinstance(kid, int):
                parts_k.append(str(kid))
            else:
                parts_k.append(f"{kid} 0 R")
        objects[number] = (f"<< /Type /StructElem /S /{kind} /P {parent_of[number]} 0 R "
                           f"/Pg {page_refs[page]} 0 R /K [{' '.join(parts_k)}] {extra} >>")
    objects[document] = (f"<< /Type /StructElem /S /Document /P 11 0 R "
                         f"/K [{' '.join(f'{n} 0 R' for n in top)}] >>")
    nums = []
    for i in range(3):
        refs = " ".join(f"{parents[i][m]} 0 R" for m in sorted(parents[i]))
        nums.append(f"{i} [{refs}]")
    nums.append(f"3 {link} 0 R")
    objects[11] = (f"<< /Type /StructTreeRoot /K [{document} 0 R] /ParentTree 12 0 R "
                   f"/ParentTreeNextKey 4 >>")
    objects[12] = f"<< /Nums [{' '.join(nums)}] >>"

    objects[1] = ("<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 11 0 R "
                  "/MarkInfo << /Marked true >> /Lang (en-US) >>")
    objects[2] = "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>"
    for i, ref in enumerate(page_refs):
        annots = f" /Annots [{link_annot} 0 R]" if i == 0 else ""
        objects[ref] = (f"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents {6 + i} 0 R "
                        f"/Resources << /Font << /F1 9 0 R >> /XObject << /Im1 13 0 R >> >> "
                        f"/StructParents {i}{annots} >>")
        objects[6 + i] = stream("".join(pages[i]))
    objects[9] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"
    objects[link_annot] = ("<< /Type /Annot /Subtype /Link /Rect [72 515 130 532] /Border [0 0 0] "
                           "/StructParent 3 /A << /S /URI /URI (https://example.com/) >> >>")
    objects[13] = stream("\x00\x80\xff\x80", "/Type /XObject /Subtype /Image /Width 2 /Height 2 "
                         "/ColorSpace /DeviceGray /BitsPerComponent 8")

    body = b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n"
    offsets = {}
    highest = max(objects)
    for number in sorted(objects):
        offsets[number] = len(body)
        value = objects[number]
        if isinstance(value, str):
            value = value.encode("latin-1")
        body += b"%d 0 obj\n" % number + value + b"\nendobj\n"
    xref = len(body)
    body += b"xref\n0 %d\n0000000000 65535 f \n" % (highest + 1)
    for n in range(1, highest + 1):
        body += (b"%010d 00000 n \n" % offsets[n]) if n in offsets else b"0000000000 00000 f \n"
    body += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (highest + 1, xref)
    with open(out, "wb") as f:
        f.write(body)


if __name__ == "__main__":
    main()
