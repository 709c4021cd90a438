"""The title banner, sky and ground, the hammer, the spin window's parts, the energy windows and the shield break."""
import math
import random

from art.canvas import Canvas, draw_text, shade, transform, vgrad
from art.palette import GOLD, GOLD_DARK, GOLD_LIGHT, GRASS, GRASS_DARK, INK, WHITE
from art.icons import bolt, energy_badge, shield, sparkle
from art.buildings import BUILDINGS, flowers, sign_apple, sign_orange
from art.tutorial import cloud, salad, wheel


def hammer_icon():
    """The hammer that works on an upgraded or repaired building: a steel head on a wooden
    handle, tilted as in mid-swing, with a spark where it strikes."""
    c = Canvas(256, 256)

    def shape(points):
        return transform(points, 140, 132, 1.0, -math.pi / 5)

    wood, wood_dark = (206, 140, 76), (150, 95, 50)
    steel, steel_dark, steel_light = (160, 170, 186), (118, 128, 146), (222, 228, 238)
    c.outlined_polygon(shape([(-14, -36), (14, -36), (16, 108), (-16, 108)]), wood, INK, 8)
    for y in (64, 80, 96):
        (x0, y0), (x1, y1) = shape([(-14, y), (14, y)])
        c.line(x0, y0, x1, y1, 6, wood_dark)
    c.outlined_polygon(shape([(-58, -98), (46, -98), (62, -84), (62, -46), (46, -32), (-58, -32)]), steel, INK, 8)
    c.outlined_polygon(shape([(-88, -108), (-56, -108), (-56, -22), (-88, -22)]), steel_dark, INK, 8)
    c.polygon(shape([(-48, -90), (40, -90), (40, -80), (-48, -80)]), steel_light)
    for x, y, r in ((40, 70, 20), (22, 112, 12), (70, 40, 10)):
        sparkle(c, x, y, r, GOLD)
    return c


def title_banner():
    c = Canvas(800, 400)
    c.outlined_rrect(20, 20, 780, 380, 60, vgrad(20, 380, (110, 196, 250), (200, 236, 255)), INK, 10)
    c.circle(712, 250, 40, (255, 230, 110))
    c.circle(712, 250, 31, (255, 210, 60))
    cloud(c, 60, 250, 18)
    c.ellipse(220, 440, 330, 150, GRASS_DARK)
    c.ellipse(600, 450, 320, 140, GRASS)
    for theme, level, x, y, s in (("bakery", 3, 40, 190, 0.8), ("townhall", 4, 270, 160, 1.0), ("greengrocer", 4, 520, 190, 0.8)):
        b = Canvas(256, 256)
        BUILDINGS[theme](b, level)
        c.paste(b, x, y, s)
    c.outlined_rrect(110, 40, 690, 200, 40, (255, 252, 240), INK, 8)
    draw_text(c, "MEAL", 400, 54, 9, (255, 140, 40), shadow=(200, 110, 30))
    draw_text(c, "VILLAGE", 400, 128, 8, (80, 170, 70), shadow=(40, 110, 40))
    sign_apple(c, 176, 96, 24)
    sign_orange(c, 624, 96, 26)
    # the banner is inset 20 px; clear what the hills drew outside it
    keep = Canvas(800, 400)
    keep.rrect(15, 15, 785, 385, 64, WHITE)
    for i in range(3, len(c.buf), 4):
        if keep.buf[i] == 0:
            c.buf[i] = 0
    return c


def sky():
    c = Canvas(512, 512)
    c.rect(0, 0, 512, 512, vgrad(0, 512, (86, 170, 240), (200, 236, 255)))
    for x, y, s in ((40, 120, 26), (300, 80, 20), (200, 260, 30), (420, 330, 18), (20, 420, 16)):
        cloud(c, x, y, s)
    return c


def ground_tile():
    c = Canvas(512, 256)
    c.rect(0, 0, 512, 256, vgrad(0, 256, (130, 206, 90), (96, 174, 70)))
    rng = random.Random("ground")
    for _ in range(70):
        x, y = rng.uniform(0, 512), rng.uniform(0, 256)
        col = rng.choice([GRASS_DARK, (150, 220, 100)])
        c.polygon([(x, y), (x + 3, y - 10), (x + 5, y), (x + 8, y - 8), (x + 10, y)], col)
    for _ in range(14):
        flowers(c, rng.uniform(10, 500), rng.uniform(10, 246), rng.choice([(255, 120, 160), (160, 120, 255), WHITE]))
    return c


