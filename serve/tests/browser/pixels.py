"""Pixel comparison through ImageMagick's convert (PNG or JPEG in, raw RGB
out), so the tests need no imaging module."""
import statistics
import subprocess


def rgb(image_bytes, width, height, crop=None, rotate=0):
    """The picture (optionally cropped "WxH+X+Y", then rotated) scaled to
    width x height, as bytes of R, G, B."""
    args = ["convert", "-"]
    if crop:
        args += ["-crop", crop, "+repage"]
    if rotate:
        args += ["-rotate", str(rotate)]
    args += ["-resize", f"{width}x{height}!", "-depth", "8", "rgb:-"]
    return subprocess.run(args, input=image_bytes, capture_output=True, check=True).stdout


def median_difference(a, b, rows=None, width=None):
    """The median of the per-byte differences, over the first `rows` rows."""
    n = len(a) if rows is None else rows * width * 3
    return statistics.median(abs(x - y) for x, y in zip(a[:n], b[:n]))
