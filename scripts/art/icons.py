"""Small icons (coins, stars, the sword, the shield, bolts, gifts) and the wheel's reward sprites."""
import math

from art.canvas import Canvas, shade, star_points, transform
from art.palette import GOLD, GOLD_DARK, GOLD_LIGHT, INK, WHITE


def coin(c, cx, cy, r, outline=INK):
    c.circle(cx, cy + r * 0.12, r + 2, outline)
    c.circle(cx, cy + r * 0.12, r - 1, GOLD_DARK)
    c.circle(cx, cy, r + 2, outline)
    c.circle(cx, cy, r - 1, GOLD)
    c.circle(cx, cy, r * 0.72, GOLD_DARK)
    c.circle(cx, cy, r * 0.64, GOLD)
    # A leaf embossed on the coin: this village's money grows on trees.
    leaf = [(0, -0.42), (0.26, -0.12), (0.2, 0.22), (0, 0.38), (-0.2, 0.22), (-0.26, -0.12)]
    c.polygon(transform(leaf, cx, cy, r), GOLD_DARK)
    c.line(cx, cy - r * 0.25, cx, cy + r * 0.45, max(1.5, r * 0.07), GOLD_DARK)
    c.ellipse(cx - r * 0.38, cy - r * 0.42, r * 0.16, r * 0.1, GOLD_LIGHT)


def coin_stack(c, cx, base_y, r, count):
    for k in range(count):
        y = base_y - k * r * 0.32
        c.ellipse(cx, y, r + 2, r * 0.42 + 2, INK)
        c.ellipse(cx, y, r - 1, r * 0.42 - 1, GOLD_DARK if k % 2 else GOLD)
    top = base_y - (count - 1) * r * 0.32
    c.ellipse(cx, top - 2, r - 1, r * 0.42 - 2, GOLD)
    c.ellipse(cx, top - 2, r * 0.6, r * 0.22, GOLD_LIGHT)


def star(c, cx, cy, r, fill=GOLD, outline=INK):
    pts = star_points(cx, cy, r, r * 0.48)
    c.outlined_polygon(pts, fill, outline, max(3, r * 0.09))
    c.polygon(star_points(cx - r * 0.05, cy - r * 0.05, r * 0.55, r * 0.26), GOLD_LIGHT if fill == GOLD else shade(fill, 1.3))


SWORD_BLADE = [(-0.13, -0.9), (0.0, -1.12), (0.13, -0.9), (0.13, 0.25), (-0.13, 0.25)]
SWORD_GUARD = [(-0.4, 0.2), (0.4, 0.2), (0.4, 0.38), (-0.4, 0.38)]
SWORD_GRIP = [(-0.08, 0.36), (0.08, 0.36), (0.08, 0.72), (-0.08, 0.72)]


def sword(c, cx, cy, size, angle=math.pi / 4):
    w = max(3, size * 0.05)
    blade = transform(SWORD_BLADE, cx, cy, size, angle)
    c.outlined_polygon(blade, (225, 235, 245), INK, w)
    c.polygon(transform([(0.0, -1.06), (0.09, -0.9), (0.09, 0.2), (0.0, 0.2)], cx, cy, size, angle), (170, 186, 205))
    c.outlined_polygon(transform(SWORD_GRIP, cx, cy, size, angle), (150, 82, 40), INK, w)
    c.outlined_polygon(transform(SWORD_GUARD, cx, cy, size, angle), GOLD, INK, w)
    px, py = transform([(0, 0.8)], cx, cy, size, angle)[0]
    c.outlined_circle(px, py, size * 0.09, GOLD, INK, w)


SHIELD = [(0, -0.9), (0.72, -0.62), (0.66, 0.12), (0.36, 0.6), (0, 0.9), (-0.36, 0.6), (-0.66, 0.12), (-0.72, -0.62)]


