"""Writes a one-page flat form drawn with reportlab's canvas, with no form fields.

The plain form: captions, a rule, boxes to write in and a small square to tick. The "tall" form:
a caption beside a rule, an 80-point box under its caption "Address:", and an 80-point frame with
no caption near it (not a field).

Usage: /usr/bin/python3 reportlab_flat_form.py OUT.pdf [tall]
"""
import sys

from reportlab.pdfgen import canvas


def plain(c):
    c.setFont("Helvetica", 11)
    c.drawString(50, 700, "Surname")
    c.line(120, 698, 350, 698)
    c.drawString(50, 640, "Address")
    c.rect(50, 600, 300, 33)
    c.drawString(50, 512, "Phone")
    c.rect(120, 500, 200, 32)
    c.rect(400, 500, 12, 12)
    c.drawString(416, 502, "Yes")


def tall(c):
    c.setFont("Helvetica", 12)
    c.drawString(72, 700, "Name:")
    c.line(120, 698, 400, 698)
    c.drawString(72, 660, "Address:")
    c.rect(72, 570, 300, 80)
    c.rect(72, 300, 300, 80)


def main():
    if len(sys.argv) not in (2, 3) or sys.argv[2:] not in ([], ["tall"]):
        sys.exit(__doc__)
    c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
    (tall if sys.argv[2:] == ["tall"] else plain)(c)
    c.showPage()
    c.save()


if __name__ == "__main__":
    main()
