# A page for the office export tests shaped as a word processor's web edition writes a table:
# two short lines over a table ruled cell by cell, whose third column is a narrow gap left empty,
# a heading cell spanning two columns, a cell spanning two rows, a cell spanning two columns and
# two rows, and a last row that holds one number set flush right; a line follows the table.
import sys

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase.pdfmetrics import stringWidth
from reportlab.pdfgen import canvas

out = sys.argv[1]
c = canvas.Canvas(out, pagesize=A4, pageCompression=1)
c.setFont("Helvetica-Bold", 16)
c.drawString(72, 760, "Currencies in use")
lead, rest = "Important:", " figures are in millions."
c.setFont("Helvetica-Bold", 11)
c.drawString(72, 730, lead)
c.setFont("Helvetica", 11)
c.drawString(72 + stringWidth(lead, "Helvetica-Bold", 11), 730, rest)
c.drawString(72, 717, "The table below gives the figures.")

xs = [72, 172, 262, 274, 354, 434]
top, height = 700, 20
ys = [top - height * r for r in range(6)]
# Cells: row, column, text, rows and columns covered; columns 4 hold numbers set flush right.
cells = [(0, 0, "Country", 1, 1), (0, 1, "Region", 1, 1), (0, 3, "Currency and people", 1, 2),
         (1, 0, "France", 1, 1), (1, 1, "Europe", 2, 1), (1, 3, "EUR (\u20ac)", 2, 2),
         (2, 0, "Spain", 1, 1),
         (3, 0, "Japan", 1, 1), (3, 1, "Asia", 1, 1), (3, 3, "JPY (\u00a5)", 1, 1),
         (3, 4, "125", 1, 1),
         (4, 4, "453", 1, 1)]
covered = {}
for r, col, text, rows, cols in cells:
    for rr in range(r, r + rows):
        for cc in range(col, col + cols):
            covered[(rr, cc)] = (r, col)

c.setLineWidth(0.75)
rows_n, cols_n = len(ys) - 1, len(xs) - 1
for r in range(rows_n + 1):  # lines across, left out inside a cell covering both rows
    for col in range(cols_n):
        above, below = covered.get((r - 1, col), (r - 1, col)), covered.get((r, col), (r, col))
        if r in (0, rows_n) or above != below:
            c.line(xs[col], ys[r], xs[col + 1], ys[r])
for col in range(cols_n + 1):  # lines down, left out inside a cell covering both columns
    for r in range(rows_n):
        left, right = covered.get((r, col - 1), (r, col - 1)), covered.get((r, col), (r, col))
        if col in (0, cols_n) or left != right:
            c.line(xs[col], ys[r], xs[col], ys[r + 1])
for r, col, text, rows, cols in cells:
    bold = r == 0
    c.setFont("Helvetica-Bold" if bold else "Helvetica", 11)
    baseline = ys[r] - 14
    if col == 4 and not bold:
        c.drawRightString(xs[col + 1] - 5, baseline, text)
    else:
        c.drawString(xs[col] + 5, baseline, text)
c.setFont("Helvetica", 11)
c.drawString(72, 580, "Smaller currencies follow in the next edition.")
c.showPage()
c.save()
