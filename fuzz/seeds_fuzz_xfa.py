#!/usr/bin/env python3
"""Seed corpus for fuzz_xfa: XFA documents from the project's fixture writer (testing/xfa_pdf.py)
in each packet shape and encoding, and bare templates exercising the parser's elements.

Usage: python3 seeds_fuzz_xfa.py CORPUS_DIR OUT_DIR   (the corpus is not used)
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
WRITER = os.path.join(HERE, "..", "testing", "xfa_pdf.py")

TEMPLATE = (
    '<template xmlns="http://www.xfa.org/schema/xfa-template/3.3/">'
    '<subform name="form1" layout="tb" columnWidths="1in 2cm x">'
    '<pageSet><pageArea name="P"><medium short="8.5in" long="11in" orientation="landscape"/>'
    '<contentArea x="0.25in" y="0.25in" w="8in" h="10in"/><occur max="2"/></pageArea></pageSet>'
    '<subform name="row"><occur min="1" max="-1" initial="3"/><breakBefore targetType="pageArea"/>'
    '<field name="name" w="2in" h="9mm"><ui><textEdit multiLine="1"/></ui>'
    '<caption placement="top" reserve="4mm"><value><text>Name</text></value></caption>'
    '<border><edge thickness="1pt"/><edge stroke="dashed"/><fill><color value="240,240,240"/></fill></border>'
    '<value><text maxChars="20">x</text></value></field>'
    '<field name="pick"><ui><choiceList open="multiSelect"/></ui>'
    '<items><text>Yes</text><text>No</text></items><items save="1"><text>1</text><text>0</text></items></field>'
    '<exclGroup name="g"><field name="a"><ui><checkButton shape="round"/></ui></field></exclGroup>'
    '<draw name="d"><value><exData contentType="text/html"><body xmlns="http://www.w3.org/1999/xhtml">'
    '<p style="text-align:center;font-size:12pt">Hi <b>there</b><br/><span xfa:embed="#page" '
    'xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/"/></p></body></exData></value></draw>'
    '<draw><value><image contentType="image/png">iVBORw0KGgo=</image></value></draw>'
    '<field id="pn"><event activity="layoutReady"><script contentType="application/x-javascript">'
    'this.rawValue = xfa.layout.page(this)</script></event></field>'
    '</subform></subform></template>')

FORM = ('<form xmlns="http://www.xfa.org/schema/xfa-form/2.8/"><subform name="form1">'
        '<subform name="row" presence="hidden"><field name="name" access="readOnly"/></subform>'
        '</subform></form>')

DATASETS = ('<xfa:datasets xmlns:xfa="http://www.xfa.org/schema/xfa-data/1.0/"><xfa:data>'
            '<form1><row><name>Ann</name></row></form1></xfa:data></xfa:datasets>')


def main():
    out = sys.argv[2]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "template.xml"), "w", encoding="utf-8") as f:
        f.write('<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">' + TEMPLATE + FORM + DATASETS +
                '</xdp:xdp>')
    with open(os.path.join(out, "template-utf16le.xml"), "wb") as f:
        f.write(TEMPLATE.encode("utf-16-le"))
    specs = {
        "pairs": {"packets": [{"name": "preamble", "text": '<xdp:xdp xmlns:xdp="http://ns.adobe.com/xdp/">'},
                              {"name": "template", "text": TEMPLATE, "flate": True},
                              {"name": "form", "text": FORM},
                              {"name": "datasets", "text": DATASETS, "encoding": "utf-16-le-bom"},
                              {"name": "postamble", "text": "</xdp:xdp>"}],
                  "needs_rendering": {"catalog": True}},
        "stream": {"xfa": "stream", "packets": [{"text": TEMPLATE, "encoding": "utf-8-sig"}],
                   "fields": True},
        "unnamed": {"packets": [{"name": None, "text": TEMPLATE, "encoding": "utf-16-be"}],
                    "trailing_name": "x", "needs_rendering": {"form": False}},
    }
    with tempfile.TemporaryDirectory() as tmp:
        for name, spec in specs.items():
            path = os.path.join(tmp, name + ".json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump(spec, f)
            subprocess.run([sys.executable, WRITER, path, os.path.join(out, name + ".pdf")],
                           check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
