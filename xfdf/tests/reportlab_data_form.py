"""Writes a form made by reportlab for the data exchange tests: a text field, a check box, a
radio group, a combo box and a multiple-selection list box, empty or at their first choices.

Usage: /usr/bin/python3 reportlab_data_form.py OUT.pdf
"""
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1])
f = c.acroForm
f.textfield(name="name", x=50, y=740, width=200, height=20, value="")
f.checkbox(name="agree", x=50, y=700, checked=False, buttonStyle="check")
f.radio(name="colour", value="red", selected=False, x=50, y=660)
f.radio(name="colour", value="blue", selected=False, x=100, y=660)
f.choice(name="size", value="S", options=["S", "M", "L"], x=50, y=620, width=100, height=20)
f.listbox(name="fruit", value="apple", options=[("Apple", "apple"), ("Pear", "pear"), ("Plum", "plum")],
          x=50, y=520, width=100, height=60, fieldFlags="multiSelect")
c.showPage()
c.save()
