"""The six buildings, every level, whole and damaged: the shop's and the village's pictures."""
import math
import random

from art.canvas import Canvas, shade, transform, vgrad
from art.palette import GOLD, GRASS, GRASS_DARK, INK, WHITE
from art.icons import sparkle, star


BASE = 212
OUT = 3  # outline width of building parts


class Shape:
    """Where a drawn building's walls and roofs are, for the damaged variant."""

    def __init__(self):
        self.walls = []   # (x0, y0, x1, y1)
        self.tops = []    # points smoke rises from
        self.windows = []


def ground(c, level):
    rx, ry = 80 + 9 * level, 20 + 2 * level
    c.ellipse(128, BASE + 4, rx + 4, ry + 4, (40, 70, 40, 60))
    c.ellipse(128, BASE, rx, ry, vgrad(BASE - ry, BASE + ry, (150, 220, 100), GRASS_DARK))
    c.ellipse(128, BASE - 3, rx - 10, ry - 6, (140, 212, 96))


def wall(c, shape, x0, y0, x1, y1, color, shading=True):
    c.rect(x0 - OUT / 2, y0 - OUT / 2, x1 + OUT / 2, y1 + OUT / 2, INK)
    c.rect(x0 + OUT / 2, y0 + OUT / 2, x1 - OUT / 2, y1 - OUT / 2, color)
    if shading:
        c.rect(x1 - OUT / 2 - (x1 - x0) * 0.16, y0 + OUT / 2, x1 - OUT / 2, y1 - OUT / 2, shade(color, 0.86))
    shape.walls.append((x0, y0, x1, y1))


def gable(c, shape, x0, x1, y, height, color, overhang=8):
    cx = (x0 + x1) / 2
    pts = [(x0 - overhang, y), (cx, y - height), (x1 + overhang, y)]
    c.outlined_polygon(pts, color, INK, OUT)
    c.polygon([(cx, y - height + 4), (x1 + overhang - 7, y - 2), (cx, y - 2)], shade(color, 0.85))
    shape.tops.append((cx, y - height))
    return (cx, y - height)


def gambrel(c, shape, x0, x1, y, height, color, overhang=6):
    w = x1 - x0
    pts = [(x0 - overhang, y), (x0 + w * 0.08, y - height * 0.6), (x0 + w * 0.5, y - height),
           (x1 - w * 0.08, y - height * 0.6), (x1 + overhang, y)]
    c.outlined_polygon(pts, color, INK, OUT)
    c.polyline([(x0 + w * 0.08, y - height * 0.6), (x1 - w * 0.08, y - height * 0.6)], 2, shade(color, 0.75))
    shape.tops.append((x0 + w * 0.5, y - height))


def flat_roof(c, shape, x0, x1, y, color, depth=9):
    c.outlined_rrect(x0 - 6, y - depth, x1 + 6, y + 2, 3, color, INK, OUT)
    shape.tops.append(((x0 + x1) / 2, y - depth))


def dome(c, shape, cx, y, r, color):
    c.ellipse(cx, y, r + OUT / 2, r + OUT / 2, INK)
    c.ellipse(cx, y, r - OUT / 2, r - OUT / 2, color)
    c.ellipse(cx - r * 0.35, y - r * 0.4, r * 0.22, r * 0.16, shade(color, 1.35))
    shape.tops.append((cx, y - r))


def window(c, shape, x0, y0, x1, y1, frame=WHITE, glass=(150, 212, 246), bars=True):
    c.outlined_rrect(x0, y0, x1, y1, 3, frame, INK, 2.5)
    c.rect(x0 + 3, y0 + 3, x1 - 3, y1 - 3, glass)
    c.polygon([(x0 + 3, y1 - 3), (x0 + 3, y0 + 3), (x0 + (x1 - x0) * 0.55, y0 + 3)], shade(glass, 1.25))
    if bars:
        c.rect((x0 + x1) / 2 - 1, y0 + 3, (x0 + x1) / 2 + 1, y1 - 3, frame)
        c.rect(x0 + 3, (y0 + y1) / 2 - 1, x1 - 3, (y0 + y1) / 2 + 1, frame)
    shape.windows.append((x0, y0, x1, y1))


def window_row(c, shape, x0, x1, y0, y1, count, **kw):
    w = (x1 - x0) / count
    for k in range(count):
        cx = x0 + w * (k + 0.5)
        half = min(w * 0.32, 11)
        window(c, shape, cx - half, y0, cx + half, y1, **kw)


