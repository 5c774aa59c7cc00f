"""Writes a one-page flat form drawn with reportlab's canvas: captions, a rule, boxes to write
in and a small square to tick, and no form fields.

Usage: /usr/bin/python3 reportlab_flat_form.py OUT.pdf
"""
import sys

from reportlab.pdfgen import canvas


def main():
    c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
    c.setFont("Helvetica", 11)
    c.drawString(50, 700, "Surname")
    c.line(120, 698, 350, 698)
    c.drawString(50, 640, "Address")
    c.rect(50, 600, 300, 33)
    c.drawString(50, 512, "Phone")
    c.rect(120, 500, 200, 32)
    c.rect(400, 500, 12, 12)
    c.drawString(416, 502, "Yes")
    c.showPage()
    c.save()


if __name__ == "__main__":
    main()
