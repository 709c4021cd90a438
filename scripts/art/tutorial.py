"""The tutorial slides and the pictures they share with other windows (clouds, arrows, the wheel, a salad, a camera)."""
import math
import random

from art.canvas import Canvas, draw_text, mix, text_width, transform, vgrad
from art.palette import GOLD, GRASS, GRASS_DARK, INK, SKY, WHITE
from art.icons import bolt, coin, coin_stack, energy_badge, gift_box, shield, sparkle, star, sword
from art.buildings import bakery, damage, fishmarket, townhall


# Tutorial slides (portrait), title banner, sky and ground.

SLIDE_W, SLIDE_H = 540, 960


def cloud(c, x, y, s, color=WHITE):
    c.circle(x, y, s, color)
    c.circle(x + s * 1.1, y - s * 0.4, s * 1.2, color)
    c.circle(x + s * 2.3, y, s * 0.9, color)
    c.rrect(x - s * 0.2, y - s * 0.2, x + s * 2.6, y + s * 0.9, s * 0.5, color)


def arrow(c, x0, y0, x1, y1, color=(255, 140, 40), width=16):
    ang = math.atan2(y1 - y0, x1 - x0)
    head = width * 1.6
    bx, by = x1 - math.cos(ang) * head, y1 - math.sin(ang) * head
    nx, ny = -math.sin(ang), math.cos(ang)
    tip = [(x1, y1), (bx + nx * head, by + ny * head), (bx - nx * head, by - ny * head)]
    c.line(x0, y0, bx, by, width + 8, INK)
    c.outlined_polygon(tip, color, INK, 8)
    c.line(x0, y0, bx, by, width, color)


def badge_text(c, text, cx, cy, cell, fill, color=WHITE):
    w = text_width(text, cell) + cell * 4
    h = cell * 11
    c.outlined_rrect(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, h / 2, fill, INK, 6)
    draw_text(c, text, cx, cy - cell * 3.5, cell, color)


def slide_frame(number, title, subtitle, top_color, bottom_color):
    """subtitle: up to two short lines (17 characters fit)."""
    c = Canvas(SLIDE_W, SLIDE_H)
    c.rect(0, 0, SLIDE_W, SLIDE_H, vgrad(0, SLIDE_H, top_color, bottom_color))
    cloud(c, 40, 270, 26, mix(top_color, WHITE, 0.6))
    cloud(c, 380, 330, 20, mix(top_color, WHITE, 0.55))
    c.ellipse(270, 1010, 420, 220, GRASS_DARK)
    c.ellipse(270, 1020, 400, 200, GRASS)
    # heading plate
    c.outlined_rrect(40, 46, 500, 236, 36, (255, 252, 240), INK, 8)
    draw_text(c, title, 270, 72, 9, (255, 140, 40), shadow=(230, 200, 160))
    for k, line in enumerate(subtitle):
        draw_text(c, line, 270, 150 + k * 40, 4, INK)
    # progress dots
    for k in range(5):
        x = 270 + (k - 2) * 34
        c.outlined_circle(x, 912, 10, (255, 140, 40) if k == number - 1 else WHITE, INK, 4)
    return c