def door(c, cx, base, w, h, color=(150, 90, 50)):
    c.outlined_rrect(cx - w / 2, base - h, cx + w / 2, base + 1, w / 2, color, INK, OUT)
    c.rect(cx - 1, base - h + w / 2, cx + 1, base, shade(color, 0.75))
    c.circle(cx + w * 0.28, base - h * 0.45, 1.8, GOLD)


def awning(c, x0, x1, y, h, color_a, color_b=WHITE):
    stripes = max(3, int((x1 - x0) / 12))
    w = (x1 - x0) / stripes
    c.polygon([(x0 - 5, y + h + 1), (x0 + 1, y - 1.5), (x1 - 1, y - 1.5), (x1 + 5, y + h + 1)], INK)
    for k in range(stripes):
        a0 = x0 + 2 + (x1 - x0 - 4) * k / stripes
        a1 = x0 + 2 + (x1 - x0 - 4) * (k + 1) / stripes
        b0 = x0 - 3 + (x1 - x0 + 6) * k / stripes
        b1 = x0 - 3 + (x1 - x0 + 6) * (k + 1) / stripes
        col = color_a if k % 2 == 0 else color_b
        c.polygon([(a0, y + 1), (a1, y + 1), (b1, y + h), (b0, y + h)], col)
        mid = (b0 + b1) / 2
        c.ellipse(mid, y + h, (b1 - b0) / 2 + 1.2, 4.5, INK)
        c.ellipse(mid, y + h, (b1 - b0) / 2 - 1, 3, col)


def chimney(c, shape, x, y, w, h, color=(180, 90, 70)):
    c.outlined_rrect(x, y - h, x + w, y + 4, 2, color, INK, OUT)
    c.outlined_rrect(x - 3, y - h - 5, x + w + 3, y - h + 2, 2, shade(color, 0.8), INK, OUT)
    shape.tops.append((x + w / 2, y - h - 6))


def puff(c, x, y, r, color=(250, 250, 250, 210)):
    c.circle(x, y, r, color)
    c.circle(x + r * 0.9, y - r * 0.5, r * 0.8, color)
    c.circle(x + r * 1.7, y - r * 1.2, r * 0.6, color)


def flag(c, x, base, h, color, wave=0):
    c.line(x, base, x, base - h, 3, INK)
    c.outlined_polygon([(x + 1, base - h), (x + 22, base - h + 5 + wave), (x + 1, base - h + 13)], color, INK, 2)
    c.outlined_circle(x, base - h - 2, 2.5, GOLD, INK, 1.5)


def bush(c, x, y, r, color=GRASS):
    c.circle(x, y, r + 1.5, INK)
    c.circle(x + r * 0.8, y + r * 0.2, r * 0.8 + 1.5, INK)
    c.circle(x, y, r - 1.5, color)
    c.circle(x + r * 0.8, y + r * 0.2, r * 0.8 - 1.5, shade(color, 0.9))
    c.circle(x - r * 0.3, y - r * 0.35, r * 0.3, shade(color, 1.2))


def flowers(c, x, y, color=(255, 120, 160)):
    for k, (dx, dy) in enumerate([(0, 0), (8, 3), (-8, 4), (4, -5)]):
        col = color if k % 2 == 0 else (255, 230, 90)
        c.circle(x + dx, y + dy, 3.5, INK)
        c.circle(x + dx, y + dy, 2.5, col)
        c.circle(x + dx, y + dy, 1, WHITE)


def tree(c, x, base, size):
    c.outlined_rrect(x - size * 0.1, base - size * 0.9, x + size * 0.1, base, 2, (140, 90, 50), INK, OUT)
    c.circle(x, base - size, size * 0.5 + 1.5, INK)
    c.circle(x, base - size, size * 0.5 - 1.5, GRASS)
    c.circle(x - size * 0.15, base - size * 1.12, size * 0.2, (150, 220, 100))
    c.circle(x + size * 0.2, base - size * 0.9, size * 0.08, (230, 60, 60))
    c.circle(x - size * 0.22, base - size * 0.8, size * 0.08, (230, 60, 60))


def fence(c, x0, x1, base, color=WHITE):
    c.rect(x0, base - 14, x1, base - 10, INK)
    c.rect(x0 + 1, base - 13, x1 - 1, base - 11, color)
    x = x0
    while x <= x1 - 5:
        c.outlined_polygon([(x, base), (x, base - 16), (x + 2.5, base - 19), (x + 5, base - 16), (x + 5, base)], color, INK, 2)
        x += 9


