# Two pages for the office export tests: a heading, a paragraph, a three-column table of words
# set at aligned columns, a JPEG and a PNG with an alpha channel (stored as a soft mask), a second
# heading and a second page of text. The pictures are made here with Pillow so that their pixels
# are known: the JPEG a colour ramp, the PNG a red square whose alpha falls from left to right.
import sys

from PIL import Image
from reportlab.lib.pagesizes import letter
from reportlab.pdfgen import canvas

out, jpeg_path, png_path = sys.argv[1], sys.argv[2], sys.argv[3]

ramp = Image.new("RGB", (64, 48))
ramp.putdata([(x * 4, y * 5, 128) for y in range(48) for x in range(64)])
ramp.save(jpeg_path, quality=90)
faded = Image.new("RGBA", (40, 40))
faded.putdata([(220, 30, 30, x * 6) for y in range(40) for x in range(40)])
faded.save(png_path)

c = canvas.Canvas(out, pagesize=letter, pageCompression=1)
c.setTitle("Quarterly report")

c.setFont("Helvetica-Bold", 22)
c.drawString(72, 720, "Harbour freight summary")
t = c.beginText(72, 680)
t.setFont("Helvetica", 11, 13.2)
for line in ["The harbour handled more cargo this quarter than in any quarter",
             "before, and the figures below list the three busiest berths."]:
    t.textLine(line)
c.drawText(t)

rows = [["Berth", "Vessels", "Tonnes"], ["North", "41", "12500"], ["Quay", "37", "9800"],
        ["South", "29", "7300"]]
for r, row in enumerate(rows):
    for col, word in enumerate(row):
        c.setFont("Helvetica-Bold" if r == 0 else "Helvetica", 11)
        c.drawString(72 + 150 * col, 600 - 20 * r, word)

c.drawImage(jpeg_path, 72, 380, width=128, height=96)
c.drawImage(png_path, 300, 380, width=80, height=80, mask="auto")

c.setFont("Helvetica-Bold", 16)
c.drawString(72, 320, "Outlook")
t = c.beginText(72, 295)
t.setFont("Helvetica-Oblique", 11, 13.2)
t.textLine("Dredging starts in spring.")
c.drawText(t)
c.showPage()

t = c.beginText(72, 700)
t.setFont("Helvetica", 11, 13.2)
for line in ["The second page closes the report with a short note",
             "about the winter timetable."]:
    t.textLine(line)
c.drawText(t)
c.showPage()
c.save()
