"""Writes a three-page form made by reportlab whose text field "street" is then hung under a
parent field "Address" (through qpdf's JSON form of the file), so that it is "Address.street".

Usage: /usr/bin/python3 reportlab_author_form.py OUT.pdf
"""
import json
import os
import subprocess
import sys
import tempfile

from reportlab.pdfgen import canvas


def main():
    out = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.pdf")
        c = canvas.Canvas(plain)
        c.acroForm.textfield(name="street", x=50, y=740, width=200, height=20, value="Main St")
        c.acroForm.checkbox(name="agree", x=50, y=700, checked=False, buttonStyle="check")
        c.drawString(50, 780, "A form for authoring")
        for page in range(2):
            c.showPage()
            c.drawString(50, 780, "Page %d" % (page + 2))
        c.save()
        doc = json.loads(subprocess.run(["qpdf", "--json-output", plain], check=True,
                                        capture_output=True).stdout)
        objects = doc["qpdf"][1]
        street = next(k for k, v in objects.items()
                      if isinstance(v.get("value"), dict) and v["value"].get("/T") == "u:street")
        ref = street[len("obj:"):]
        parent = "%d 0 R" % (max(int(k.split(":")[1].split()[0]) for k in objects
                                 if k.startswith("obj:")) + 1)
        objects["obj:" + parent] = {"value": {"/T": "u:Address", "/Kids": [ref]}}
        objects[street]["value"]["/Parent"] = parent
        for v in objects.values():
            form = v.get("value")
            if isinstance(form, dict) and isinstance(form.get("/Fields"), list):
                form["/Fields"] = [parent if f == ref else f for f in form["/Fields"]]
        doc["qpdf"][0]["maxobjectid"] = int(parent.split()[0])
        edited = os.path.join(tmp, "edited.json")
        with open(edited, "w") as f:
            json.dump(doc, f)
        subprocess.run(["qpdf", "--json-input", edited, out], check=True)


main()
