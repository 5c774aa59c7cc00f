"""Writes a form made by reportlab with one field of each kind a user fills: a plain, a comb and
a multiline text field, a check box, a radio group, a combo box and a multi-select list box.

Usage: /usr/bin/python3 reportlab_fill_form.py OUT.pdf
"""
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
f = c.acroForm
f.textfield(name="name", x=50, y=740, width=200, height=20, value="Ann", maxlen=12)
f.textfield(name="code", x=50, y=700, width=100, height=20, value="", maxlen=5, fieldFlags="comb")
f.textfield(name="notes", x=50, y=600, width=120, height=80, value="", fieldFlags="multiline", fontSize=0)
f.checkbox(name="agree", x=50, y=560, checked=False, buttonStyle="check")
f.radio(name="colour", value="red", selected=True, x=50, y=520)
f.radio(name="colour", value="blue", selected=False, x=100, y=520)
f.choice(name="size", value="M", options=["S", "M", "L"], x=50, y=480, width=100, height=20)
f.listbox(name="fruit", value="pear", options=[("Apple", "apple"), ("Pear", "pear"), ("Plum", "plum")], x=50, y=380, width=100, height=60, fieldFlags="multiSelect")
c.showPage()
c.save()