def crate(c, x, base, w, fruit, count=3):
    h = w * 0.55
    for k in range(count):
        fx = x + w * (k + 0.5) / count
        c.circle(fx, base - h - 2, w / count * 0.48 + 1.5, INK)
        c.circle(fx, base - h - 2, w / count * 0.48 - 1, fruit)
        c.circle(fx - 2, base - h - 4, 1.6, shade(fruit, 1.4))
    c.outlined_rrect(x, base - h, x + w, base, 2, (200, 140, 80), INK, OUT)
    c.rect(x + 2, base - h * 0.55, x + w - 2, base - h * 0.45, (160, 104, 56))


def round_sign(c, cx, cy, r, board=(255, 248, 230)):
    c.outlined_circle(cx, cy, r, board, INK, OUT)


def sign_bread(c, cx, cy, s):
    c.ellipse(cx, cy, s + 1.5, s * 0.6 + 1.5, INK)
    c.ellipse(cx, cy, s - 1, s * 0.6 - 1, (222, 150, 70))
    for k in (-1, 0, 1):
        c.line(cx + k * s * 0.4 - s * 0.12, cy - s * 0.28, cx + k * s * 0.4 + s * 0.12, cy + s * 0.2, 2, (170, 100, 40))


def sign_apple(c, cx, cy, s, color=(230, 60, 60)):
    c.circle(cx - s * 0.3, cy, s * 0.62 + 1.5, INK)
    c.circle(cx + s * 0.3, cy, s * 0.62 + 1.5, INK)
    c.circle(cx - s * 0.3, cy, s * 0.62 - 1, color)
    c.circle(cx + s * 0.3, cy, s * 0.62 - 1, color)
    c.circle(cx - s * 0.4, cy - s * 0.25, s * 0.16, shade(color, 1.5))
    c.line(cx, cy - s * 0.55, cx + s * 0.1, cy - s * 0.95, 2.5, (110, 70, 40))
    c.polygon([(cx + s * 0.1, cy - s * 0.8), (cx + s * 0.6, cy - s * 1.0), (cx + s * 0.3, cy - s * 0.65)], GRASS_DARK)


def sign_fish(c, cx, cy, s, color=(90, 160, 230)):
    body = [(-1.0, 0), (-0.4, -0.48), (0.3, -0.4), (0.62, 0), (0.3, 0.4), (-0.4, 0.48)]
    tail = [(0.5, 0), (1.0, -0.45), (0.9, 0), (1.0, 0.45)]
    c.outlined_polygon(transform(tail, cx, cy, s), shade(color, 0.85), INK, 2.5)
    c.outlined_polygon(transform(body, cx, cy, s), color, INK, 2.5)
    c.circle(cx - s * 0.62, cy - s * 0.1, s * 0.1, INK)
    c.line(cx - s * 0.25, cy - s * 0.3, cx - s * 0.25, cy + s * 0.3, 2, shade(color, 0.8))


def sign_orange(c, cx, cy, s):
    c.circle(cx, cy, s + 1.5, INK)
    c.circle(cx, cy, s - 1, (255, 150, 30))
    c.circle(cx, cy, s * 0.8, (255, 236, 190))
    for k in range(8):
        a = k * math.pi / 4 + math.pi / 8
        b = a + math.pi / 4 - 0.18
        c.polygon([(cx, cy), (cx + s * 0.72 * math.cos(a + 0.09), cy + s * 0.72 * math.sin(a + 0.09)),
                   (cx + s * 0.72 * math.cos(b), cy + s * 0.72 * math.sin(b))], (255, 176, 40))


def sign_cup(c, cx, cy, s, juice=(255, 120, 60)):
    c.line(cx + s * 0.1, cy - s * 0.6, cx + s * 0.45, cy - s * 1.15, 3, (240, 80, 120))
    c.outlined_polygon([(cx - s * 0.55, cy - s * 0.6), (cx + s * 0.55, cy - s * 0.6), (cx + s * 0.4, cy + s * 0.8),
                        (cx - s * 0.4, cy + s * 0.8)], juice, INK, 2.5)
    c.rect(cx - s * 0.5, cy - s * 0.6 + 1, cx + s * 0.5, cy - s * 0.35, WHITE)
    c.circle(cx - s * 0.2, cy + s * 0.15, s * 0.14, shade(juice, 1.4))


def sign_clock(c, cx, cy, r):
    c.outlined_circle(cx, cy, r, WHITE, INK, OUT)
    for k in range(12):
        a = k * math.pi / 6
        c.circle(cx + r * 0.72 * math.cos(a), cy + r * 0.72 * math.sin(a), 1.2, INK)
    c.line(cx, cy, cx, cy - r * 0.6, 2.5, INK)
    c.line(cx, cy, cx + r * 0.42, cy, 2.5, INK)


