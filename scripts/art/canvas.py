"""The raster canvas every picture is drawn on, its geometry helpers and a 5x7 pixel font."""
import math

from art.png import write_png


SS = 2


def rgba(color):
    if len(color) == 3:
        return (color[0], color[1], color[2], 255)
    return tuple(color)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    a, b = rgba(a), rgba(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def shade(color, f):
    c = rgba(color)
    if f >= 1:
        return (min(255, int(c[0] + (255 - c[0]) * (f - 1))), min(255, int(c[1] + (255 - c[1]) * (f - 1))),
                min(255, int(c[2] + (255 - c[2]) * (f - 1))), c[3])
    return (int(c[0] * f), int(c[1] * f), int(c[2] * f), c[3])


def vgrad(top_y, bottom_y, top_color, bottom_color):
    """A fill whose colour runs from top_color at top_y to bottom_color at bottom_y."""
    span = max(1e-6, bottom_y - top_y)
    return lambda y: mix(top_color, bottom_color, (y - top_y) / span)


class Canvas:
    def __init__(self, width, height, background=(0, 0, 0, 0)):
        self.width, self.height = width, height
        self.w, self.h = width * SS, height * SS
        self.buf = bytearray(bytes(rgba(background)) * (self.w * self.h))

    # -- spans (supersampled coordinates) --
    def _span(self, y, xa, xb, color):
        if y < 0 or y >= self.h:
            return
        x0 = max(0, int(math.ceil(xa - 0.5)))
        x1 = min(self.w, int(math.ceil(xb - 0.5)))
        if x1 <= x0:
            return
        if callable(color):
            color = color(y / SS)
        r, g, b, a = rgba(color)
        i0 = (y * self.w + x0) * 4
        i1 = (y * self.w + x1) * 4
        if a >= 255:
            self.buf[i0:i1] = bytes((r, g, b, 255)) * (x1 - x0)
            return
        if a <= 0:
            return
        buf = self.buf
        sa = a / 255.0
        for i in range(i0, i1, 4):
            da = buf[i + 3] / 255.0
            oa = sa + da * (1 - sa)
            k = da * (1 - sa)
            buf[i] = int((r * sa + buf[i] * k) / oa)
            buf[i + 1] = int((g * sa + buf[i + 1] * k) / oa)
            buf[i + 2] = int((b * sa + buf[i + 2] * k) / oa)
            buf[i + 3] = int(oa * 255)

    def _rows(self, top, bottom):
        return range(max(0, int(math.floor(top * SS))), min(self.h, int(math.ceil(bottom * SS)) + 1))

    # -- shapes (logical coordinates) --
    def rect(self, x0, y0, x1, y1, color):
        for y in self._rows(y0, y1):
            yc = (y + 0.5) / SS
            if y0 <= yc < y1:
                self._span(y, x0 * SS, x1 * SS, color)

    def ellipse(self, cx, cy, rx, ry, color):
        if rx <= 0 or ry <= 0:
            return
        for y in self._rows(cy - ry, cy + ry):
            dy = ((y + 0.5) / SS - cy) / ry
            if abs(dy) < 1:
                half = rx * math.sqrt(1 - dy * dy)
                self._span(y, (cx - half) * SS, (cx + half) * SS, color)

    def circle(self, cx, cy, r, color):
        self.ellipse(cx, cy, r, r, color)

    def rrect(self, x0, y0, x1, y1, radius, color):
        radius = max(0, min(radius, (x1 - x0) / 2, (y1 - y0) / 2))
        for y in self._rows(y0, y1):
            yc = (y + 0.5) / SS
            if not (y0 <= yc < y1):
                continue
            inset = 0
            if yc < y0 + radius:
                d = y0 + radius - yc
                inset = radius - math.sqrt(max(0, radius * radius - d * d))
            elif yc > y1 - radius:
                d = yc - (y1 - radius)
                inset = radius - math.sqrt(max(0, radius * radius - d * d))
            self._span(y, (x0 + inset) * SS, (x1 - inset) * SS, color)

    def polygon(self, points, color):
        if len(points) < 3:
            return
        ys = [p[1] for p in points]
        edges = list(zip(points, points[1:] + points[:1]))
        for y in self._rows(min(ys), max(ys)):
            yc = (y + 0.5) / SS
            xs = []
            for (ax, ay), (bx, by) in edges:
                if (ay <= yc < by) or (by <= yc < ay):
                    xs.append(ax + (yc - ay) * (bx - ax) / (by - ay))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                self._span(y, xs[i] * SS, xs[i + 1] * SS, color)

    def line(self, x0, y0, x1, y1, width, color, caps=True):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        if length == 0:
            self.circle(x0, y0, width / 2, color)
            return
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], color)
        if caps:
            self.circle(x0, y0, width / 2, color)
            self.circle(x1, y1, width / 2, color)

    def polyline(self, points, width, color):
        for a, b in zip(points, points[1:]):
            self.line(a[0], a[1], b[0], b[1], width, color)

    def outlined_polygon(self, points, fill, outline, width=4):
        ring = points + points[:1]
        self.polyline(ring, width, outline)
        self.polygon(points, fill)

    def outlined_circle(self, cx, cy, r, fill, outline, width=4):
        self.circle(cx, cy, r + width / 2, outline)
        self.circle(cx, cy, r - width / 2, fill)

    def outlined_rrect(self, x0, y0, x1, y1, radius, fill, outline, width=4):
        w = width / 2
        self.rrect(x0 - w, y0 - w, x1 + w, y1 + w, radius + w, outline)
        self.rrect(x0 + w, y0 + w, x1 - w, y1 - w, max(0, radius - w), fill)

    # -- whole-image passes --
    def tint(self, factor, toward=(0, 0, 0), desaturate=0.0):
        buf = self.buf
        tr, tg, tb = toward
        for i in range(0, len(buf), 4):
            if buf[i + 3] == 0:
                continue
            r, g, b = buf[i], buf[i + 1], buf[i + 2]
            grey = (r * 30 + g * 59 + b * 11) // 100
            r += (grey - r) * desaturate
            g += (grey - g) * desaturate
            b += (grey - b) * desaturate
            buf[i] = int(tr + (r - tr) * factor)
            buf[i + 1] = int(tg + (g - tg) * factor)
            buf[i + 2] = int(tb + (b - tb) * factor)

    def paste(self, src, x, y, scale=1.0):
        """Draws src with its top left at (x, y), scaled (nearest sample of its supersampled pixels)."""
        buf, sbuf = self.buf, src.buf
        X0, Y0 = int(x * SS), int(y * SS)
        W, H = int(src.w * scale), int(src.h * scale)
        for Y in range(max(0, Y0), min(self.h, Y0 + H)):
            sy = min(src.h - 1, int((Y - Y0) / scale))
            srow = sy * src.w
            drow = Y * self.w
            for X in range(max(0, X0), min(self.w, X0 + W)):
                si = (srow + min(src.w - 1, int((X - X0) / scale))) * 4
                a = sbuf[si + 3]
                if a == 0:
                    continue
                di = (drow + X) * 4
                if a == 255:
                    buf[di:di + 4] = sbuf[si:si + 4]
                    continue
                sa = a / 255.0
                da = buf[di + 3] / 255.0
                oa = sa + da * (1 - sa)
                k = da * (1 - sa)
                for ch in range(3):
                    buf[di + ch] = int((sbuf[si + ch] * sa + buf[di + ch] * k) / oa)
                buf[di + 3] = int(oa * 255)

    def downsampled(self):
        out = bytearray(self.width * self.height * 4)
        buf, w = self.buf, self.w
        o = 0
        for y in range(self.height):
            row0 = (2 * y) * w * 4
            row1 = row0 + w * 4
            for x in range(self.width):
                i, j = row0 + 8 * x, row1 + 8 * x
                a0, a1, a2, a3 = buf[i + 3], buf[i + 7], buf[j + 3], buf[j + 7]
                at = a0 + a1 + a2 + a3
                if at == 0:
                    o += 4
                    continue
                if at == 1020:
                    out[o] = (buf[i] + buf[i + 4] + buf[j] + buf[j + 4] + 2) >> 2
                    out[o + 1] = (buf[i + 1] + buf[i + 5] + buf[j + 1] + buf[j + 5] + 2) >> 2
                    out[o + 2] = (buf[i + 2] + buf[i + 6] + buf[j + 2] + buf[j + 6] + 2) >> 2
                    out[o + 3] = 255
                else:
                    out[o] = (buf[i] * a0 + buf[i + 4] * a1 + buf[j] * a2 + buf[j + 4] * a3) // at
                    out[o + 1] = (buf[i + 1] * a0 + buf[i + 5] * a1 + buf[j + 1] * a2 + buf[j + 5] * a3) // at
                    out[o + 2] = (buf[i + 2] * a0 + buf[i + 6] * a1 + buf[j + 2] * a2 + buf[j + 6] * a3) // at
                    out[o + 3] = (at + 2) >> 2
                o += 4
        return out

    def save(self, path):
        write_png(path, self.width, self.height, self.downsampled())


