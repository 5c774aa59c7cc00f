# Two pages of text in the standard fonts for the text-editing tests, each text object as
# reportlab writes it: a heading, paragraphs of several lines, a bold label with its value in
# one text object, and a second page.
import sys

from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

c = canvas.Canvas(sys.argv[1], pagesize=letter, pageCompression=1)
c.setTitle("paragraphs")


def paragraph(x, y, font, size, lines):
    t = c.beginText(x, y)
    t.setFont(font, size, size * 1.2)
    for line in lines:
        t.textLine(line)
    c.drawText(t)


paragraph(72, 720, "Helvetica-Bold", 16, ["A heading above the text"])
paragraph(72, 680, "Helvetica", 11, ["The first paragraph runs over three lines of plain",
                                     "text set in Helvetica, so that the editor reads it",
                                     "as one paragraph of three lines."])
t = c.beginText(72, 600)
t.setFont("Helvetica-Bold", 11)
t.textOut("Label:")
t.setFont("Helvetica", 11)
t.textOut(" the value after it")
c.drawText(t)
paragraph(72, 560, "Times-Roman", 12, ["A second paragraph in Times that",
                                       "stays as it is."])
c.showPage()
paragraph(72, 700, "Helvetica", 12, ["The second page has its own paragraph",
                                     "which no edit touches."])
c.showPage()
c.save()
