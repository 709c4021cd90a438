"""The meal quests' pictures."""
import math
import random

from art.canvas import Canvas, shade, transform, vgrad
from art.palette import GOLD, GOLD_LIGHT, INK, WHITE
from art.icons import sparkle
from art.tutorial import camera, salad


PARCHMENT = (255, 246, 222)
PARCHMENT_DARK = (238, 214, 168)
WOOD = (170, 112, 64)
WOOD_DARK = (120, 76, 42)
LEAF = (110, 190, 80)
LEAF_DARK = (70, 140, 60)


def quest_board():
    """The quest window's board: a parchment sheet in a wooden frame with a ribbon on top."""
    c = Canvas(500, 850)
    c.rrect(6, 16, 494, 846, 40, (60, 40, 30, 70))
    c.outlined_rrect(10, 10, 490, 838, 36, WOOD, INK, 8)
    for k in range(6):
        y = 40 + k * 140
        c.line(24, y, 476, y + 10, 3, shade(WOOD, 0.88))
    c.outlined_rrect(34, 60, 466, 812, 22, PARCHMENT, WOOD_DARK, 6)
    c.rect(40, 66, 460, 140, vgrad(66, 140, (255, 236, 190), PARCHMENT))
    rng = random.Random("board")
    for _ in range(70):
        x, y = rng.uniform(50, 450), rng.uniform(160, 790)
        c.circle(x, y, rng.uniform(1, 3), (238, 222, 186, 120))
    # header ribbon with leaves
    c.outlined_polygon([(60, 20), (440, 20), (470, 56), (440, 92), (60, 92), (30, 56)], (236, 96, 70), INK, 6)
    c.rect(66, 30, 434, 40, (255, 140, 110))
    for x in (96, 404):
        for a in (-0.6, 0.6):
            leaf = [(0, -1), (0.45, -0.2), (0.3, 0.7), (0, 1), (-0.3, 0.7), (-0.45, -0.2)]
            c.outlined_polygon(transform(leaf, x + a * 22, 56, 22, a), LEAF, INK, 3)
    return c


def oats_bowl(c, cx, cy, r):
    c.ellipse(cx, cy + r * 0.5, r * 1.1, r * 0.3, (60, 60, 80, 60))
    c.outlined_polygon([(cx - r, cy), (cx + r, cy), (cx + r * 0.75, cy + r * 0.6), (cx - r * 0.75, cy + r * 0.6)],
                       (120, 170, 230), INK, 6)
    c.ellipse(cx, cy, r, r * 0.28, INK)
    c.ellipse(cx, cy, r - 5, r * 0.28 - 5, (245, 226, 180))
    rng = random.Random("oats")
    for _ in range(24):
        x = cx + rng.uniform(-0.75, 0.75) * r
        y = cy + rng.uniform(-0.15, 0.15) * r
        c.ellipse(x, y, 7, 4, (225, 196, 140))
    for k, col in enumerate(((230, 50, 70), (70, 90, 200), (230, 50, 70))):
        c.outlined_circle(cx - r * 0.35 + k * r * 0.35, cy - r * 0.08, r * 0.13, col, INK, 3)
    # banana slices
    for k in range(3):
        c.outlined_circle(cx + r * 0.5, cy - r * 0.1 + k * 10 - 10, r * 0.1, (255, 236, 150), INK, 2)


def fish_plate(c, cx, cy, r):
    c.ellipse(cx, cy + r * 0.18, r * 1.1, r * 0.52, (60, 60, 80, 60))
    c.outlined_circle(cx, cy, r, WHITE, INK, 8)
    c.circle(cx, cy, r * 0.8, (236, 240, 246))
    fish = [(-0.7, 0), (-0.3, -0.32), (0.3, -0.3), (0.62, 0), (0.3, 0.3), (-0.3, 0.32)]
    c.outlined_polygon(transform(fish, cx - r * 0.05, cy - r * 0.15, r * 0.7), (250, 150, 110), INK, 5)
    c.outlined_polygon(transform([(0.6, 0), (0.95, -0.3), (0.95, 0.3)], cx - r * 0.05, cy - r * 0.15, r * 0.7),
                       (240, 120, 90), INK, 5)
    c.circle(cx - r * 0.4, cy - r * 0.2, r * 0.05, INK)
    for k in range(3):
        c.line(cx - r * 0.15 + k * r * 0.16, cy - r * 0.32, cx - r * 0.1 + k * r * 0.16, cy + 0.0 * r, 3,
               (230, 120, 90))
    for k in range(5):
        x = cx - r * 0.5 + k * r * 0.25
        leaf = [(0, -1), (0.5, -0.2), (0.35, 0.7), (0, 1), (-0.35, 0.7), (-0.5, -0.2)]
        c.outlined_polygon(transform(leaf, x, cy + r * 0.42, r * 0.16, k * 0.7), rng_leaf(k), INK, 3)


