"""The installed web game's icon: the village's town hall on a hill under the sky, filling the
square (the launcher cuts its own shape, so nothing that matters is near the edges)."""
from art.buildings import BUILDINGS, sign_apple
from art.canvas import Canvas, vgrad
from art.palette import GRASS, GRASS_DARK
from art.tutorial import cloud


def app_icon(size):
    c = Canvas(size, size)
    c.rect(0, 0, size, size, vgrad(0, size, (110, 196, 250), (200, 236, 255)))
    s = size / 512
    cloud(c, 70 * s, 120 * s, 22 * s)
    c.ellipse(150 * s, 560 * s, 330 * s, 170 * s, GRASS_DARK)
    c.ellipse(380 * s, 570 * s, 320 * s, 160 * s, GRASS)
    hall = Canvas(256, 256)
    BUILDINGS["townhall"](hall, 4)
    c.paste(hall, 38 * s, 40 * s, 1.7 * s)
    sign_apple(c, 420 * s, 96 * s, 40 * s)
    return c