def shield(c, cx, cy, size, fill=(60, 130, 230)):
    w = max(3, size * 0.08)
    c.outlined_polygon(transform(SHIELD, cx, cy, size), (200, 210, 225), INK, w)
    c.polygon(transform(SHIELD, cx, cy, size * 0.78), fill)
    c.polygon(transform([(0, -0.9), (0.72, -0.62), (0.66, 0.12), (0.36, 0.6), (0, 0.9)], cx, cy, size * 0.78), shade(fill, 0.82))
    # A white cross on the face.
    c.rrect(cx - size * 0.09, cy - size * 0.5, cx + size * 0.09, cy + size * 0.5, size * 0.04, WHITE)
    c.rrect(cx - size * 0.42, cy - size * 0.2, cx + size * 0.42, cy - size * 0.02, size * 0.04, WHITE)


BOLT = [(0.12, -1.0), (-0.5, 0.12), (-0.06, 0.12), (-0.2, 1.0), (0.52, -0.2), (0.06, -0.2), (0.3, -1.0)]


def bolt(c, cx, cy, size, fill=(255, 214, 40)):
    w = max(3, size * 0.09)
    c.outlined_polygon(transform(BOLT, cx, cy, size), fill, INK, w)
    c.polygon(transform([(0.12, -0.9), (-0.36, 0.04), (-0.16, 0.04), (0.22, -0.9)], cx, cy, size), (255, 246, 170))


def energy_badge(c, cx, cy, r):
    c.outlined_circle(cx, cy, r, (130, 70, 210), INK, max(3, r * 0.1))
    c.circle(cx, cy - r * 0.08, r * 0.78, (160, 100, 235))
    bolt(c, cx, cy, r * 0.72)


def gift_box(c, cx, cy, size, box=(236, 84, 110), ribbon=GOLD):
    w = max(3, size * 0.05)
    c.outlined_rrect(cx - size * 0.7, cy - size * 0.25, cx + size * 0.7, cy + size * 0.75, size * 0.08, box, INK, w)
    c.outlined_rrect(cx - size * 0.8, cy - size * 0.5, cx + size * 0.8, cy - size * 0.2, size * 0.08, shade(box, 1.15), INK, w)
    c.rect(cx - size * 0.12, cy - size * 0.48, cx + size * 0.12, cy + size * 0.72, ribbon)
    c.outlined_circle(cx - size * 0.24, cy - size * 0.62, size * 0.18, ribbon, INK, w)
    c.outlined_circle(cx + size * 0.24, cy - size * 0.62, size * 0.18, ribbon, INK, w)
    c.outlined_circle(cx, cy - size * 0.52, size * 0.12, shade(ribbon, 0.9), INK, w)


def sparkle(c, cx, cy, r, color=WHITE):
    c.polygon(star_points(cx, cy, r, r * 0.22, 4), color)


def draw_gift(kind):
    c = Canvas(256, 256)
    c.circle(128, 132, 112, (255, 255, 255, 70))
    if kind == 1:
        coin_stack(c, 92, 198, 46, 5)
        coin(c, 150, 120, 64)
        sparkle(c, 214, 62, 14)
        sparkle(c, 60, 72, 10)
    elif kind == 2:
        star(c, 128, 134, 104)
        sparkle(c, 214, 48, 14)
        sparkle(c, 44, 210, 10)
    elif kind == 3:
        sword(c, 124, 136, 108)
        sparkle(c, 206, 52, 14)
    elif kind == 4:
        shield(c, 128, 128, 112)
        sparkle(c, 208, 48, 12)
    elif kind == 5:
        energy_badge(c, 128, 128, 100)
        sparkle(c, 214, 44, 14)
    elif kind == 6:
        gift_box(c, 128, 150, 96)
        coin(c, 64, 196, 44)
        shield(c, 198, 182, 52)
        energy_badge(c, 128, 62, 44)
    return c


# ---------------------------------------------------------------------------
# Building parts. Every building stands on BASE; level L grows its footprint and adds parts.