def rng_leaf(k):
    return (LEAF, LEAF_DARK, (150, 215, 100))[k % 3]


def meal_icon(meal):
    c = Canvas(256, 256)
    backs = {"breakfast": (255, 214, 120), "lunch": (170, 226, 140), "dinner": (160, 180, 240)}
    c.outlined_circle(128, 128, 116, backs[meal], INK, 8)
    c.circle(128, 118, 96, shade(backs[meal], 1.12))
    if meal == "breakfast":
        # the sun rising over the bowl
        c.circle(190, 70, 26, (255, 240, 120))
        oats_bowl(c, 124, 136, 82)
    elif meal == "lunch":
        salad(c, 128, 132, 84)
    else:
        c.circle(70, 64, 22, (250, 250, 210))
        c.circle(80, 58, 20, shade(backs[meal], 1.12))
        fish_plate(c, 128, 140, 84)
    return c


def camera_button():
    c = Canvas(256, 256)
    c.outlined_circle(128, 128, 116, (90, 170, 230), INK, 8)
    c.circle(128, 116, 100, (120, 196, 246))
    camera(c, 128, 134, 70)
    return c


def shutter():
    c = Canvas(256, 256)
    c.circle(128, 134, 120, (40, 40, 60, 80))
    c.outlined_circle(128, 128, 116, WHITE, INK, 8)
    c.outlined_circle(128, 128, 84, (240, 70, 70), INK, 6)
    c.circle(128, 116, 66, (255, 120, 110))
    c.circle(104, 96, 16, (255, 220, 210))
    return c


def camera_body():
    """Behind the camera feed: a camera's dark body with a lens ring and a flash."""
    c = Canvas(500, 700)
    c.rrect(8, 16, 492, 696, 48, (20, 20, 30, 90))
    c.outlined_rrect(10, 40, 490, 690, 44, (62, 70, 88), INK, 8)
    c.outlined_rrect(150, 10, 350, 60, 14, (62, 70, 88), INK, 8)
    c.rect(156, 44, 344, 56, (62, 70, 88))
    c.outlined_rrect(40, 120, 460, 560, 26, (24, 26, 34), INK, 6)
    c.outlined_circle(420, 82, 18, (255, 240, 170), INK, 4)
    for k in range(3):
        c.rrect(60 + k * 30, 74, 76 + k * 30, 90, 4, (120, 130, 150))
    c.rect(24, 600, 476, 606, (80, 90, 110))
    return c


def viewfinder():
    """Drawn over the feed: corner brackets and a centre mark, transparent in between."""
    c = Canvas(400, 300)
    arm, w = 46, 8
    for x, y, dx, dy in ((14, 14, 1, 1), (386, 14, -1, 1), (14, 286, 1, -1), (386, 286, -1, -1)):
        c.line(x, y, x + dx * arm, y, w, (255, 255, 255, 220))
        c.line(x, y, x, y + dy * arm, w, (255, 255, 255, 220))
    c.line(186, 150, 214, 150, 4, (255, 255, 255, 170))
    c.line(200, 136, 200, 164, 4, (255, 255, 255, 170))
    return c


def sent_card():
    """The confirmation: a card with a sealed envelope and a green tick."""
    c = Canvas(450, 260)
    c.rrect(6, 12, 446, 258, 30, (40, 40, 60, 70))
    c.outlined_rrect(8, 8, 442, 250, 28, PARCHMENT, INK, 6)
    ex0, ey0, ex1, ey1 = 175, 22, 275, 86
    c.outlined_rrect(ex0, ey0, ex1, ey1, 8, WHITE, INK, 5)
    c.polyline([(ex0 + 4, ey0 + 4), (225, 60), (ex1 - 4, ey0 + 4)], 5, INK)
    c.outlined_circle(270, 82, 20, (90, 200, 90), INK, 4)
    c.polyline([(260, 82), (268, 90), (281, 74)], 5, WHITE)
    return c