def wheat(c, x, base, h):
    c.line(x, base, x, base - h, 2, (200, 150, 50))
    for k in range(4):
        y = base - h + k * 5
        c.ellipse(x - 3, y + 2, 3, 5, (235, 190, 70))
        c.ellipse(x + 3, y + 2, 3, 5, (235, 190, 70))
    c.ellipse(x, base - h - 2, 2.5, 5, (235, 190, 70))


# ---------------------------------------------------------------------------
# The six buildings. Each draws level L (1 = smallest) and returns its Shape.

def farm(c, L):
    shape = Shape()
    ground(c, L)
    if L >= 5:  # windmill behind the barn
        c.outlined_polygon([(40, BASE - 4), (48, BASE - 120), (66, BASE - 120), (74, BASE - 4)], (240, 226, 200), INK, OUT)
        hub = (57, BASE - 122)
        for k in range(4):
            a = k * math.pi / 2 + 0.4
            tip = (hub[0] + 46 * math.cos(a), hub[1] + 46 * math.sin(a))
            side = (hub[0] + 40 * math.cos(a + 0.22), hub[1] + 40 * math.sin(a + 0.22))
            c.outlined_polygon([hub, tip, side], (250, 250, 245), INK, 2.5)
        c.outlined_circle(hub[0], hub[1], 5, (200, 80, 60), INK, 2)
        shape.walls.append((44, BASE - 118, 70, BASE - 6))
    if L >= 3:  # silo
        top = BASE - 70 - 14 * L
        dome(c, shape, 196, top, 17, (200, 205, 215))
        wall(c, shape, 179, top, 213, BASE - 4, (220, 224, 232))
        for y in range(int(top) + 12, BASE - 8, 12):
            c.rect(180, y, 212, y + 2, (170, 176, 190))
    w = 74 + 12 * L
    cx = 118 if L >= 3 else 128
    x0, x1 = cx - w / 2, cx + w / 2
    wall_top = BASE - 38 - 7 * L
    wall(c, shape, x0, wall_top, x1, BASE - 2, (206, 64, 56))
    for y in range(int(wall_top) + 8, BASE - 4, 8):
        c.rect(x0 + 2, y, x1 - 2, y + 1.2, (176, 48, 44))
    gambrel(c, shape, x0, x1, wall_top, 28 + 6 * L, (120, 66, 54))
    dw, dh = 24 + 3 * L, 26 + 3 * L
    c.outlined_rrect(cx - dw / 2, BASE - 2 - dh, cx + dw / 2, BASE, 2, WHITE, INK, OUT)
    c.rect(cx - dw / 2 + 3, BASE - dh + 1, cx + dw / 2 - 3, BASE - 3, (160, 50, 44))
    c.line(cx - dw / 2 + 4, BASE - dh + 2, cx + dw / 2 - 4, BASE - 4, 3, WHITE)
    c.line(cx + dw / 2 - 4, BASE - dh + 2, cx - dw / 2 + 4, BASE - 4, 3, WHITE)
    if L >= 2:
        window(c, shape, cx - 9, wall_top - 20 - 3 * L, cx + 9, wall_top - 4 - 3 * L)
        for k in range(2):
            hx = x1 + 6 - 26 * k if L < 3 else x0 - 8 + 26 * k
            c.outlined_rrect(hx - 12, BASE - 16, hx + 12, BASE + 4, 6, (240, 200, 90), INK, OUT)
            c.line(hx - 8, BASE - 6, hx + 8, BASE - 6, 1.5, (200, 150, 50))
    if L >= 4:  # crop rows
        for k in range(3):
            y = BASE + 6 + k * 7
            c.rrect(56 + k * 6, y - 3, 120 + k * 6, y + 3, 3, (150, 100, 60))
            for x in range(60 + k * 6, 118 + k * 6, 10):
                c.polygon([(x, y - 1), (x + 3, y - 9), (x + 6, y - 1)], GRASS_DARK)
                c.circle(x + 3, y, 2, (255, 140, 40))
    if L >= 5:
        c.line(cx, wall_top - 28 - 6 * L, cx, wall_top - 52 - 6 * L, 2.5, INK)
        star(c, cx, wall_top - 56 - 6 * L, 9)
        flowers(c, 200, BASE + 12)
    return shape