# ---------------------------------------------------------------------------
# The spin window (hub, pointer, glow, banner), the energy windows and the shield break.

POINTER_RED = (222, 36, 48)


def spin_hub():
    c = Canvas(256, 256)
    c.circle(128, 136, 118, (0, 0, 0, 60))
    c.outlined_circle(128, 128, 116, GOLD, INK, 6)
    c.circle(128, 128, 101, GOLD_DARK)
    c.circle(128, 128, 93, vgrad(35, 221, (255, 112, 100), (196, 26, 48)))
    for k in range(16):
        a = k * math.pi / 8
        c.circle(128 + 108 * math.cos(a), 128 + 108 * math.sin(a), 4.5, GOLD_LIGHT)
    c.ellipse(128, 78, 62, 28, (255, 255, 255, 64))
    return c


def spin_pointer():
    c = Canvas(140, 200)
    c.circle(70, 62, 57, INK)
    c.polygon([(15, 76), (125, 76), (70, 199)], INK)
    c.circle(70, 62, 50, POINTER_RED)
    c.polygon([(23, 78), (117, 78), (70, 188)], POINTER_RED)
    c.polygon([(70, 78), (117, 78), (70, 188)], shade(POINTER_RED, 0.8))
    c.circle(70, 62, 24, INK)
    c.circle(70, 62, 20, GOLD_DARK)
    c.circle(70, 62, 16, GOLD)
    c.ellipse(64, 56, 6, 4, GOLD_LIGHT)
    c.ellipse(52, 40, 14, 8, (255, 255, 255, 80))
    return c


def spin_rays():
    c = Canvas(512, 512)
    cx = cy = 256
    rays = 18
    for reach, alpha in ((252, 40), (205, 40), (160, 40), (115, 40)):
        for k in range(rays):
            a0 = k * 2 * math.pi / rays
            a1 = a0 + math.pi / rays
            c.polygon([(cx, cy), (cx + reach * math.cos(a0), cy + reach * math.sin(a0)),
                       (cx + reach * math.cos(a1), cy + reach * math.sin(a1))], (255, 234, 140, alpha))
    for r, alpha in ((170, 24), (125, 28), (80, 32)):
        c.circle(cx, cy, r, (255, 246, 210, alpha))
    return c


def spin_banner():
    c = Canvas(760, 180)
    tail = (168, 28, 52)
    for side in (-1, 1):
        inner, outer = 380 + side * 250, 380 + side * 372
        c.outlined_polygon([(inner, 58), (outer, 58), (outer - side * 44, 108), (outer, 158), (inner, 158)], tail, INK, 6)
        c.polygon([(inner, 130), (inner + side * 40, 158), (inner, 158)], shade(tail, 0.7))
    c.outlined_rrect(86, 18, 674, 142, 32, vgrad(18, 142, (244, 78, 86), (192, 30, 56)), INK, 6)
    c.rrect(108, 28, 652, 58, 14, (255, 255, 255, 56))
    for x in range(126, 650, 44):
        c.circle(x, 128, 4, GOLD_LIGHT)
    return c


def spin_reveal():
    """The stage of a won reward: a dark disc in a gold ring, with short rays around it."""
    c = Canvas(512, 512)
    cx = cy = 256
    for k in range(24):
        a0 = k * 2 * math.pi / 24
        a1 = a0 + math.pi / 24
        c.polygon([(cx + 200 * math.cos(a0), cy + 200 * math.sin(a0)), (cx + 254 * math.cos(a0), cy + 254 * math.sin(a0)),
                   (cx + 254 * math.cos(a1), cy + 254 * math.sin(a1)), (cx + 200 * math.cos(a1), cy + 200 * math.sin(a1))],
                  (255, 226, 120, 170))
    c.circle(cx, cy, 206, INK)
    c.circle(cx, cy, 200, GOLD)
    c.circle(cx, cy, 186, GOLD_DARK)
    c.circle(cx, cy, 178, vgrad(78, 434, (92, 52, 170), (40, 20, 92)))
    for r, alpha in ((150, 40), (110, 40), (70, 40)):
        c.circle(cx, cy, r, (170, 120, 255, alpha))
    return c