def transform(points, cx, cy, scale, angle=0.0):
    ca, sa = math.cos(angle), math.sin(angle)
    return [(cx + (x * ca - y * sa) * scale, cy + (x * sa + y * ca) * scale) for x, y in points]


def star_points(cx, cy, outer, inner, n=5, angle=-math.pi / 2):
    pts = []
    for k in range(2 * n):
        r = outer if k % 2 == 0 else inner
        a = angle + k * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


# ---------------------------------------------------------------------------
# A 5x7 pixel font for short words.

GLYPHS = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "D": ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "F": ["11111", "10000", "10000", "11110", "10000", "10000", "10000"],
    "G": ["01110", "10001", "10000", "10111", "10001", "10001", "01111"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "I": ["01110", "00100", "00100", "00100", "00100", "00100", "01110"],
    "J": ["00111", "00010", "00010", "00010", "00010", "10010", "01100"],
    "K": ["10001", "10010", "10100", "11000", "10100", "10010", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "N": ["10001", "10001", "11001", "10101", "10011", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "Q": ["01110", "10001", "10001", "10001", "10101", "10010", "01101"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "W": ["10001", "10001", "10001", "10101", "10101", "10101", "01010"],
    "X": ["10001", "10001", "01010", "00100", "01010", "10001", "10001"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "Z": ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "+": ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    "-": ["00000", "00000", "00000", "11111", "00000", "00000", "00000"],
    "!": ["00100", "00100", "00100", "00100", "00100", "00000", "00100"],
    "?": ["01110", "10001", "00001", "00010", "00100", "00000", "00100"],
    ".": ["00000", "00000", "00000", "00000", "00000", "00000", "00100"],
    " ": ["00000"] * 7,
}


def text_width(text, cell):
    return len(text) * 6 * cell - cell


def draw_text(c, text, cx, top, cell, color, shadow=None, outline=None):
    """Centred at cx; each font pixel is a cell x cell rounded square."""
    x = cx - text_width(text, cell) / 2
    layers = []
    if outline:
        layers.append((outline, 0, 0, cell * 0.45))
    if shadow:
        layers.append((shadow, cell * 0.5, cell * 0.5, 0))
    layers.append((color, 0, 0, 0))
    for col, ox, oy, grow in layers:
        for k, ch in enumerate(text.upper()):
            glyph = GLYPHS.get(ch, GLYPHS["?"])
            gx = x + k * 6 * cell
            for row, bits in enumerate(glyph):
                for colx, bit in enumerate(bits):
                    if bit == "1":
                        px, py = gx + colx * cell + ox, top + row * cell + oy
                        c.rrect(px - grow, py - grow, px + cell + grow, py + cell + grow, cell * 0.3 + grow, col)


# ---------------------------------------------------------------------------
# Palette and reward pictograms (shared by drawGift, the tutorial and the title).
