"""Writes a form made by reportlab whose fields carry scripts: a text field "note", a push button
"fill" (labelled "Fill note") whose script fills the note and shows an alert, a text field
"shout" whose keystroke script upper-cases what is typed, and a multi-line field "story" whose
keystroke script upper-cases too and lets in one line break at most. reportlab makes only text
fields, so the button and the scripts are put into the field dictionaries it builds before it
writes them.

Usage: /usr/bin/python3 reportlab_script_form.py OUT.pdf
"""
import sys

from reportlab.pdfbase.pdfdoc import PDFDictionary, PDFName, PDFString
from reportlab.pdfgen import canvas

FILL = 'getField("note").value = "Filled by the button"; app.alert("Done")'
SHOUT = "if (!event.willCommit) event.change = event.change.toUpperCase();"
STORY = ('if (!event.willCommit) { event.change = event.change.toUpperCase(); '
         'if (event.change == "\\n") event.rc = event.value.indexOf("\\n") < 0; }')


def javascript(script):
    return PDFDictionary({"S": PDFName("JavaScript"), "JS": PDFString(script)})


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))
    widgets = {}
    add = c._addAnnotation

    def keep(annotation, *args, **kwds):
        widgets[annotation.dict["T"].s] = annotation
        return add(annotation, *args, **kwds)

    c._addAnnotation = keep
    c.drawString(72, 740, "Note")
    c.acroForm.textfield(name="note", x=72, y=700, width=300, height=24, maxlen=0)
    c.acroForm.textfield(name="fill", x=72, y=640, width=120, height=30, maxlen=0,
                         fillColor=None)
    c.drawString(72, 610, "Shout")
    c.acroForm.textfield(name="shout", x=72, y=570, width=300, height=24, maxlen=0)
    c.drawString(72, 540, "Story")
    c.acroForm.textfield(name="story", x=72, y=460, width=300, height=72, maxlen=0,
                         fieldFlags="multiline")
    button = widgets["fill"].dict
    button["FT"] = PDFName("Btn")
    button["Ff"] = 65536
    for key in ("V", "DV", "AP"):
        button.pop(key, None)
    button["A"] = javascript(FILL)
    button["MK"] = PDFDictionary({"BG": button["MK"].dict["BG"], "CA": PDFString("Fill note")})
    widgets["shout"].dict["AA"] = PDFDictionary({"K": javascript(SHOUT)})
    widgets["story"].dict["AA"] = PDFDictionary({"K": javascript(STORY)})
    c.showPage()
    c.save()


if __name__ == "__main__":
    main()
