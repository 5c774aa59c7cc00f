"""Writes a page of "Test 1" … "Test 19" set around a circle, each word on its own turned
baseline: the upright box of any one word takes in parts of its neighbours while their own boxes
lie apart. Usage: circle_words.py OUT.pdf"""
import sys

from reportlab.pdfgen import canvas

c = canvas.Canvas(sys.argv[1], pagesize=(400, 400))
c.setFont("Helvetica", 14)
for i in range(1, 20):
    c.saveState()
    c.translate(200, 200)
    c.rotate(360 * (i - 1) / 19)
    c.drawString(60, -5, "Test %d" % i)
    c.restoreState()
c.save()