def reward_card():
    """The reward panel: rays behind a golden plate."""
    c = Canvas(300, 170)
    for k in range(16):
        a = k * math.pi / 8
        c.polygon([(150, 85), (150 + 190 * math.cos(a - 0.09), 85 + 190 * math.sin(a - 0.09)),
                   (150 + 190 * math.cos(a + 0.09), 85 + 190 * math.sin(a + 0.09))], (255, 236, 150, 150))
    keep = Canvas(300, 170)
    keep.rrect(0, 0, 300, 170, 40, WHITE)
    for i in range(3, len(c.buf), 4):
        if keep.buf[i] == 0:
            c.buf[i] = 0
    c.outlined_rrect(30, 30, 270, 140, 30, GOLD, INK, 6)
    c.rrect(40, 38, 260, 70, 16, GOLD_LIGHT)
    sparkle(c, 40, 34, 12)
    sparkle(c, 262, 140, 10)
    return c


def reply_card():
    """The reviewer's reply: a speech bubble with a small reviewer's badge."""
    c = Canvas(450, 200)
    c.outlined_rrect(8, 8, 442, 160, 30, WHITE, INK, 6)
    c.outlined_polygon([(60, 156), (100, 156), (54, 196)], WHITE, INK, 6)
    c.rect(62, 150, 98, 160, WHITE)
    c.outlined_circle(36, 36, 22, (90, 200, 90), INK, 4)
    c.polyline([(26, 36), (34, 44), (47, 28)], 5, WHITE)
    return c


def scroll():
    c = Canvas(400, 200)
    c.outlined_rrect(30, 30, 370, 170, 12, PARCHMENT, INK, 6)
    for x in (30, 370):
        c.outlined_rrect(x - 22, 14, x + 22, 186, 20, PARCHMENT_DARK, INK, 6)
        c.rect(x - 4, 22, x + 4, 178, shade(PARCHMENT_DARK, 0.9))
    for k in range(4):
        c.line(80, 70 + k * 24, 320 - (k % 2) * 60, 70 + k * 24, 5, (200, 180, 140))
    c.outlined_circle(300, 150, 16, (220, 60, 60), INK, 3)
    return c


def face(c, cx, cy, s, eye_gap=0.32):
    for side in (-1, 1):
        c.circle(cx + side * s * eye_gap, cy, s * 0.1, INK)
        c.circle(cx + side * s * eye_gap + s * 0.03, cy - s * 0.03, s * 0.035, WHITE)
    c.polyline([(cx - s * 0.16, cy + s * 0.2), (cx, cy + s * 0.3), (cx + s * 0.16, cy + s * 0.2)], max(3, s * 0.05), INK)
    for side in (-1, 1):
        c.circle(cx + side * s * 0.5, cy + s * 0.18, s * 0.09, (255, 150, 160, 170))


def giver(kind):
    """The weekly quests' givers: a squirrel with a nut, a lemon and a salad bowl."""
    c = Canvas(256, 256)
    c.ellipse(128, 236, 86, 14, (40, 60, 40, 70))
    if kind == "nuts":
        tail = [(0.2, 0.8), (0.85, 0.3), (0.95, -0.4), (0.6, -0.85), (0.35, -0.5), (0.5, 0.0), (0.1, 0.5)]
        c.outlined_polygon(transform(tail, 150, 130, 100), (200, 120, 60), INK, 6)
        c.outlined_circle(110, 160, 62, (190, 110, 55), INK, 6)
        c.ellipse(110, 175, 36, 40, (240, 205, 160))
        c.outlined_circle(110, 92, 50, (190, 110, 55), INK, 6)
        for side in (-1, 1):
            c.outlined_polygon([(110 + side * 24, 52), (110 + side * 44, 30), (110 + side * 40, 66)],
                               (190, 110, 55), INK, 5)
        face(c, 110, 92, 50)
        # the nut
        c.outlined_circle(150, 172, 26, (170, 110, 60), INK, 5)
        c.outlined_rrect(128, 140, 172, 158, 8, (120, 80, 45), INK, 4)
    elif kind == "lemon":
        c.outlined_polygon([(128, 24), (150, 40), (106, 40)], LEAF_DARK, INK, 4)
        c.ellipse(128, 136, 96, 92, INK)
        c.ellipse(128, 136, 88, 84, (255, 226, 60))
        c.ellipse(110, 108, 40, 26, (255, 246, 170))
        c.outlined_polygon([(40, 136), (24, 128), (24, 144)], (255, 226, 60), INK, 4)
        c.outlined_polygon([(216, 136), (232, 128), (232, 144)], (255, 226, 60), INK, 4)
        face(c, 128, 140, 80)
        c.outlined_polygon(transform([(0, -1), (0.5, -0.2), (0.35, 0.7), (0, 1), (-0.35, 0.7), (-0.5, -0.2)],
                                     152, 36, 22, 1.0), LEAF, INK, 3)
    else:
        salad(c, 128, 120, 92)
        c.outlined_rrect(70, 160, 186, 212, 22, (255, 255, 255), INK, 5)
        face(c, 128, 176, 60, 0.4)
    return c