def tutorial_sign_up():
    c = slide_frame(1, "WELCOME", ["SIGN UP BY MAIL", "THEN LOG IN"], (120, 200, 250), (200, 236, 255))
    # envelope
    ex0, ey0, ex1, ey1 = 110, 290, 430, 500
    c.outlined_rrect(ex0, ey0, ex1, ey1, 18, WHITE, INK, 8)
    c.polygon([(ex0 + 6, ey0 + 12), (270, 420), (ex1 - 6, ey0 + 12)], (230, 236, 245))
    c.polyline([(ex0 + 10, ey0 + 14), (270, 420), (ex1 - 10, ey0 + 14)], 8, INK)
    c.polyline([(ex0 + 10, ey1 - 10), (220, 400)], 6, (200, 206, 220))
    c.polyline([(ex1 - 10, ey1 - 10), (320, 400)], 6, (200, 206, 220))
    # verified badge
    c.outlined_circle(420, 300, 48, (90, 200, 90), INK, 8)
    c.polyline([(398, 302), (414, 320), (446, 284)], 12, WHITE)
    arrow(c, 270, 530, 270, 630)
    # a phone with the game on it
    c.outlined_rrect(190, 660, 350, 880, 24, (60, 70, 90), INK, 8)
    c.rrect(204, 684, 336, 850, 10, vgrad(684, 850, SKY, (200, 240, 255)))
    c.rect(204, 810, 336, 850, GRASS)
    house = Canvas(256, 256)
    townhall(house, 3)
    c.paste(house, 214, 700, 0.44)
    c.circle(270, 866, 7, (120, 130, 150))
    return c


def tutorial_upgrade():
    c = slide_frame(2, "UPGRADE", ["SPEND COINS TO", "GROW BUILDINGS"], (255, 214, 120), (255, 244, 210))
    small, big = Canvas(256, 256), Canvas(256, 256)
    bakery(small, 1)
    bakery(big, 4)
    c.paste(small, -20, 470, 1.2)
    c.paste(big, 170, 520, 1.45)
    arrow(c, 150, 560, 290, 520, (90, 200, 90))
    coin_stack(c, 120, 420, 40, 4)
    coin(c, 190, 340, 50)
    badge_text(c, "-500", 380, 340, 6, (230, 80, 80))
    for x, y in ((440, 520), (470, 600), (90, 640)):
        sparkle(c, x, y, 16, GOLD)
    return c


def wheel(c, cx, cy, r):
    colors = [(255, 110, 110), (255, 196, 60), (120, 210, 100), (90, 170, 240), (190, 120, 240)]
    c.circle(cx, cy, r + 14, INK)
    c.circle(cx, cy, r + 8, GOLD)
    for k in range(10):
        a0 = -math.pi / 2 + k * math.pi / 5 - math.pi / 10
        pts = [(cx, cy)] + [(cx + r * math.cos(a0 + t * math.pi / 5 / 12), cy + r * math.sin(a0 + t * math.pi / 5 / 12))
                            for t in range(13)]
        c.polygon(pts, colors[k % 5])
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5 - math.pi / 10
        c.line(cx, cy, cx + r * math.cos(a), cy + r * math.sin(a), 4, WHITE)
    icons = [lambda x, y: sword(c, x, y, 26), lambda x, y: shield(c, x, y, 24), lambda x, y: bolt(c, x, y, 24),
             lambda x, y: coin(c, x, y, 20), lambda x, y: star(c, x, y, 22)]
    for k in range(10):
        a = -math.pi / 2 + k * math.pi / 5
        icons[k % 5](cx + r * 0.68 * math.cos(a), cy + r * 0.68 * math.sin(a))
    for k in range(20):
        a = k * math.pi / 10
        c.outlined_circle(cx + (r + 8) * math.cos(a), cy + (r + 8) * math.sin(a), 4, WHITE, INK, 2)
    c.outlined_circle(cx, cy, 30, GOLD, INK, 6)
    c.outlined_polygon([(cx - 26, cy - r - 34), (cx + 26, cy - r - 34), (cx, cy - r + 14)], (230, 70, 70), INK, 6)


def tutorial_spin():
    c = slide_frame(3, "SPIN", ["SPIN THE WHEEL", "WITH ENERGY"], (190, 150, 250), (240, 226, 255))
    wheel(c, 270, 470, 180)
    energy_badge(c, 100, 720, 60)
    badge_text(c, "-1", 100, 812, 5, (130, 70, 210))
    arrow(c, 170, 720, 250, 720)
    coin(c, 310, 716, 40)
    shield(c, 404, 712, 44)
    gift_box(c, 480, 730, 34)
    return c


