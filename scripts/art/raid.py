"""The raid's pictures: target, flames, explosion, smoke, sword, flare, loot, default avatar."""
import math
import random

from art.canvas import Canvas, star_points, transform
from art.palette import INK, WHITE
from art.icons import coin, sparkle, sword
from art.buildings import puff


# Raids: the attack target, damage flames, the explosion, shield smoke in front of the
# camera, the visit's sword and flare, the loot bag and the default profile picture.

RAID_RED = (222, 52, 48)


def ring(c, cx, cy, r, width, color, steps=72):
    pts = [(cx + r * math.cos(2 * math.pi * k / steps), cy + r * math.sin(2 * math.pi * k / steps)) for k in range(steps + 1)]
    c.polyline(pts, width, color)


def raid_target():
    c = Canvas(160, 160)
    c.circle(80, 80, 60, (255, 255, 255, 70))
    ring(c, 80, 80, 58, 14, INK)
    ring(c, 80, 80, 58, 8, RAID_RED)
    ring(c, 80, 80, 28, 9, INK)
    ring(c, 80, 80, 28, 5, (255, 236, 200))
    for x0, y0, x1, y1 in ((80, 6, 80, 42), (80, 118, 80, 154), (6, 80, 42, 80), (118, 80, 154, 80)):
        c.line(x0, y0, x1, y1, 10, INK)
        c.line(x0, y0, x1, y1, 5, RAID_RED)
    sword(c, 80, 84, 26)
    return c


def flame(c, cx, base, w, h, color):
    pts = [(cx - w, base), (cx - w * 0.9, base - h * 0.45), (cx - w * 0.35, base - h * 0.7), (cx - w * 0.45, base - h * 0.4),
           (cx, base - h), (cx + w * 0.3, base - h * 0.55), (cx + w * 0.55, base - h * 0.8), (cx + w * 0.95, base - h * 0.4),
           (cx + w, base)]
    c.polygon(pts, color)
    c.ellipse(cx, base, w, w * 0.45, color)


def raid_flames():
    c = Canvas(128, 160)
    for k in range(4):
        puff(c, 30 + 14 * k, 50 - 6 * (k % 2), 13 + 2 * (k % 3), (110, 110, 118, 150))
    flame(c, 64, 142, 50, 112, (232, 70, 30))
    flame(c, 64, 144, 36, 84, (255, 140, 30))
    flame(c, 64, 146, 22, 54, (255, 220, 80))
    c.ellipse(64, 148, 14, 8, (255, 250, 210))
    return c


def raid_explosion():
    c = Canvas(256, 256)
    rng = random.Random("explosion")
    for k in range(10):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(50, 74)
        c.circle(128 + d * math.cos(a), 128 + d * math.sin(a), rng.uniform(20, 30), (90, 84, 84, 170))
    c.polygon(star_points(128, 128, 124, 70, 12, 0.1), (214, 46, 28))
    c.polygon(star_points(128, 128, 100, 58, 12, 0.35), (255, 122, 24))
    c.polygon(star_points(128, 128, 72, 44, 10, 0.2), (255, 206, 60))
    c.circle(128, 128, 36, (255, 246, 190))
    c.circle(116, 116, 12, WHITE)
    for k in range(8):
        a = k * math.pi / 4 + 0.2
        x, y = 128 + 112 * math.cos(a), 128 + 112 * math.sin(a)
        c.outlined_polygon(transform([(0, -1), (0.7, 0.5), (-0.6, 0.6)], x, y, 9, a), (120, 80, 60), INK, 3)
    return c


def raid_smoke():
    c = Canvas(256, 256)
    rng = random.Random("raid smoke")
    for k in range(26):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(0, 86)
        x, y = 128 + d * math.cos(a), 128 + d * math.sin(a) * 0.8
        r = rng.uniform(26, 44) * (1 - d / 200)
        grey = rng.choice([160, 180, 200, 220])
        c.circle(x, y, r, (grey, grey, grey + 8, 120))
    for k in range(8):
        a = k * math.pi / 4 + 0.4
        c.circle(128 + 104 * math.cos(a), 128 + 90 * math.sin(a), 12, (140, 140, 150, 110))
    return c


def raid_sword():
    c = Canvas(360, 900)
    for k in range(6):
        c.ellipse(180, 420, 60 + 18 * k, 380 + 10 * k, (255, 245, 200, 22))
    sword(c, 180, 470, 400, 0.0)
    c.polygon([(170, 60), (180, 36), (190, 60), (190, 420), (170, 420)], (255, 255, 255, 120))
    sparkle(c, 120, 150, 22)
    sparkle(c, 250, 320, 16)
    sparkle(c, 200, 90, 12)
    return c


def raid_flare():
    c = Canvas(256, 256)
    for k in range(32):
        r = 128 - 4 * k
        c.circle(128, 128, r, (255, 240 - k, 170 + 2 * k, 10 + k))
    c.circle(128, 128, 18, (255, 255, 245, 230))
    return c


def raid_loot():
    c = Canvas(128, 128)
    bag = [(36, 52), (92, 52), (110, 90), (100, 116), (28, 116), (18, 90)]
    c.outlined_polygon(bag, (186, 132, 74), INK, 5)
    c.polygon([(64, 52), (92, 52), (110, 90), (100, 116), (64, 116)], (160, 108, 58))
    c.outlined_polygon([(44, 30), (84, 30), (76, 52), (52, 52)], (196, 144, 84), INK, 5)
    c.line(44, 52, 84, 52, 7, INK)
    coin(c, 64, 88, 18)
    coin(c, 98, 34, 14)
    return c


def raid_avatar():
    c = Canvas(160, 160)
    c.outlined_circle(80, 80, 74, (176, 214, 246), INK, 6)
    c.circle(80, 62, 28, (250, 250, 252))
    c.ellipse(80, 124, 48, 26, (250, 250, 252))
    c.circle(80, 62, 24, (214, 226, 240))
    c.ellipse(80, 124, 43, 21, (214, 226, 240))
    return c