def mailbox():
    c = Canvas(256, 256)
    c.outlined_rrect(116, 140, 140, 244, 6, WOOD, INK, 5)
    c.outlined_rrect(42, 70, 214, 160, 20, (70, 130, 230), INK, 6)
    c.outlined_rrect(42, 40, 214, 110, 40, (90, 150, 245), INK, 6)
    c.rect(48, 88, 208, 104, (90, 150, 245))
    c.outlined_rrect(58, 72, 120, 140, 10, (50, 100, 200), INK, 4)
    c.outlined_polygon([(196, 42), (204, 42), (204, 120), (196, 120)], INK, INK, 2)
    c.outlined_rrect(204, 42, 244, 68, 4, (240, 70, 70), INK, 4)
    env = (78, 82, 108, 104)
    c.outlined_rrect(*env, 3, WHITE, INK, 3)
    c.polyline([(80, 84), (93, 95), (106, 84)], 3, INK)
    return c


def badge():
    c = Canvas(96, 96)
    c.outlined_circle(48, 48, 40, (240, 60, 60), WHITE, 8)
    c.circle(48, 44, 30, (255, 90, 90))
    c.rrect(43, 24, 53, 58, 5, WHITE)
    c.circle(48, 70, 6, WHITE)
    return c


def pending_bubble():
    c = Canvas(96, 96)
    c.outlined_circle(48, 48, 40, (255, 150, 40), WHITE, 8)
    c.circle(48, 44, 30, (255, 175, 70))
    return c


def streak_flame():
    """The meal streak's flame: orange outside, gold inside."""
    c = Canvas(128, 128)
    outer = [(64, 6), (86, 36), (104, 62), (106, 88), (94, 110), (64, 122), (34, 110), (22, 88), (26, 60),
             (42, 40), (50, 58), (56, 30)]
    c.outlined_polygon(outer, (245, 110, 40), INK, 5)
    inner = [(64, 50), (78, 72), (84, 92), (76, 108), (64, 112), (52, 108), (44, 92), (50, 74), (58, 84)]
    c.polygon(inner, (255, 205, 60))
    return c


def bell():
    """The meal reminders' bell on a round button."""
    c = Canvas(160, 160)
    c.outlined_circle(80, 80, 72, (255, 248, 230), INK, 6)
    c.outlined_polygon([(80, 30), (104, 44), (110, 90), (124, 110), (36, 110), (50, 90), (56, 44)], GOLD, INK, 5)
    c.outlined_circle(80, 120, 11, GOLD, INK, 4)
    c.outlined_circle(80, 30, 7, GOLD, INK, 4)
    c.line(62, 54, 60, 86, 5, (255, 240, 170))
    return c


def progress_bar(fill):
    c = Canvas(400, 48)
    if fill:
        c.rrect(4, 4, 396, 44, 20, vgrad(4, 44, (150, 230, 110), (80, 170, 60)))
        c.rrect(14, 8, 386, 18, 6, (210, 250, 190, 200))
    else:
        c.outlined_rrect(4, 4, 396, 44, 20, (235, 222, 196), INK, 5)
    return c


QUEST_ART = [
    ("Quests/board.png", quest_board),
    ("Quests/breakfast.png", lambda: meal_icon("breakfast")),
    ("Quests/lunch.png", lambda: meal_icon("lunch")),
    ("Quests/dinner.png", lambda: meal_icon("dinner")),
    ("Quests/camera_button.png", camera_button),
    ("Quests/shutter.png", shutter),
    ("Quests/camera_body.png", camera_body),
    ("Quests/viewfinder.png", viewfinder),
    ("Quests/sent.png", sent_card),
    ("Quests/reward.png", reward_card),
    ("Quests/reply.png", reply_card),
    ("Quests/scroll.png", scroll),
    ("Quests/giver_nuts.png", lambda: giver("nuts")),
    ("Quests/giver_lemon.png", lambda: giver("lemon")),
    ("Quests/giver_salad.png", lambda: giver("salad")),
    ("Quests/mailbox.png", mailbox),
    ("Quests/badge.png", badge),
    ("Quests/pending.png", pending_bubble),
    ("Quests/flame.png", streak_flame),
    ("Quests/bell.png", bell),
    ("Quests/progress_bar.png", lambda: progress_bar(False)),
    ("Quests/progress_fill.png", lambda: progress_bar(True)),
]


# ---------------------------------------------------------------------------