def salad(c, cx, cy, r):
    c.ellipse(cx, cy + r * 0.12, r * 1.12, r * 0.6, (60, 60, 80, 60))
    c.outlined_circle(cx, cy, r, WHITE, INK, 8)
    c.circle(cx, cy, r * 0.78, (235, 240, 245))
    rng = random.Random("salad")
    for _ in range(34):
        a = rng.uniform(0, 2 * math.pi)
        d = r * 0.62 * math.sqrt(rng.random())
        x, y = cx + d * math.cos(a), cy + d * math.sin(a)
        leaf = [(0, -1), (0.55, -0.3), (0.4, 0.6), (0, 1), (-0.4, 0.6), (-0.55, -0.3)]
        c.outlined_polygon(transform(leaf, x, y, r * 0.2, rng.uniform(0, 6.3)),
                           rng.choice([(120, 200, 80), (90, 170, 60), (150, 215, 100)]), INK, 3)
    for k in range(5):
        a = k * 2 * math.pi / 5 + 0.3
        x, y = cx + r * 0.42 * math.cos(a), cy + r * 0.42 * math.sin(a)
        c.outlined_circle(x, y, r * 0.13, (240, 70, 60), INK, 3)
        c.circle(x, y, r * 0.06, (255, 160, 140))
    for k in range(4):
        a = k * math.pi / 2 + 1.0
        x, y = cx + r * 0.22 * math.cos(a), cy + r * 0.22 * math.sin(a)
        c.outlined_rrect(x - 14, y - 5, x + 14, y + 5, 5, (255, 150, 40), INK, 3)


def camera(c, cx, cy, s):
    c.outlined_rrect(cx - s, cy - s * 0.62, cx + s, cy + s * 0.7, s * 0.2, (70, 80, 100), INK, 6)
    c.outlined_rrect(cx - s * 0.4, cy - s * 0.85, cx + s * 0.3, cy - s * 0.55, 6, (70, 80, 100), INK, 6)
    c.outlined_circle(cx, cy + s * 0.05, s * 0.46, (170, 190, 210), INK, 6)
    c.circle(cx, cy + s * 0.05, s * 0.28, (40, 50, 70))
    c.circle(cx - s * 0.1, cy - s * 0.06, s * 0.08, WHITE)
    c.circle(cx + s * 0.7, cy - s * 0.38, s * 0.08, (255, 90, 90))


def tutorial_meal():
    c = slide_frame(4, "EAT WELL", ["SNAP YOUR MEAL", "OR WRITE A NOTE"], (140, 220, 170), (225, 250, 232))
    salad(c, 250, 430, 150)
    camera(c, 430, 300, 64)
    arrow(c, 270, 600, 270, 660, (90, 200, 90))
    energy_badge(c, 170, 760, 64)
    gift_box(c, 370, 770, 62)
    badge_text(c, "+ENERGY", 170, 856, 4, (130, 70, 210))
    badge_text(c, "GIFTS", 370, 856, 4, (236, 84, 110))
    return c


def tutorial_raid():
    c = slide_frame(5, "RAID", ["RAID FRIENDS", "TAKE THEIR COINS"], (255, 160, 130), (255, 228, 210))
    target = Canvas(256, 256)
    damage(target, fishmarket(target, 3), random.Random("tutorial"))
    c.paste(target, 60, 300, 1.6)
    sword(c, 390, 360, 110, -math.pi / 4 - 0.3)
    for x, y in ((120, 740), (200, 700), (290, 730)):
        coin(c, x, y, 34)
    arrow(c, 330, 730, 420, 730, (255, 196, 40))
    c.outlined_rrect(420, 690, 500, 790, 24, (170, 110, 60), INK, 6)
    c.rect(436, 676, 484, 696, (140, 90, 50))
    shield(c, 110, 340, 46, (150, 150, 160))
    c.line(76, 306, 144, 374, 10, (230, 60, 60))
    c.line(144, 306, 76, 374, 10, (230, 60, 60))
    return c