def bakery(c, L):
    shape = Shape()
    ground(c, L)
    if L >= 4:  # side shop
        wall(c, shape, 168, BASE - 66, 214, BASE - 2, (255, 200, 200))
        gable(c, shape, 168, 214, BASE - 66, 26, (200, 90, 90), 5)
        window(c, shape, 178, BASE - 52, 204, BASE - 26)
        round_sign(c, 191, BASE - 80, 9)
        wheat(c, 191, BASE - 74, 10)
    w = 70 + 12 * L
    cx = 110 if L >= 4 else 128
    x0, x1 = cx - w / 2, cx + w / 2
    wall_top = BASE - 44 - 5 * L - (30 if L >= 3 else 0)
    chimney(c, shape, x1 - 26, wall_top - 14, 12, 22 + 2 * L)
    wall(c, shape, x0, wall_top, x1, BASE - 2, (252, 232, 196))
    gable(c, shape, x0, x1, wall_top, 30 + 5 * L, (178, 96, 62))
    if L >= 5:
        c.line(x0 - 8, wall_top, cx, wall_top - 55, 3.5, GOLD)
        c.line(cx, wall_top - 55, x1 + 8, wall_top, 3.5, GOLD)
    door(c, cx, BASE - 2, 20, 32)
    win_top = BASE - 42
    window(c, shape, x0 + 8, win_top, cx - 16, BASE - 14, frame=(255, 240, 220), glass=(255, 220, 150))
    window(c, shape, cx + 16, win_top, x1 - 10, BASE - 14, frame=(255, 240, 220), glass=(255, 220, 150))
    for k in range(2 + (L >= 3)):
        sign_bread(c, x0 + 16 + k * 10, BASE - 20, 5)
    if L >= 2:
        awning(c, x0 + 2, x1 - 2, win_top - 14, 10, (255, 140, 50))
    if L >= 3:
        window_row(c, shape, x0 + 4, x1 - 4, wall_top + 8, wall_top + 28, 2 + (L >= 4))
    sign_y = wall_top - 12 - L
    round_sign(c, cx, sign_y, 11 + L)
    sign_bread(c, cx, sign_y, 7 + L * 0.6)
    if L >= 2:
        puff(c, x1 - 20, wall_top - 46 - 2 * L, 6 + L)
    if L >= 5:
        for k in range(7):
            t = k / 6
            bx = x0 + (x1 - x0) * t
            by = BASE - 58 + 8 * math.sin(t * math.pi)
            c.polygon([(bx - 5, by), (bx + 5, by), (bx, by + 9)], [(255, 90, 90), GOLD, (90, 180, 255)][k % 3])
        flowers(c, 44, BASE + 6)
    return shape


def greengrocer(c, L):
    shape = Shape()
    ground(c, L)
    if L >= 5:  # greenhouse
        glass = (190, 235, 245, 230)
        c.outlined_polygon([(30, BASE - 50), (52, BASE - 74), (74, BASE - 50)], glass, WHITE, 3)
        c.outlined_rrect(30, BASE - 50, 74, BASE - 2, 2, glass, WHITE, 3)
        for x in (41, 52, 63):
            c.rect(x - 1, BASE - 50, x + 1, BASE - 2, WHITE)
        for x in (38, 50, 62):
            bush(c, x, BASE - 12, 5)
        shape.walls.append((30, BASE - 50, 74, BASE - 2))
    w = 78 + 11 * L
    cx = 138 if L >= 5 else 128
    x0, x1 = cx - w / 2, cx + w / 2
    wall_top = BASE - 46 - 4 * L - (28 if L >= 3 else 0)
    wall(c, shape, x0, wall_top, x1, BASE - 2, (250, 246, 236))
    flat_roof(c, shape, x0, x1, wall_top, (90, 170, 80))
    if L >= 4:
        for k in range(4):
            bush(c, x0 + 12 + k * (w - 24) / 3, wall_top - 14, 7, (100, 190, 80))
    if L >= 3:
        window_row(c, shape, x0 + 4, x1 - 4, wall_top + 8, wall_top + 26, 3)
    door(c, cx, BASE - 2, 20, 30, (90, 150, 80))
    awning(c, x0 + 2, x1 - 2, BASE - 56, 12, (80, 180, 80))
    window(c, shape, x0 + 8, BASE - 38, cx - 16, BASE - 14)
    window(c, shape, cx + 16, BASE - 38, x1 - 10, BASE - 14)
    fruits = [(230, 60, 60), (255, 150, 30), (120, 200, 60), (255, 120, 40), (250, 210, 50)]
    spots = [x0 + 4, x1 - 34, x0 - 22, x1 + 4][:min(4, L)]
    for k, x in enumerate(spots):
        crate(c, x, BASE + 8, 30, fruits[k % len(fruits)])
    if L >= 2:
        sy = wall_top - 30 if L < 4 else wall_top - 40
        c.line(cx, wall_top - 8, cx, sy + 12, 3, INK)
        round_sign(c, cx, sy, 12 + L)
        sign_apple(c, cx, sy + 2, 8 + L * 0.6)
    if L >= 5:
        sparkle(c, cx + 22, sy - 14, 7, GOLD)
    return shape


