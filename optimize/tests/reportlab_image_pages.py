"""Writes a PDF of image-heavy pages for the optimiser's tests: 300-ppi photographs as JPEG,
grey and RGB images stored with Flate, a PNG with an alpha channel (a soft mask), and a line of
text on every page. Usage: reportlab_image_pages.py OUT.pdf [N]; with N, N pages of one 300-ppi
photograph each instead."""
import io
import math
import random
import sys

from PIL import Image, ImageDraw, ImageFilter
from reportlab import rl_config
from reportlab.lib.utils import ImageReader
from reportlab.pdfgen import canvas


def photo(width, height, seed):
    """A smooth picture with shapes and grain, as a camera would give."""
    rnd = random.Random(seed)
    img = Image.new("RGB", (width, height))
    px = img.load()
    for y in range(0, height):
        for x in range(0, width):
            px[x, y] = (int(128 + 100 * math.sin(x / 97.0 + seed)),
                        int(128 + 100 * math.sin(y / 61.0)),
                        int(128 + 90 * math.sin((x + y) / 143.0)))
    draw = ImageDraw.Draw(img)
    for _ in range(25):
        x, y = rnd.randrange(width), rnd.randrange(height)
        r = rnd.randrange(20, 160)
        draw.ellipse([x - r, y - r, x + r, y + r],
                     fill=(rnd.randrange(256), rnd.randrange(256), rnd.randrange(256)))
    img = img.filter(ImageFilter.GaussianBlur(2))
    grain = Image.effect_noise((width, height), 12).convert("RGB")
    return Image.blend(img, grain, 0.08)


def jpeg_reader(img):
    data = io.BytesIO()
    img.save(data, "JPEG", quality=92)
    data.seek(0)
    return ImageReader(data)


def main(out):
    # Image data as binary, the way most writers store it (no ASCII85 wrapper).
    rl_config.useA85 = 0
    c = canvas.Canvas(out, pagesize=(612, 792))
    # Page 1: a 1200 x 900 photograph over 4 x 3 inches (300 ppi), as JPEG.
    c.setFont("Helvetica", 14)
    c.drawString(72, 740, "Page one: a photograph at 300 ppi")
    c.drawImage(jpeg_reader(photo(1200, 900, 1)), 72, 400, width=288, height=216)
    c.showPage()
    # Page 2: RGB and grey pictures stored with Flate, at 300 ppi.
    c.setFont("Helvetica", 14)
    c.drawString(72, 740, "Page two: pictures stored losslessly")
    c.drawImage(ImageReader(photo(900, 600, 2)), 72, 400, width=216, height=144)
    c.drawImage(ImageReader(photo(600, 600, 3).convert("L")), 320, 400, width=144, height=144)
    c.showPage()
    # Page 3: a PNG with an alpha channel over a coloured band.
    c.setFont("Helvetica", 14)
    c.drawString(72, 740, "Page three: a picture with transparency")
    c.setFillColorRGB(0.2, 0.5, 0.8)
    c.rect(0, 300, 612, 200, fill=1, stroke=0)
    rgba = photo(900, 900, 4).convert("RGBA")
    mask = Image.new("L", rgba.size, 0)
    ImageDraw.Draw(mask).ellipse([50, 50, 850, 850], fill=255)
    rgba.putalpha(mask.filter(ImageFilter.GaussianBlur(20)))
    c.drawImage(ImageReader(rgba), 200, 250, width=216, height=216, mask="auto")
    c.showPage()
    c.save()


def many(out, count):
    rl_config.useA85 = 0
    c = canvas.Canvas(out, pagesize=(612, 792))
    for i in range(count):
        c.setFont("Helvetica", 14)
        c.drawString(72, 740, f"Photograph {i + 1}")
        c.drawImage(jpeg_reader(photo(600, 450, 10 + i)), 72, 400, width=144, height=108)
        c.showPage()
    c.save()


if __name__ == "__main__":
    if len(sys.argv) > 2:
        many(sys.argv[1], int(sys.argv[2]))
    else:
        main(sys.argv[1])
