"""Writes a form made by reportlab for the keyboard tests: every kind of field that takes a value,
in a grid whose row order and column order differ. Two text fields, a combo box and a check box
in each of two columns, a radio group of three buttons stacked in a third column, and a
multi-line text field and a multiple-selection list box in the last row.

Usage: /usr/bin/python3 reportlab_tab_form.py OUT.pdf
"""
import sys
from reportlab.pdfgen import canvas

c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
f = c.acroForm
c.setFont("Helvetica", 9)
# Every widget of a row has its top edge at the row's line.
def label(x, top, text):
    c.drawString(x, top + 3, text)

label(72, 700, "Full name")
f.textfield(name="name", x=72, y=680, width=200, height=20, value="")
label(320, 700, "Email")
f.textfield(name="email", x=320, y=680, width=140, height=20, value="")
label(72, 650, "Age")
f.textfield(name="age", x=72, y=630, width=200, height=20, value="")
label(320, 650, "Country")
f.choice(name="country", value="France", options=["France", "Japan", "Peru"], x=320, y=630,
         width=140, height=20)
label(72, 600, "Newsletter")
f.checkbox(name="newsletter", x=72, y=586, size=14, checked=False, buttonStyle="check")
label(320, 600, "Terms")
f.checkbox(name="terms", x=320, y=586, size=14, checked=False, buttonStyle="check")
label(500, 720, "Plan")
for top, plan in ((700, "basic"), (650, "pro"), (600, "team")):
    f.radio(name="plan", value=plan, selected=False, x=500, y=top - 14, size=14)
    c.drawString(520, top - 11, plan)
label(72, 550, "Comments")
f.textfield(name="comments", x=72, y=490, width=200, height=60, value="", fieldFlags="multiline",
            maxlen=100)
label(320, 550, "Colours")
f.listbox(name="colours", value="red", options=["red", "green", "blue"], x=320, y=490, width=140,
          height=60, fieldFlags="multiSelect")
c.showPage()
c.save()