def fishmarket(c, L):
    shape = Shape()
    ground(c, L)
    if L >= 2:  # water and a dock in front
        c.ellipse(128, BASE + 22, 70 + 10 * L, 12, (80, 170, 230))
        c.ellipse(118, BASE + 20, 40 + 6 * L, 5, (150, 210, 245))
        c.outlined_rrect(150, BASE + 2, 210, BASE + 14, 2, (190, 140, 90), INK, 2.5)
        for x in range(156, 208, 10):
            c.rect(x, BASE + 4, x + 1.5, BASE + 12, (150, 100, 60))
    if L >= 5:  # lighthouse
        for k in range(5):
            y0, y1 = BASE - 150 + k * 28, BASE - 122 + k * 28
            tx0, tx1 = 192 + k * 1.2 - 4, 218 - k * 1.2 + 4
            c.outlined_rrect(tx0, y0, tx1, y1, 1, (230, 70, 70) if k % 2 == 0 else WHITE, INK, 2.5)
        c.outlined_rrect(190, BASE - 170, 220, BASE - 150, 3, (255, 240, 150), INK, OUT)
        c.outlined_polygon([(186, BASE - 170), (205, BASE - 186), (224, BASE - 170)], (230, 70, 70), INK, OUT)
        c.circle(205, BASE - 160, 14, (255, 250, 180, 120))
        shape.walls.append((190, BASE - 150, 220, BASE - 12))
    if L >= 4:  # side tower
        wall(c, shape, 34, BASE - 96, 60, BASE - 4, (90, 150, 210))
        gable(c, shape, 34, 60, BASE - 96, 22, (50, 80, 140), 4)
        window(c, shape, 40, BASE - 84, 54, BASE - 66)
        flag(c, 47, BASE - 118, 18, (255, 200, 60))
        for gx, gy in ((84, 40), (104, 28)):
            c.polyline([(gx - 8, gy), (gx, gy - 4), (gx + 8, gy)], 2.5, INK)
    w = 70 + 11 * L
    cx = 122 if L >= 4 else 128
    if L >= 5:
        cx = 118
    x0, x1 = cx - w / 2, cx + w / 2
    wall_top = BASE - 42 - 5 * L - (26 if L >= 3 else 0)
    wall(c, shape, x0, wall_top, x1, BASE - 2, (120, 182, 226))
    for y in range(int(wall_top) + 7, BASE - 4, 7):
        c.rect(x0 + 2, y, x1 - 2, y + 1.2, (96, 156, 204))
    gable(c, shape, x0, x1, wall_top, 26 + 5 * L, (52, 82, 142))
    c.polyline([(x0 - 6, wall_top - 3), (x1 + 6, wall_top - 3)], 3, WHITE)
    door(c, cx, BASE - 2, 22, 30, (70, 100, 160))
    window(c, shape, x0 + 8, BASE - 40, cx - 17, BASE - 16)
    window(c, shape, cx + 17, BASE - 40, x1 - 10, BASE - 16)
    if L >= 3:
        window_row(c, shape, x0 + 4, x1 - 4, wall_top + 7, wall_top + 24, 3)
    sy = wall_top - 12 - 2 * L
    c.outlined_rrect(cx - 18 - L * 2, sy - 9 - L, cx + 18 + L * 2, sy + 9 + L, 5, (255, 248, 230), INK, OUT)
    sign_fish(c, cx, sy, 12 + L * 1.4)
    if L >= 2:
        c.outlined_rrect(160, BASE - 14, 196, BASE + 4, 2, (220, 240, 250), INK, 2.5)
        for k in range(3):
            sign_fish(c, 168 + k * 10, BASE - 16, 6, [(90, 160, 230), (240, 140, 120), (120, 190, 200)][k])
    if L >= 3:
        # a little boat on the water
        bx = 70
        c.outlined_polygon([(bx - 22, BASE + 14), (bx + 22, BASE + 14), (bx + 14, BASE + 24), (bx - 14, BASE + 24)], (240, 120, 70), INK, 2.5)
        c.line(bx, BASE + 14, bx, BASE - 14, 2.5, INK)
        c.outlined_polygon([(bx + 2, BASE - 12), (bx + 18, BASE + 10), (bx + 2, BASE + 10)], WHITE, INK, 2)
    return shape


