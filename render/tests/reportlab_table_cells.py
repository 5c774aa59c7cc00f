# A page of tables whose cells hold one glyph each, as reportlab lays them out: digits in
# columns a third of an em apart; column letters and ZapfDingbats check marks a quarter of an em
# apart, an empty cell among the marks; above them a heading set with a tenth of an em of letter
# spacing, which is still read as words.
import sys

from reportlab.lib import colors
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas
from reportlab.platypus import Table, TableStyle

check = "\u2714"
page = canvas.Canvas(sys.argv[1], pagesize=letter)

heading = page.beginText(72, 720)
heading.setFont("Helvetica", 10)
heading.setCharSpace(1)
heading.textOut("Spaced heading")
page.drawText(heading)

digits = [[str((row * 7 + col * 3) % 10) for col in range(12)] for row in range(3)]
digit_table = Table(digits, colWidths=[9] * 12)
digit_table.setStyle(TableStyle([("FONT", (0, 0), (-1, -1), "Helvetica", 10),
                                 ("LEFTPADDING", (0, 0), (-1, -1), 1),
                                 ("RIGHTPADDING", (0, 0), (-1, -1), 1)]))
digit_table.wrapOn(page, 400, 200)
digit_table.drawOn(page, 72, 640)

marks = [["A", "B", "C", "D", "E"],
         [check, check, check, check, check],
         [check, check, "", check, check]]
mark_table = Table(marks, colWidths=[11] * 5)
mark_table.setStyle(TableStyle([("FONT", (0, 0), (-1, -1), "Helvetica", 10),
                                ("FONT", (0, 1), (-1, -1), "ZapfDingbats", 10),
                                ("LEFTPADDING", (0, 0), (-1, -1), 1),
                                ("RIGHTPADDING", (0, 0), (-1, -1), 1),
                                ("GRID", (0, 0), (-1, -1), 0.5, colors.black)]))
mark_table.wrapOn(page, 400, 200)
mark_table.drawOn(page, 72, 540)
page.showPage()
page.save()
