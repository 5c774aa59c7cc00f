#!/usr/bin/env python3
"""Seed corpus for fuzz_xfdf: hand-written FDF, XFDF, XML field data, comma- and tab-separated
files for the fuzz target's small form (fields a, b and c; comments n1 and n2).

Usage: python3 seeds_fuzz_xfdf.py CORPUS_DIR OUT_DIR   (the corpus is not used)
"""
import os
import sys

XFDF = """<?xml version="1.0" encoding="UTF-8"?>
<xfdf xmlns="http://ns.adobe.com/xfdf/" xml:space="preserve">
<annots>
<text page="0" rect="100,700,120,720" name="n1" title="Ann" flags="print" color="#FF0000"><contents>Hi&#13;there</contents><popup page="0" rect="120,600,300,700" open="yes"/></text>
<ink page="1" rect="0,0,50,50" name="x" inreplyto="n1" width="2" opacity="0.5"><inklist><gesture>1,2;3,4</gesture></inklist></ink>
<freetext page="+1" rect="0,0,50,50" callout="1,2,3,4" head="OpenArrow" fringe="1,1,1,1"><defaultappearance>/Helv 12 Tf</defaultappearance></freetext>
<line page="0" rect="0,0,50,50" start="1,2" end="3,4" head="Circle" tail="None"/>
<polygon page="1" rect="0,0,50,50" interior-color="#00ff00"><vertices>1,2;3,4;5,6</vertices></polygon>
<highlight page="0" rect="0,0,50,50" coords="1,2,3,4,5,6,7,8"/>
</annots>
<fields>
<field name="a"><value>12</value></field>
<field name="b"><value>Yes</value></field>
<field name="c"><value>x</value><value>y</value></field>
<field name="d"><field name="e"><value>1</value></field></field>
</fields>
<f href="f.pdf"/>
</xfdf>
"""


def fdf(objects, root_body):
    out = b"%FDF-1.2\n%\xe2\xe3\xcf\xd3\n"
    offsets = []
    bodies = [root_body] + objects
    for i, body in enumerate(bodies):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (i + 1, body.encode("latin-1"))
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(bodies) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % xref
    return out


SEEDS = {
    "fields.fdf": fdf([], "<< /FDF << /Fields [<< /T (a) /V (12) >> << /T (b) /V /Yes >> "
                          "<< /T (c) /V [(x) (y)] >> << /T (d) /Kids [<< /T (e) /V (1) >>] >> ] "
                          "/F (f.pdf) >> >>"),
    "comments.fdf": fdf(["<< /Type /Annot /Subtype /Text /Page 0 /Rect [1 2 3 4] /NM (n1) "
                         "/Contents (hi) /A << /S /JavaScript /JS (x) >> >>",
                         "<< /Type /Annot /Subtype /Square /Page 1.0 /Rect [1 2 30 40] /IRT 2 0 R "
                         "/C [0 0 1] /BS << /W 3 >> >>"],
                        "<< /FDF << /Annots [2 0 R 3 0 R] /Fields [<< /T (a) /V (1) >>] >> >>"),
    "nodict.fdf": b"%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [<< /T (a) /V (zz) >>] >> >>\nendobj\n"
                  b"trailer\n<< /Root 1 0 R >>\n%%EOF\n",
    "all.xfdf": XFDF.encode("utf-8"),
    "fields.xml": b'<?xml version="1.0" encoding="UTF-8"?>\n'
                  b'<fields xmlns:xfdf="http://ns.adobe.com/xfdf-transition/">\n'
                  b'<a>1</a>\n<_b xfdf:original="b">Yes</_b>\n<c>x, y</c>\n</fields>\n',
    "values.csv": b'a,b,c\n"1,2",Yes,"x, y"\n',
    "values.txt": b"\xef\xbb\xbfa\tb\tc\r\n1\tOff\ty\r\n",
}


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out = sys.argv[2]
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
