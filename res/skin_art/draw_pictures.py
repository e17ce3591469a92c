#!/usr/bin/python3
"""Draws every picture of the installer's skin into res/skin/skin/.

One theme colour (#8372FF) and a few neutrals; each picture has the size the
forms expect. Run again after changing a drawing: the output is deterministic.

    /usr/bin/python3 res/skin_art/draw_pictures.py [SKIN_DIR]

Needs pycairo (Debian package python3-cairo) in the system Python.
"""
import math
import os
import struct
import sys

import cairo

THEME = (0x83 / 255, 0x72 / 255, 0xFF / 255)
THEME_DARK = (0x5E / 255, 0x4C / 255, 0xE0 / 255)
THEME_LIGHT = (0xEE / 255, 0xEB / 255, 0xFF / 255)
INK = (0x33 / 255, 0x33 / 255, 0x33 / 255)
GREY = (0x9A / 255, 0x9A / 255, 0xA3 / 255)
LINE = (0xDD / 255, 0xDD / 255, 0xE3 / 255)
WHITE = (1, 1, 1)
DISABLED = (0xC9 / 255, 0xC9 / 255, 0xC8 / 255)


def surface(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    return s, cairo.Context(s)


def rounded(cr, x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def rgba(c, a=1.0):
    return (c[0], c[1], c[2], a)


def save(s, root, name):
    path = os.path.join(root, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    s.write_to_png(path)


# ---------------------------------------------------------------- the logo

def draw_logo_mark(cr, size):
    """A rounded square in the theme colour with a white aperture and a spark."""
    grad = cairo.LinearGradient(0, 0, size, size)
    grad.add_color_stop_rgb(0, 0xA2 / 255, 0x94 / 255, 0xFF / 255)
    grad.add_color_stop_rgb(1, *THEME_DARK)
    rounded(cr, 0, 0, size, size, size * 0.24)
    cr.set_source(grad)
    cr.fill()
    c = size / 2
    cr.set_source_rgba(1, 1, 1, 0.95)
    cr.set_line_width(size * 0.075)
    cr.arc(c, c, size * 0.26, 0, 2 * math.pi)
    cr.stroke()
    # Six aperture blades.
    for i in range(6):
        a = i * math.pi / 3
        cr.move_to(c + math.cos(a) * size * 0.08, c + math.sin(a) * size * 0.08)
        cr.line_to(c + math.cos(a + 0.9) * size * 0.26, c + math.sin(a + 0.9) * size * 0.26)
    cr.set_line_width(size * 0.035)
    cr.stroke()
    # A small spark at the top right.
    sx, sy, r = size * 0.76, size * 0.24, size * 0.08
    cr.move_to(sx, sy - r)
    for i in range(1, 8):
        rr = r if i % 2 == 0 else r * 0.35
        a = -math.pi / 2 + i * math.pi / 4
        cr.line_to(sx + math.cos(a) * rr, sy + math.sin(a) * rr)
    cr.close_path()
    cr.fill()


def logo(root, name, size):
    s, cr = surface(size, size)
    draw_logo_mark(cr, size)
    save(s, root, name)


# ------------------------------------------------------------ backgrounds

def background_nologo(root):
    s, cr = surface(650, 322)
    grad = cairo.LinearGradient(0, 0, 0, 322)
    grad.add_color_stop_rgb(0, 0xF6 / 255, 0xF4 / 255, 0xFF / 255)
    grad.add_color_stop_rgb(1, 1, 1, 1)
    cr.set_source(grad)
    cr.paint()
    # Two soft waves along the bottom.
    for i, alpha in enumerate((0.06, 0.04)):
        cr.move_to(0, 250 + i * 18)
        cr.curve_to(180, 210 + i * 20, 420, 300 + i * 10, 650, 230 + i * 22)
        cr.line_to(650, 322)
        cr.line_to(0, 322)
        cr.close_path()
        cr.set_source_rgba(*THEME, alpha)
        cr.fill()
    save(s, root, "backgroud_nologo.png")


def logo_left_top(root):
    s, cr = surface(650, 200)
    # Soft circles in the top left corner; the rest stays transparent.
    for (x, y, r, a) in ((40, -20, 120, 0.10), (150, 10, 60, 0.07), (-10, 90, 70, 0.06)):
        g = cairo.RadialGradient(x, y, 0, x, y, r)
        g.add_color_stop_rgba(0, *THEME, a)
        g.add_color_stop_rgba(1, *THEME, 0)
        cr.set_source(g)
        cr.arc(x, y, r, 0, 2 * math.pi)
        cr.fill()
    save(s, root, "logo_left_top.png")


def panel(root, name):
    s, cr = surface(650, 200)
    cr.set_source_rgb(0xF7 / 255, 0xF7 / 255, 0xF9 / 255)
    cr.paint()
    cr.set_source_rgb(*LINE)
    cr.rectangle(0, 0, 650, 1)
    cr.fill()
    save(s, root, name)


def bg_message(root):
    s, cr = surface(448, 164)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    g = cairo.LinearGradient(0, 0, 0, 40)
    g.add_color_stop_rgba(0, *THEME, 0.10)
    g.add_color_stop_rgba(1, *THEME, 0.0)
    cr.set_source(g)
    cr.rectangle(0, 0, 448, 40)
    cr.fill()
    cr.set_source_rgb(*LINE)
    cr.set_line_width(1)
    cr.rectangle(0.5, 0.5, 447, 163)
    cr.stroke()
    save(s, root, "bg_message.png")


def waiting(root):
    s, cr = surface(320, 320)
    rounded(cr, 4, 4, 312, 312, 24)
    g = cairo.LinearGradient(0, 0, 0, 320)
    g.add_color_stop_rgb(0, 1, 1, 1)
    g.add_color_stop_rgb(1, 0xF4 / 255, 0xF2 / 255, 0xFF / 255)
    cr.set_source(g)
    cr.fill_preserve()
    cr.set_source_rgba(*THEME, 0.25)
    cr.set_line_width(1)
    cr.stroke()
    save(s, root, "waiting.png")


# --------------------------------------------------------------- progress

def progress(root):
    s, cr = surface(590, 6)
    rounded(cr, 0, 0, 590, 6, 3)
    cr.set_source_rgb(0xEC / 255, 0xEC / 255, 0xF1 / 255)
    cr.fill()
    save(s, root, "bkprogress.png")
    s, cr = surface(40, 6)
    g = cairo.LinearGradient(0, 0, 40, 0)
    g.add_color_stop_rgba(0, 1, 1, 1, 0)
    g.add_color_stop_rgba(0.6, 1, 1, 1, 0.75)
    g.add_color_stop_rgba(1, 1, 1, 1, 0)
    cr.set_source(g)
    cr.rectangle(0, 0, 40, 6)
    cr.fill()
    save(s, root, "bar.png")


# ---------------------------------------------------------------- buttons

def strip(root, name, w, h, draw_state):
    """Four states side by side: normal, hot, pushed, disabled."""
    s, cr = surface(w * 4, h)
    for i in range(4):
        cr.save()
        cr.translate(i * w, 0)
        draw_state(cr, i, w, h)
        cr.restore()
    save(s, root, name)


def filled_button(cr, state, w, h):
    colours = (rgba(THEME), rgba(THEME, 0.67), rgba(THEME, 0.8), rgba(DISABLED))
    rounded(cr, 0.5, 0.5, w - 1, h - 1, 6)
    cr.set_source_rgba(*colours[state])
    cr.fill()


def outline_button(cr, state, w, h):
    border = (rgba(THEME), rgba(THEME_DARK), rgba(THEME_DARK), rgba(DISABLED))[state]
    fill = (rgba(WHITE), rgba(THEME_LIGHT), rgba(THEME, 0.18), rgba(WHITE))[state]
    rounded(cr, 0.5, 0.5, w - 1, h - 1, 6)
    cr.set_source_rgba(*fill)
    cr.fill_preserve()
    cr.set_source_rgba(*border)
    cr.set_line_width(1)
    cr.stroke()


def title_glyph(kind):
    def draw(cr, state, w, h):
        colour = (rgba(GREY), rgba(THEME), rgba(THEME_DARK), rgba(DISABLED))[state]
        if state in (1, 2):
            rounded(cr, 0, 0, w, h, 4)
            cr.set_source_rgba(*THEME, 0.12 if state == 1 else 0.22)
            cr.fill()
        cr.set_source_rgba(*colour)
        cr.set_line_width(1.6)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        if kind == "min":
            cr.move_to(5, 10.5)
            cr.line_to(15, 10.5)
        else:
            cr.move_to(5.5, 5.5)
            cr.line_to(14.5, 14.5)
            cr.move_to(14.5, 5.5)
            cr.line_to(5.5, 14.5)
        cr.stroke()
    return draw


def checkboxes(root):
    def box(size, checked, border, fill, name):
        s, cr = surface(size, size)
        rounded(cr, 0.75, 0.75, size - 1.5, size - 1.5, 3)
        if checked:
            cr.set_source_rgba(*fill)
            cr.fill()
            cr.set_source_rgb(1, 1, 1)
            cr.set_line_width(size / 8)
            cr.set_line_cap(cairo.LINE_CAP_ROUND)
            cr.set_line_join(cairo.LINE_JOIN_ROUND)
            cr.move_to(size * 0.25, size * 0.52)
            cr.line_to(size * 0.43, size * 0.70)
            cr.line_to(size * 0.76, size * 0.32)
            cr.stroke()
        else:
            cr.set_source_rgb(1, 1, 1)
            cr.fill_preserve()
            cr.set_source_rgba(*border)
            cr.set_line_width(1.5)
            cr.stroke()
        save(s, root, name)
    box(16, False, rgba(GREY), None, "checkbox_normal.png")
    box(16, True, None, rgba(THEME), "checkbox_selected.png")
    box(20, False, rgba(THEME), None, "checkbox_h.png")
    box(20, True, None, rgba(THEME_DARK), "checkbox_p.png")


def combos(root):
    for name, border in (("Combo_nor.png", LINE), ("combo_over.png", THEME)):
        s, cr = surface(300, 28)
        rounded(cr, 0.5, 0.5, 299, 27, 2)
        cr.set_source_rgb(1, 1, 1)
        cr.fill_preserve()
        cr.set_source_rgb(*border)
        cr.set_line_width(1)
        cr.stroke()
        # The chevron in the right 28 pixels (kept whole by the corner 2,2,28,2).
        cr.set_source_rgb(*(GREY if border is LINE else THEME))
        cr.set_line_width(1.5)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.move_to(281, 12)
        cr.line_to(286, 17)
        cr.line_to(291, 12)
        cr.stroke()
        save(s, root, name)


def message_warn(root):
    s, cr = surface(20, 20)
    cr.arc(10, 10, 9.5, 0, 2 * math.pi)
    cr.set_source_rgb(0xFF / 255, 0x9F / 255, 0x1C / 255)
    cr.fill()
    cr.set_source_rgb(1, 1, 1)
    rounded(cr, 9, 4.5, 2, 7.5, 1)
    cr.fill()
    cr.arc(10, 14.8, 1.2, 0, 2 * math.pi)
    cr.fill()
    save(s, root, "message_warn.png")


# ---------------------------------------------------------------- carousel

def carousel(root, index):
    w, h = 650, 300
    s, cr = surface(w, h)
    bands = [
        ((0xF3, 0xF0, 0xFF), (0xE3, 0xDD, 0xFF)),
        ((0xFF, 0xF4, 0xEE), (0xFF, 0xE3, 0xD6)),
        ((0xEE, 0xF8, 0xF3), (0xD8, 0xF0, 0xE4)),
        ((0xEE, 0xF5, 0xFF), (0xD9, 0xE8, 0xFF)),
    ][index - 1]
    g = cairo.LinearGradient(0, 0, 0, h)
    g.add_color_stop_rgb(0, *(c / 255 for c in bands[0]))
    g.add_color_stop_rgb(1, *(c / 255 for c in bands[1]))
    cr.set_source(g)
    cr.paint()
    # The illustration sits below the 92-pixel text band.
    cx, cy = 325, 190
    if index == 1:  # a photo with mountains and a sun
        rounded(cr, cx - 120, cy - 70, 240, 150, 12)
        cr.set_source_rgb(1, 1, 1)
        cr.fill()
        cr.save()
        rounded(cr, cx - 110, cy - 60, 220, 130, 8)
        cr.clip()
        cr.set_source_rgb(0xDD / 255, 0xE6 / 255, 0xFF / 255)
        cr.paint()
        cr.set_source_rgb(0xFF / 255, 0xC8 / 255, 0x57 / 255)
        cr.arc(cx + 55, cy - 25, 16, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgb(*THEME)
        cr.move_to(cx - 110, cy + 70)
        cr.line_to(cx - 40, cy - 10)
        cr.line_to(cx + 10, cy + 40)
        cr.line_to(cx + 50, cy + 5)
        cr.line_to(cx + 110, cy + 70)
        cr.close_path()
        cr.fill()
        cr.restore()
    elif index == 2:  # a palette and a brush
        cr.set_source_rgb(1, 1, 1)
        cr.arc(cx - 20, cy + 5, 70, 0, 2 * math.pi)
        cr.fill()
        cr.set_source_rgba(*bands[1], 1) if False else None
        cr.set_source_rgb(*(c / 255 for c in bands[1]))
        cr.arc(cx + 20, cy + 35, 16, 0, 2 * math.pi)
        cr.fill()
        for i, col in enumerate(((0xFF, 0x6B, 0x6B), (0xFF, 0xC8, 0x57), (0x4C, 0xC9, 0x8E), (0x83, 0x72, 0xFF))):
            a = math.pi * (1.05 + i * 0.28)
            cr.set_source_rgb(*(c / 255 for c in col))
            cr.arc(cx - 20 + math.cos(a) * 42, cy + 5 + math.sin(a) * 42, 12, 0, 2 * math.pi)
            cr.fill()
        cr.save()
        cr.translate(cx + 70, cy - 10)
        cr.rotate(math.radians(35))
        rounded(cr, -6, -70, 12, 90, 6)
        cr.set_source_rgb(*THEME_DARK)
        cr.fill()
        cr.move_to(-6, 20)
        cr.line_to(6, 20)
        cr.line_to(0, 42)
        cr.close_path()
        cr.set_source_rgb(0xFF / 255, 0x6B / 255, 0x6B / 255)
        cr.fill()
        cr.restore()
    elif index == 3:  # stacked layers
        for i, alpha in enumerate((0.35, 0.6, 1.0)):
            y = cy + 40 - i * 32
            cr.move_to(cx, y - 30)
            cr.line_to(cx + 100, y)
            cr.line_to(cx, y + 30)
            cr.line_to(cx - 100, y)
            cr.close_path()
            cr.set_source_rgba(0x4C / 255, 0xB8 / 255, 0x8A / 255, alpha)
            cr.fill_preserve()
            cr.set_source_rgb(1, 1, 1)
            cr.set_line_width(2)
            cr.stroke()
    else:  # a cloud with an arrow: share anywhere
        cr.set_source_rgb(1, 1, 1)
        for (x, y, r) in ((cx - 55, cy + 15, 38), (cx, cy - 10, 55), (cx + 60, cy + 15, 40)):
            cr.arc(x, y, r, 0, 2 * math.pi)
            cr.fill()
        rounded(cr, cx - 95, cy + 10, 195, 45, 22)
        cr.fill()
        cr.set_source_rgb(0x4A / 255, 0x8B / 255, 0xFF / 255)
        cr.set_line_width(8)
        cr.set_line_cap(cairo.LINE_CAP_ROUND)
        cr.set_line_join(cairo.LINE_JOIN_ROUND)
        cr.move_to(cx, cy + 40)
        cr.line_to(cx, cy - 15)
        cr.move_to(cx - 20, cy + 5)
        cr.line_to(cx, cy - 15)
        cr.line_to(cx + 20, cy + 5)
        cr.stroke()
    save(s, root, "anima/%d.png" % index)


# ---------------------------------------------------- start-animation frames

def spinner_frame(root, frame, frames=21):
    s, cr = surface(320, 320)
    cx, cy, radius = 160, 128, 52
    dots = 12
    head = frame / frames * dots
    for i in range(dots):
        a = -math.pi / 2 + i * 2 * math.pi / dots
        # Dots fade behind the moving head.
        behind = (head - i) % dots
        alpha = max(0.12, 1.0 - behind / dots)
        cr.set_source_rgba(*THEME, alpha)
        cr.arc(cx + math.cos(a) * radius, cy + math.sin(a) * radius, 4.5, 0, 2 * math.pi)
        cr.fill()
    save(s, root, "gif/bg%02d.png" % frame)


def scrollbar_bmp(root):
    """A 9 x 36 strip: track, thumb; #FF00FF is the transparent key colour."""
    w, h = 9, 36
    rows = []
    for y in range(h):
        row = b""
        for x in range(w):
            if y < 18:
                colour = (0xFF, 0x00, 0xFF)  # track: transparent
            else:
                inside = 1 <= x <= 7 and 19 <= y <= 34
                colour = (0xC8, 0xC8, 0xD0) if inside else (0xFF, 0x00, 0xFF)
            row += bytes((colour[2], colour[1], colour[0]))
        row += b"\0" * ((4 - len(row) % 4) % 4)
        rows.append(row)
    pixels = b"".join(reversed(rows))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    with open(os.path.join(os.path.dirname(root.rstrip("/")), "scrollbar.bmp"), "wb") as f:
        f.write(header + info + pixels)


def main():
    skin_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "skin")
    root = os.path.join(skin_dir, "skin")
    os.makedirs(root, exist_ok=True)
    logo(root, "logo.png", 80)
    logo(root, "logo_running.png", 64)
    logo_left_top(root)
    background_nologo(root)
    panel(root, "bg_bottom.png")
    panel(root, "bg_setting.png")
    progress(root)
    strip(root, "btn_browse.png", 110, 28, outline_button)
    strip(root, "button_min.png", 20, 20, title_glyph("min"))
    strip(root, "button_close.png", 20, 20, title_glyph("close"))
    checkboxes(root)
    combos(root)
    bg_message(root)
    strip(root, "btn_yes.png", 196, 32, filled_button)
    strip(root, "btn_no.png", 130, 32, outline_button)
    message_warn(root)
    waiting(root)
    for i in range(1, 5):
        carousel(root, i)
    for f in range(21):
        spinner_frame(root, f)
    scrollbar_bmp(root + "/")


if __name__ == "__main__":
    main()
