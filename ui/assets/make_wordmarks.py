#!/usr/bin/python3
"""Draws the two wordmark pictures of the About page: "Folvex" in Inter SemiBold, 52 pixels
high (26 points at twice the density), in the light theme's text colour and in white, on a
transparent ground. Run from this folder: /usr/bin/python3 make_wordmarks.py"""
from PIL import Image, ImageDraw, ImageFont

FACE = "/usr/share/fonts/opentype/inter/Inter-SemiBold.otf"
HEIGHT = 52


def wordmark(colour, path):
    font = ImageFont.truetype(FACE, 48)
    x0, y0, x1, y1 = font.getbbox("Folvex")
    pad = (HEIGHT - (y1 - y0)) // 2
    picture = Image.new("RGBA", (x1 - x0 + 2 * pad, HEIGHT), (0, 0, 0, 0))
    ImageDraw.Draw(picture).text((pad - x0, pad - y0), "Folvex", font=font, fill=colour + (255,))
    picture.save(path, optimize=True)


wordmark((34, 34, 38), "folvex-logo.png")
wordmark((255, 255, 255), "folvex-logo-white.png")
