"""Writes a one-page PDF with reportlab that draws one JPEG photograph: SIDE pixels square, drawn
INCHES wide, stored as a single /DCTDecode ("raw") or as reportlab does by default, ASCII85 over
the JPEG ("a85"). Usage: reportlab_jpeg_page.py OUT.pdf SIDE INCHES raw|a85"""
import io
import sys

from PIL import Image
from reportlab import rl_config

out, side, inches, storage = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
rl_config.useA85 = 1 if storage == "a85" else 0
from reportlab.lib.utils import ImageReader  # noqa: E402  (after the setting is chosen)
from reportlab.pdfgen import canvas  # noqa: E402

# Grain over gradients, as a camera gives: JPEG keeps it at quality 95, so the file is large.
grain = Image.effect_noise((side, side), 40)
picture = Image.merge("RGB", (Image.linear_gradient("L").resize((side, side)), grain,
                              Image.radial_gradient("L").resize((side, side))))
jpeg = io.BytesIO()
picture.save(jpeg, "JPEG", quality=95)
jpeg.seek(0)
points = inches * 72
c = canvas.Canvas(out, pagesize=(612, 792))
c.drawImage(ImageReader(jpeg), (612 - points) / 2, (792 - points) / 2, points, points)
c.drawString(72, 740, "A photograph")
c.save()
