"""Writes a dynamic XFA form whose template lays out to many pages (one subform of eight filled
text fields a page) over a one-page placeholder, for the frames bench of its opening. With
--looping-initialize the first field's "initialize" script loops until its time runs out, so the
opening's script pass spends its whole budget and the script is abandoned.
Usage: xfa_large_form.py <out.pdf> [pages] [--looping-initialize]"""
import json
import os
import subprocess
import sys
import tempfile

WRITER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing", "xfa_pdf.py")


# A pattern that backtracks on a text it never matches, again and again (each try ends at the
# matcher's step limit): the loop runs until the script's time is up, and the matcher, which
# looks at the clock as it goes, stops it soon after.
LOOPING = ("<event activity=\"initialize\"><script contentType=\"application/x-javascript\">"
           "for (;;) { try { /(a+)+b/.test(\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"); } "
           "catch (e) {} }</script></event>")


def main():
    args = [a for a in sys.argv[1:] if a != "--looping-initialize"]
    looping = len(args) != len(sys.argv) - 1
    out = args[0]
    count = int(args[1]) if len(args) > 1 else 500
    pages = "".join(
        f"<subform name=\"p{i}\" w=\"540\" h=\"680\" layout=\"tb\">" +
        "".join(f"<field name=\"f{i}_{j}\" w=\"200\" h=\"20\"><ui><textEdit/></ui><value><text>"
                f"value {i} {j}</text></value>{LOOPING if looping and i + j == 0 else ''}</field>"
                for j in range(8)) + "</subform>"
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
