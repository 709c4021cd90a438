"""Colours shared by every picture."""


INK = (58, 42, 48)
WHITE = (255, 255, 255)
GOLD = (255, 196, 40)
GOLD_DARK = (214, 142, 18)
GOLD_LIGHT = (255, 232, 130)
SKY = (120, 200, 250)
GRASS = (116, 196, 84)
GRASS_DARK = (76, 150, 60)
