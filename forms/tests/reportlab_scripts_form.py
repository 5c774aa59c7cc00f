"""Writes a form made by reportlab with one single-line text field per name given, stacked down
the page, and a multi-line field "notes".

Usage: /usr/bin/python3 reportlab_scripts_form.py OUT.pdf NAME...
"""
import sys

from reportlab.pdfgen import canvas


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    c = canvas.Canvas(sys.argv[1])
    form = c.acroForm
    y = 760
    for name in sys.argv[2:]:
        form.textfield(name=name, x=50, y=y, width=300, height=24, fontSize=12)
        y -= 40
    form.textfield(name="notes", x=50, y=y - 60, width=300, height=80, fontSize=11,
                   fieldFlags="multiline")
    c.showPage()
    c.save()


if __name__ == "__main__":
    main()