def battery(c, cx, cy, w, h, level, fill):
    c.outlined_rrect(cx + w / 2 - 4, cy - h * 0.2, cx + w / 2 + 20, cy + h * 0.2, 6, (200, 200, 214), INK, 6)
    c.outlined_rrect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, 20, (244, 244, 250), INK, 7)
    room = w - 30
    if level > 0:
        c.rrect(cx - w / 2 + 15, cy - h / 2 + 15, cx - w / 2 + 15 + room * level, cy + h / 2 - 15, 10, fill)


def energy_empty():
    c = Canvas(256, 256)
    c.circle(128, 132, 112, (255, 255, 255, 70))
    battery(c, 120, 140, 176, 104, 0.12, (236, 72, 60))
    bolt(c, 120, 140, 40, (196, 196, 208))
    for x, y, s in ((188, 62, 16), (212, 36, 11)):
        draw_text(c, "Z", x, y, s / 5, (130, 70, 210))
    return c


def energy_full():
    c = Canvas(256, 256)
    c.circle(128, 132, 112, (255, 255, 255, 70))
    battery(c, 118, 150, 176, 104, 1.0, vgrad(100, 200, (190, 130, 255), (120, 60, 210)))
    bolt(c, 118, 150, 44)
    energy_badge(c, 196, 70, 42)
    sparkle(c, 60, 60, 14)
    sparkle(c, 40, 210, 10)
    return c


def energy_clock():
    c = Canvas(256, 256)
    for side in (-1, 1):
        c.outlined_circle(128 + side * 62, 58, 30, (236, 72, 60), INK, 6)
        c.line(128 + side * 40, 196, 128 + side * 62, 226, 10, INK)
    c.outlined_circle(128, 136, 92, (236, 72, 60), INK, 7)
    c.circle(128, 136, 74, WHITE)
    for k in range(12):
        a = k * math.pi / 6
        c.circle(128 + 62 * math.cos(a), 136 + 62 * math.sin(a), 4 if k % 3 else 6, INK)
    c.line(128, 136, 128, 88, 9, INK)
    c.line(128, 136, 164, 148, 8, INK)
    c.circle(128, 136, 9, GOLD)
    return c


def energy_meal():
    c = Canvas(256, 256)
    salad(c, 128, 132, 96)
    return c


def energy_wheel():
    c = Canvas(256, 256)
    wheel(c, 128, 144, 90)
    return c


def shield_intact():
    c = Canvas(256, 256)
    c.circle(128, 128, 116, (255, 255, 255, 60))
    shield(c, 128, 128, 112)
    sparkle(c, 210, 46, 14)
    return c


def shield_broken():
    c = Canvas(256, 256)
    rng = random.Random("shield")
    piece = Canvas(256, 256)
    shield(piece, 128, 128, 112, (110, 130, 170))
    piece.tint(0.85, toward=(60, 60, 70), desaturate=0.4)
    c.paste(piece, -10, 6, 1.0)
    crack = [(126, 14), (112, 62), (138, 104), (114, 150), (134, 196), (122, 244)]
    c.polyline(crack, 12, INK)
    c.polyline([(x + 3, y) for x, y in crack], 4, (220, 230, 245))
    for _ in range(7):
        x, y, r = rng.uniform(150, 240), rng.uniform(30, 220), rng.uniform(8, 16)
        a = rng.uniform(0, 6.3)
        c.outlined_polygon(transform([(0, -1), (0.8, 0.4), (-0.6, 0.7)], x, y, r, a), (170, 186, 210), INK, 3)
    return c


def shield_smoke():
    c = Canvas(360, 300)
    rng = random.Random("smoke")
    for k in range(16):
        a = rng.uniform(0, 2 * math.pi)
        d = rng.uniform(20, 110)
        x, y = 180 + d * math.cos(a), 160 + d * math.sin(a) * 0.7
        r = rng.uniform(34, 60) * (1 - d / 260)
        grey = rng.choice([150, 170, 190, 210])
        c.circle(x, y, r, (grey, grey, grey + 8, 150))
    for k in range(6):
        a = k * math.pi / 3 + 0.3
        c.circle(180 + 120 * math.cos(a), 160 + 90 * math.sin(a), 14, (120, 120, 130, 130))
    return c


# Meal quests: the quest window, the meals, the camera view, the panels a send shows, the
# weekly quest givers and the mailbox with its badge.
