"""Writes the export tests' files. Usage: export_pages.py text OUT.pdf N (N Letter pages, each with
two lines of words naming its page) or export_pages.py pictures OUT.pdf JPEG PNG (one page that
draws a JPEG photograph, kept as DCT, and a PNG drawing, stored with Flate; the two picture files
are written beside it for the test to compare with)."""
import sys

from PIL import Image, ImageDraw
from reportlab import rl_config
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas

rl_config.invariant = 1
rl_config.useA85 = 0  # pictures as their own filters, the JPEG as DCT alone


def text_pages(out, count):
    c = canvas.Canvas(out, pagesize=(612, 792))
    for n in range(1, count + 1):
        c.setFont("Helvetica", 14)
        c.drawString(72, 700, "Page %d of the export test" % n)
        c.drawString(72, 680, "quarterly figures line %d" % n)
        c.showPage()
    c.save()


def pictures(out, jpeg_path, png_path):
    photo = Image.new("RGB", (160, 120))
    px = photo.load()
    for y in range(120):
        for x in range(160):
            px[x, y] = ((x * 3) % 256, (y * 5) % 256, (x + y) % 256)
    photo.save(jpeg_path, "JPEG", quality=90)
    drawing = Image.new("RGB", (90, 70), (255, 255, 255))
    d = ImageDraw.Draw(drawing)
    d.rectangle([10, 10, 60, 50], fill=(200, 30, 30))
    d.ellipse([40, 20, 85, 65], fill=(20, 90, 200))
    drawing.save(png_path, "PNG")
    c = canvas.Canvas(out, pagesize=(612, 792))
    c.drawImage(jpeg_path, 72, 500, width=160, height=120)
    c.drawImage(ImageReader(png_path), 300, 500, width=90, height=70)
    c.showPage()
    c.save()


if __name__ == "__main__":
    if sys.argv[1] == "text":
        text_pages(sys.argv[2], int(sys.argv[3]))
    else:
        pictures(sys.argv[2], sys.argv[3], sys.argv[4])
