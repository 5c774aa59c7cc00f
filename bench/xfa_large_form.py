"""Writes a dynamic XFA form whose template lays out to many pages (one subform of eight filled
text fields a page) over a one-page placeholder, for the frames bench of its opening.
Usage: xfa_large_form.py <out.pdf> [pages]"""
import json
import os
import subprocess
import sys
import tempfile

WRITER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing", "xfa_pdf.py")


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 500
    pages = "".join(
        f"<subform name=\"p{i}\" w=\"540\" h=\"680\" layout=\"tb\">" +
        "".join(f"<field name=\"f{i}_{j}\" w=\"200\" h=\"20\"><ui><textEdit/></ui><value><text>"
                f"value {i} {j}</text></value></field>" for j in range(8)) + "</subform>"
        for i in range(count))
    text = ("<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"><template xmlns=\"http://www.xfa.org/"
            "schema/xfa-template/3.3/\"><subform name=\"form1\" layout=\"tb\"><pageSet><pageArea>"
            "<medium short=\"612\" long=\"792\"/><contentArea x=\"36\" y=\"36\" w=\"540\" "
            f"h=\"700\"/></pageArea></pageSet>{pages}</subform></template></xdp:xdp>")
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump({"xfa": "stream", "needs_rendering": {"catalog": True},
                   "packets": [{"name": None, "text": text}]}, f)
    try:
        subprocess.run(["/usr/bin/python3", WRITER, f.name, out], check=True)
    finally:
        os.unlink(f.name)


if __name__ == "__main__":
    main()
