# A page for the office export tests: a heading, a line that starts with a bold run, a table of
# four columns of short labels and numbers set in a small face at columns a few words apart,
# with numbers set flush right, and a closing line.
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase.pdfmetrics import stringWidth
from reportlab.pdfgen import canvas

out = sys.argv[1]
c = canvas.Canvas(out, pagesize=A4, pageCompression=1)
c.setFont("Helvetica-Bold", 16)
c.drawString(72, 760, "Regional figures")
lead, rest = "Note:", " the figures below are counted in thousands of units."
c.setFont("Helvetica-Bold", 10)
c.drawString(72, 730, lead)
c.setFont("Helvetica", 10)
c.drawString(72 + stringWidth(lead, "Helvetica-Bold", 10), 730, rest)

rows = [["Region", "Before", "After", "Change"], ["North", "120", "143", "+23"],
        ["South", "98", "91", "-7"], ["East", "101", "130", "+29"], ["West", "87", "120", "+33"]]
left, step, size = 72, 42, 7.5
for r, row in enumerate(rows):
    y = 700 - 12 * r
    for col, word in enumerate(row):
        font = "Helvetica-Bold" if r == 0 else "Helvetica"
        c.setFont(font, size)
        if col == 0 or r == 0:
            c.drawString(left + step * col, y, word)
        else:  # numbers end at the right of their column
            c.drawRightString(left + step * col + 30, y, word)
c.setFont("Helvetica", 10)
c.drawString(72, 620, "The next figures follow in the spring.")
c.showPage()
c.save()
