#!/usr/bin/python3
"""Writes scan-like PDFs for the text recognition tests into the folder given.

source.pdf: nine lines of Helvetica text (the words the scans show, with positions for
pdftotext -bbox); page150.png, page300.png: its page drawn by pdftoppm; scan150.pdf, scan300.pdf:
those pictures alone on a page of the same size; sideways300.pdf: the 300-dpi picture turned a
quarter clockwise by ImageMagick on a page of the turned size.

With --pages N (for bench/ocr-vs-tesseract.sh) it writes instead N such 300-dpi pages, each its
lines in another order: bench-NN.png and bench-scans.pdf holding all of them.
"""
import os
import subprocess
import sys

from reportlab.pdfgen import canvas

W, H = 400, 420
LINES = [
    "The quick brown fox jumps over",
    "seven lazy dogs near 42 river",
    "banks while morning light falls",
    "across quiet fields and hills",
    "Harvest season brings 2048 apples",
    "Seven bakers sell warm bread daily",
    "while children play games outside",
    "Winter evenings feel long and calm",
    "Old maps show 17 forgotten roads",
]


def source(path):
    c = canvas.Canvas(path, pagesize=(W, H))
    c.setFont("Helvetica", 16)
    for i, line in enumerate(LINES):
        c.drawString(30, H - 50 - i * 40, line)
    c.save()


def placed(png, path, size):
    c = canvas.Canvas(path, pagesize=size)
    c.drawImage(png, 0, 0, width=size[0], height=size[1])
    c.save()


def bench_pages(out, count):
    pngs = []
    for n in range(count):
        lines = LINES[n % len(LINES):] + LINES[:n % len(LINES)]
        src = os.path.join(out, "bench-source.pdf")
        c = canvas.Canvas(src, pagesize=(W, H))
        c.setFont("Helvetica", 16)
        for i, line in enumerate(lines):
            c.drawString(30, H - 50 - i * 40, line)
        c.save()
        stem = os.path.join(out, "bench-%02d" % n)
        subprocess.run(["pdftoppm", "-r", "300", "-gray", "-png", "-singlefile", src, stem],
                       check=True)
        pngs.append(stem + ".png")
    c = canvas.Canvas(os.path.join(out, "bench-scans.pdf"), pagesize=(W, H))
    for png in pngs:
        c.drawImage(png, 0, 0, width=W, height=H)
        c.showPage()
    c.save()


def main():
    out = sys.argv[1]
    if len(sys.argv) == 4 and sys.argv[2] == "--pages":
        bench_pages(out, int(sys.argv[3]))
        return
    src = os.path.join(out, "source.pdf")
    source(src)
    for dpi in (150, 300):
        stem = os.path.join(out, f"page{dpi}")
        subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-png", "-singlefile", src, stem],
                       check=True)
        placed(stem + ".png", os.path.join(out, f"scan{dpi}.pdf"), (W, H))
    side = os.path.join(out, "sideways300.png")
    subprocess.run(["convert", os.path.join(out, "page300.png"), "-rotate", "90", side],
                   check=True)
    placed(side, os.path.join(out, "sideways300.pdf"), (H, W))


if __name__ == "__main__":
    main()
