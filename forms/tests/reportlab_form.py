"""Writes a form made by reportlab: a text field with a tooltip and a maximum length, a check box,
a two-button radio group, a combo box and a list box.

Usage: /usr/bin/python3 reportlab_form.py OUT.pdf   (Debian's reportlab loads only in Debian's
own interpreter)
"""
import sys

from reportlab.pdfgen import canvas


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    c = canvas.Canvas(sys.argv[1])
    form = c.acroForm
    form.textfield(name="name", tooltip="Your name", x=50, y=700, width=200, height=20,
                   value="Ann", maxlen=12)
    form.checkbox(name="agree", tooltip="Agree", x=50, y=650, checked=True, buttonStyle="check")
    form.radio(name="colour", value="red", selected=True, x=50, y=600, tooltip="Colour")
    form.radio(name="colour", value="blue", selected=False, x=100, y=600, tooltip="Colour")
    form.choice(name="size", tooltip="Size", value="M", options=["S", "M", "L"], x=50, y=550,
                width=100, height=20)
    form.listbox(name="fruit", tooltip="Fruit", value="pear",
                 options=[("Apple", "apple"), ("Pear", "pear")], x=50, y=450, width=100,
                 height=60)
    c.showPage()
    c.drawString(50, 700, "A second page without fields.")
    c.showPage()
    c.save()


if __name__ == "__main__":
    main()
