#!/usr/bin/python3
"""Writes scans of one short page standing every way a scan can stand, into the folder given.

A portrait page of three lines of Helvetica (21 words) is drawn by reportlab and turned into a
300-dpi picture by pdftoppm; Pillow turns the picture, and reportlab places it as the whole page
(or the whole crop box). qpdf gives the page its /Rotate. Each case is NAME.pdf beside NAME.txt,
one line per drawn word: the word and its ink box on the page as a reader sees it
(x0 y0 x1 y1 in points from the top left, as pdftotext -bbox gives boxes).

  rotate0             the picture upright, no /Rotate
  rotate90/180/270    the picture stored turned back, so that /Rotate shows it upright
  turned90            the upright page given /Rotate 90: the reader sees its text run down
  sideways90          a landscape page whose picture holds the text turned a quarter clockwise
  upside180           the picture upside down, no /Rotate
  cropped             the picture filling a crop box away from the origin
  cropped90           the same with /Rotate 90 and the picture stored turned back

With --bench N it writes instead bench-upright.pdf, bench-rotate90.pdf and bench-sideways90.pdf,
N such pages each (for bench/ocr-turned-pages.sh).
"""
import os
import subprocess
import sys

from PIL import Image
from reportlab.pdfbase.pdfmetrics import stringWidth
from reportlab.pdfgen import canvas

W, H = 300, 400  # the page as drawn: portrait
SIZE = 14
LINES = [
    "The quick brown fox jumps over fences",
    "Seven lazy dogs sleep near 42 rivers",
    "Morning light falls across quiet hills",
]
ASCENT, DESCENT = 0.718, 0.207  # Helvetica's ink above and below the baseline, in em


def source(path):
    """Draws the page and gives each word's ink box from the page's top left."""
    c = canvas.Canvas(path, pagesize=(W, H))
    c.setFont("Helvetica", SIZE)
    boxes = []
    for i, line in enumerate(LINES):
        x, base = 24, H - 60 - i * 36
        c.drawString(x, base, line)
        for word in line.split(" "):
            w = stringWidth(word, "Helvetica", SIZE)
            boxes.append((word, x, H - base - ASCENT * SIZE, x + w, H - base + DESCENT * SIZE))
            x += w + stringWidth(" ", "Helvetica", SIZE)
    c.save()
    return boxes


def turned_boxes(boxes, quarters):
    """The boxes on the picture turned clockwise by `quarters` quarter turns."""
    out = []
    for word, x0, y0, x1, y1 in boxes:
        if quarters == 1:
            out.append((word, H - y1, x0, H - y0, x1))
        elif quarters == 2:
            out.append((word, W - x1, H - y1, W - x0, H - y0))
        else:
            out.append((word, x0, y0, x1, y1))
    return out


def placed(picture, path, media, crop=None):
    """The picture alone on a page, filling the crop box (or the media box)."""
    c = canvas.Canvas(path, pagesize=media)
    x0, y0, x1, y1 = crop or (0, 0, media[0], media[1])
    if crop:
        c.setCropBox(crop)
    c.drawImage(picture, x0, y0, width=x1 - x0, height=y1 - y0)
    c.save()


def rotated(path, degrees, out):
    subprocess.run(["qpdf", f"--rotate=+{degrees}", path, out], check=True)


def write_boxes(path, boxes):
    with open(path, "w") as f:
        for word, x0, y0, x1, y1 in boxes:
            f.write(f"{word} {x0:.2f} {y0:.2f} {x1:.2f} {y1:.2f}\n")


def picture(out, src):
    stem = os.path.join(out, "page")
    subprocess.run(["pdftoppm", "-r", "300", "-gray", "-png", "-singlefile", src, stem], check=True)
    return Image.open(stem + ".png")


def turned_picture(out, page, name, anticlockwise):
    path = os.path.join(out, name + ".png")
    page.rotate(anticlockwise, expand=True).save(path)
    return path


def cases(out):
    boxes = source(os.path.join(out, "source.pdf"))
    page = picture(out, os.path.join(out, "source.pdf"))
    upright = os.path.join(out, "upright.png")
    page.save(upright)
    tmp = os.path.join(out, "unrotated.pdf")

    placed(upright, os.path.join(out, "rotate0.pdf"), (W, H))
    write_boxes(os.path.join(out, "rotate0.txt"), boxes)
    for degrees in (90, 180, 270):
        # Stored turned back by the page's turn, so the reader sees it upright.
        back = turned_picture(out, page, f"back{degrees}", degrees)
        placed(back, tmp, (H, W) if degrees != 180 else (W, H))
        rotated(tmp, degrees, os.path.join(out, f"rotate{degrees}.pdf"))
        write_boxes(os.path.join(out, f"rotate{degrees}.txt"), boxes)

    placed(upright, tmp, (W, H))
    rotated(tmp, 90, os.path.join(out, "turned90.pdf"))
    write_boxes(os.path.join(out, "turned90.txt"), turned_boxes(boxes, 1))
    placed(turned_picture(out, page, "side", -90), os.path.join(out, "sideways90.pdf"), (H, W))
    write_boxes(os.path.join(out, "sideways90.txt"), turned_boxes(boxes, 1))
    placed(turned_picture(out, page, "down", 180), os.path.join(out, "upside180.pdf"), (W, H))
    write_boxes(os.path.join(out, "upside180.txt"), turned_boxes(boxes, 2))

    placed(upright, os.path.join(out, "cropped.pdf"), (W + 140, H + 110), (70, 50, 70 + W, 50 + H))
    write_boxes(os.path.join(out, "cropped.txt"), boxes)
    placed(os.path.join(out, "back90.png"), tmp, (H + 110, W + 140), (50, 70, 50 + H, 70 + W))
    rotated(tmp, 90, os.path.join(out, "cropped90.pdf"))
    write_boxes(os.path.join(out, "cropped90.txt"), boxes)
    os.remove(tmp)


def bench(out, pages):
    source(os.path.join(out, "source.pdf"))
    page = picture(out, os.path.join(out, "source.pdf"))
    upright = os.path.join(out, "upright.png")
    page.save(upright)
    back = turned_picture(out, page, "back90", 90)
    c = canvas.Canvas(os.path.join(out, "bench-upright.pdf"), pagesize=(W, H))
    for _ in range(pages):
        c.drawImage(upright, 0, 0, width=W, height=H)
        c.showPage()
    c.save()
    tmp = os.path.join(out, "bench-unrotated.pdf")
    c = canvas.Canvas(tmp, pagesize=(H, W))
    for _ in range(pages):
        c.drawImage(back, 0, 0, width=H, height=W)
        c.showPage()
    c.save()
    rotated(tmp, 90, os.path.join(out, "bench-rotate90.pdf"))
    os.remove(tmp)
    side = turned_picture(out, page, "side", -90)
    c = canvas.Canvas(os.path.join(out, "bench-sideways90.pdf"), pagesize=(H, W))
    for _ in range(pages):
        c.drawImage(side, 0, 0, width=H, height=W)
        c.showPage()
    c.save()


def main():
    if len(sys.argv) == 4 and sys.argv[2] == "--bench":
        bench(sys.argv[1], int(sys.argv[3]))
    else:
        cases(sys.argv[1])


if __name__ == "__main__":
    main()