def juicebar(c, L):
    shape = Shape()
    ground(c, L)

    def umbrella(x, col):
        c.line(x, BASE + 6, x, BASE - 40, 3, INK)
        c.outlined_polygon([(x - 26, BASE - 34), (x, BASE - 52), (x + 26, BASE - 34)], col, INK, OUT)
        c.outlined_rrect(x - 12, BASE - 8, x + 12, BASE - 4, 2, WHITE, INK, 2)
        sign_cup(c, x + 6, BASE - 16, 6, (255, 200, 60))

    if L >= 5:
        for x in (40, 214):
            c.line(x, BASE, x + 4, BASE - 86, 6, (150, 100, 60))
            for k in range(5):
                a = -math.pi / 2 + (k - 2) * 0.62
                c.line(x + 4, BASE - 86, x + 4 + 26 * math.cos(a), BASE - 86 + 26 * math.sin(a) + 10, 7, GRASS_DARK)
    w = 64 + 12 * L
    cx = 128
    x0, x1 = cx - w / 2, cx + w / 2
    wall_top = BASE - 40 - 5 * L - (28 if L >= 3 else 0)
    wall(c, shape, x0, wall_top, x1, BASE - 2, (255, 178, 196))
    flat_roof(c, shape, x0, x1, wall_top, (255, 140, 60))
    if L >= 3:
        window_row(c, shape, x0 + 4, x1 - 4, wall_top + 8, wall_top + 26, 2 + (L >= 4))
    # serving counter
    c.outlined_rrect(x0 + 8, BASE - 46, x1 - 10, BASE - 22, 3, (255, 240, 200), INK, OUT)
    c.rect(x0 + 11, BASE - 43, x1 - 13, BASE - 25, (250, 210, 140))
    for k in range(2 + L // 2):
        sign_cup(c, x0 + 20 + k * 16, BASE - 30, 5, [(255, 120, 60), (120, 210, 80), (240, 80, 120)][k % 3])
    c.outlined_rrect(x0 + 4, BASE - 22, x1 - 6, BASE - 2, 2, (255, 150, 170), INK, OUT)
    awning(c, x0 + 2, x1 - 2, BASE - 60, 11, (255, 200, 50), (255, 120, 60))
    sr = 13 + 2 * L
    sy = wall_top - 10 - sr
    c.line(cx, wall_top - 8, cx, sy, 3, INK)
    sign_orange(c, cx, sy, sr)
    if L >= 2:
        umbrella(x1 + 14 if L < 5 else x1 + 6, (80, 200, 200))
    if L >= 4:
        umbrella(x0 - 14 if L < 5 else x0 - 6, (255, 120, 160))
    if L >= 3:
        bush(c, x0 + 2, BASE - 4, 8, (120, 200, 80))
        c.circle(x0 + 2, BASE - 8, 2.5, (255, 150, 30))
    if L >= 5:
        sparkle(c, cx + sr + 8, sy - sr, 8, GOLD)
        sparkle(c, cx - sr - 10, sy - 4, 6, GOLD)
    return shape


def townhall(c, L):
    shape = Shape()
    ground(c, L)
    stone = (242, 238, 226)
    w = 80 + 12 * L
    cx = 128
    x0, x1 = cx - w / 2, cx + w / 2
    if L >= 4:  # wings
        for wx0, wx1 in ((x0 - 28, x0 + 4), (x1 - 4, x1 + 28)):
            wall(c, shape, wx0, BASE - 56, wx1, BASE - 2, (232, 226, 212))
            flat_roof(c, shape, wx0, wx1, BASE - 56, (80, 120, 200), 6)
            window(c, shape, wx0 + 8, BASE - 46, wx1 - 8, BASE - 22)
    wall_top = BASE - 52 - 7 * L
    pediment = 26 + 5 * L
    if L >= 5:  # clock drum and golden dome rising behind the pediment
        drum_top = wall_top - pediment - 26
        dome(c, shape, cx, drum_top, 22, GOLD)
        wall(c, shape, cx - 22, drum_top, cx + 22, wall_top - 10, stone)
        sign_clock(c, cx, drum_top + 13, 9)
        flag(c, cx, drum_top - 22, 20, (230, 70, 70), 2)
    wall(c, shape, x0, wall_top, x1, BASE - 8, stone, shading=False)
    gable(c, shape, x0 - 2, x1 + 2, wall_top, pediment, (90, 130, 210), 8)
    if L >= 3:
        sign_clock(c, cx, wall_top - pediment * 0.42, 6 + L)
    cols = 1 + L
    for k in range(cols + 1):
        px = x0 + 8 + k * (w - 16) / cols
        c.outlined_rrect(px - 4, wall_top + 4, px + 4, BASE - 10, 1, WHITE, INK, 2)
        c.rect(px - 6, wall_top + 2, px + 6, wall_top + 6, INK)
    door(c, cx, BASE - 8, 20, 30, (120, 80, 60))
    for k in range(2 + (L >= 3)):
        inset = k * 6
        c.outlined_rrect(x0 - 6 + inset + 6, BASE - 8 + k * 0 + 4 * k - 4, x1 + 6 - inset - 6, BASE - 4 + 4 * k, 1, (210, 206, 196), INK, 2)
    if L >= 2:
        flag(c, x0 + 6, wall_top - 8, 22, (80, 180, 90))
    if L >= 4:
        flag(c, x1 - 6, wall_top - 8, 22, (255, 190, 50))
        bush(c, x0 - 34, BASE - 2, 8)
        bush(c, x1 + 28, BASE - 2, 8)
    if L >= 5:
        flowers(c, x0 + 4, BASE + 10)
        flowers(c, x1 - 8, BASE + 10, (160, 120, 255))
    return shape


BUILDINGS = {
    "farm": farm,
    "bakery": bakery,
    "greengrocer": greengrocer,
    "fishmarket": fishmarket,
    "juicebar": juicebar,
    "townhall": townhall,
}


def damage(c, shape, rng):
    """Cracked walls, shattered windows, rubble and smoke over a drawn building."""
    c.tint(0.7, toward=(40, 30, 30), desaturate=0.35)
    for x0, y0, x1, y1 in shape.walls:
        for _ in range(max(1, int((x1 - x0) * (y1 - y0) / 2600)) + 1):
            x = rng.uniform(x0 + 6, x1 - 6)
            y = rng.uniform(y0 + 4, (y0 + y1) / 2)
            pts = [(x, y)]
            for _ in range(4):
                x += rng.uniform(-7, 7)
                y += rng.uniform(5, 10)
                if y > y1 - 2:
                    break
                pts.append((x, y))
            c.polyline(pts, 2.4, (40, 28, 28))
            if len(pts) > 2:
                bx, by = pts[1]
                c.polyline([(bx, by), (bx + rng.choice((-1, 1)) * rng.uniform(5, 9), by + rng.uniform(2, 6))], 1.8, (40, 28, 28))
    for x0, y0, x1, y1 in shape.windows:
        if rng.random() < 0.6:
            mx, my = rng.uniform(x0 + 3, x1 - 3), rng.uniform(y0 + 3, y1 - 3)
            c.polygon([(x0 + 3, y0 + 3), (x1 - 3, y0 + 3), (mx, my)], (30, 30, 40))
            c.polygon([(x0 + 3, y1 - 3), (mx, my), (x0 + 3, (y0 + y1) / 2)], (50, 50, 60))
    for _ in range(9):
        x = rng.uniform(60, 196)
        r = rng.uniform(3, 7)
        c.outlined_polygon([(x - r, BASE + 6), (x - r * 0.5, BASE + 6 - r), (x + r * 0.6, BASE + 6 - r * 0.8), (x + r, BASE + 6)],
                           rng.choice([(150, 140, 130), (120, 110, 105), (170, 100, 80)]), INK, 2)
    for k, (tx, ty) in enumerate(shape.tops[:3]):
        if k == 0:  # a small fire on the highest roof
            c.polygon([(tx - 9, ty + 6), (tx - 4, ty - 10), (tx, ty - 2), (tx + 4, ty - 16), (tx + 9, ty + 6)], (255, 110, 30))
            c.polygon([(tx - 5, ty + 6), (tx - 1, ty - 4), (tx + 3, ty - 8), (tx + 5, ty + 6)], (255, 220, 80))
        for j in range(4):
            r = 7 + j * 3 + rng.uniform(-1, 2)
            c.circle(tx + j * 6 + rng.uniform(-3, 3), ty - 10 - j * 13, r, (70, 66, 72, 170 - j * 25))


def draw_building(theme, level, broken):
    c = Canvas(256, 256)
    shape = BUILDINGS[theme](c, level)
    if broken:
        damage(c, shape, random.Random(f"{theme}-{level}"))
    return c


# ---------------------------------------------------------------------------
