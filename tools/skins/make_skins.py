#!/usr/bin/env python3
"""Draws Vell Tarvik's skin images: every PNG under resources/skins/ comes from here.

The look, for every window of the program:
  - light, flat and modern: no gradients, no bevels, no gloss;
  - bodies near-white (BODY) inside a 1-pixel neutral border (BORDER), corners rounded by
    RADIUS pixels;
  - a soft shadow of SHADOW pixels around each body, made only of alpha (black at most
    SHADOW_ALPHA, fading with the 1.6th power of the distance), so that a layered window shows
    what lies behind it; the skins' AlphaWidth is SHADOW;
  - one accent colour (ACCENT) for whatever is hot or selected: pale tints of it behind hot,
    pressed and selected rows, the accent itself for marks and hot arrows;
  - text colours that read well on the body and on the tints (contrast to BODY in brackets):
    TEXT for normal text (15:1), TEXT_HOT for hot and selected rows (8:1 on the hot tint),
    TEXT_DISABLED for disabled items (3.4:1).

Menus use AlphaWidth 8, ImgSplit (16, 16, 24, 24), ItemStateCount 3 with ItemSplit Left 6 and
Right 14, SubArrowStateCount 3, and FontNormal/FontDown TEXT, FontOver/FontSelect TEXT_HOT,
FontDisable TEXT_DISABLED.

Scroll bars are 12 pixels thick: BtnStateCount 4, BackStateCount 2, SliderStateCount 4 with
SliderSplit Top 6 and Bottom 18 (Left 6 and Right 18 across), CenterStateCount 0. List boxes use
ItemStateCount 2 with itemsplit Left 6 and Right 14, HeaderStateCount and HeaderSplitStateCount 4,
CheckStateCount 4, and sub-buttons of three 40 x 20 frames with MenuBtnSplitX 28.

Combo boxes are 26 pixels high and framed as the edit is: ImgBox controls/edit.png with
BoxStateCount 4 and Boxsplit Left 6 and Right 34 (idle, hot, pressed or focused, disabled),
ImgEditInput controls/caret.png, BtnOffSet 4 (text and rows start 10 pixels in),
BtnStateCount 4 for the 20 x 20 drop-down button and the 16 x 16 clear button, ItemStateCount 2 with list/item.png and itemsplit Left 6 and Right 14,
CheckStateCount 4 with list/check.png, and the scroll bar's images. The drop-down hangs under its
box as wide as the box, so its shadow is only DROP_SHADOW pixels: AlphaWidth 3, Formsplit (11,
11, 19, 19). Text: FontColorNormal TEXT, FontColorOver and FontColorDown TEXT, FontColorDisable
and FontItemColorDisable TEXT_DISABLED, FontItemColorNormal TEXT, FontItemColorOver and
FontItemColorDown TEXT_HOT.

Direct forms use AlphaWidth 8, FormSplit (20, 40, 28, 48) (the top band holds the 30-pixel
caption and its separator), BtnTopFix 3, BtnRightFix 4, BtnMargin 0, and CaptionFont TEXT.
Caption buttons are strips of three 30 x 24 frames (normal, hot, pressed): a GLYPH glyph at
rest, an ACCENT_DARK glyph on the hot and pressed tints.

Run without arguments to write the images; with --check to compare the committed images with
what this script draws (exit 0 when equal, 1 when not, 77 when pycairo is missing).
"""

import math
import os
import sys
import tempfile

ACCENT = (0x2F, 0x6F, 0xEB)
ACCENT_DARK = (0x1A, 0x4F, 0xC4)
BODY = (0xFC, 0xFC, 0xFD)
BORDER = (0xD4, 0xD7, 0xDD)
SEPARATOR = (0xE4, 0xE6, 0xEA)
GLYPH = (0x5F, 0x66, 0x72)  # arrows and scroll chevrons at rest
GLYPH_DISABLED = (0xB8, 0xBD, 0xC4)
TEXT = (0x1F, 0x23, 0x28)
TEXT_HOT = (0x0B, 0x3F, 0xA8)
TEXT_DISABLED = (0x8A, 0x90, 0x99)
HOT_TINT, PRESSED_TINT, SELECTED_TINT = 0.12, 0.22, 0.07
RADIUS = 6
SHADOW = 8
SHADOW_ALPHA = 0.24

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "resources", "skins")


def rgb(c, a=1.0):
    return (c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, a)


def rounded(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def surface(cairo, w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    return s, cairo.Context(s)


def rounded_box_distance(px, py, x, y, w, h, r):
    """Signed distance from a point to a rounded rectangle (negative inside)."""
    cx, cy = x + w / 2.0, y + h / 2.0
    qx = abs(px - cx) - (w / 2.0 - r)
    qy = abs(py - cy) - (h / 2.0 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


def paint_shadow(s, x, y, w, h, r, depth=SHADOW):
    """Black alpha around the box, fading to nothing `depth` (SHADOW) pixels out."""
    s.flush()
    data = s.get_data()
    stride = s.get_stride()
    for py in range(s.get_height()):
        for px in range(s.get_width()):
            d = rounded_box_distance(px + 0.5, py + 0.5, x, y, w, h, r)
            if d <= 0 or d >= depth:
                continue
            alpha = int(round(255 * SHADOW_ALPHA * (1 - d / depth) ** 1.6))
            data[py * stride + px * 4 + 3] = alpha  # premultiplied black: colour stays 0
    s.mark_dirty()


def tint(amount):
    return tuple(round(b + (a - b) * amount) for a, b in zip(ACCENT, BODY))


def menu_back(cairo):
    size = 2 * (SHADOW + 8) + 8
    s, cr = surface(cairo, size, size)
    inner = size - 2 * SHADOW
    paint_shadow(s, SHADOW, SHADOW, inner, inner, RADIUS)
    rounded(cr, SHADOW + 0.5, SHADOW + 0.5, inner - 1, inner - 1, RADIUS - 0.5)
    cr.set_source_rgba(*rgb(BODY))
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb(BORDER))
    cr.stroke()
    return s


def menu_item(cairo):
    """Frames: hot, pressed, selected; 20 x 24 each, split at columns 6 and 14."""
    w, h = 20, 24
    s, cr = surface(cairo, 3 * w, h)
    for i, amount in enumerate((HOT_TINT, PRESSED_TINT, SELECTED_TINT)):
        rounded(cr, i * w, 0, w, h, 4)
        cr.set_source_rgba(*rgb(tint(amount)))
        cr.fill()
    return s


def menu_line(cairo):
    s, cr = surface(cairo, 20, 7)
    cr.rectangle(2, 3, 16, 1)
    cr.set_source_rgba(*rgb(SEPARATOR))
    cr.fill()
    return s


def chevron(cr, x, y, size, direction, colour):
    """A two-stroke chevron in a size x size cell, pointing right, up or down."""
    c = size / 2.0
    k = size * 0.2
    if direction == "right":
        pts = [(x + c - k, y + c - 2 * k), (x + c + k, y + c), (x + c - k, y + c + 2 * k)]
    elif direction == "up":
        pts = [(x + c - 2 * k, y + c + k), (x + c, y + c - k), (x + c + 2 * k, y + c + k)]
    else:
        pts = [(x + c - 2 * k, y + c - k), (x + c, y + c + k), (x + c + 2 * k, y + c - k)]
    cr.move_to(*pts[0])
    for p in pts[1:]:
        cr.line_to(*p)
    cr.set_line_width(1.5)
    cr.set_line_cap(1)  # round
    cr.set_line_join(1)
    cr.set_source_rgba(*rgb(colour))
    cr.stroke()


def menu_sub_arrow(cairo):
    """Frames: normal, hot, disabled; 10 x 10 each."""
    s, cr = surface(cairo, 30, 10)
    for i, colour in enumerate((GLYPH, ACCENT_DARK, GLYPH_DISABLED)):
        chevron(cr, i * 10, 0, 10, "right", colour)
    return s


def menu_check(cairo):
    """Frames: enabled, disabled; 16 x 16 each."""
    s, cr = surface(cairo, 32, 16)
    for i, colour in enumerate((ACCENT, GLYPH_DISABLED)):
        x = i * 16
        cr.move_to(x + 3.5, 8.5)
        cr.line_to(x + 6.5, 11.5)
        cr.line_to(x + 12.5, 4.5)
        cr.set_line_width(2)
        cr.set_line_cap(1)
        cr.set_line_join(1)
        cr.set_source_rgba(*rgb(colour))
        cr.stroke()
    return s


def menu_radio(cairo):
    """Frames: enabled, disabled; 16 x 16 each."""
    s, cr = surface(cairo, 32, 16)
    for i, colour in enumerate((ACCENT, GLYPH_DISABLED)):
        cr.arc(i * 16 + 8, 8, 3.5, 0, 2 * math.pi)
        cr.set_source_rgba(*rgb(colour))
        cr.fill()
    return s


def menu_up_down(cairo):
    """Frames: up normal, hot, pressed, then down normal, hot, pressed; 24 x 14 each."""
    w, h = 24, 14
    s, cr = surface(cairo, 6 * w, h)
    for i in range(6):
        state = i % 3
        x = i * w
        if state:
            rounded(cr, x + 1, 1, w - 2, h - 2, 3)
            cr.set_source_rgba(*rgb(tint(HOT_TINT if state == 1 else PRESSED_TINT)))
            cr.fill()
        colour = GLYPH if state == 0 else ACCENT_DARK
        chevron(cr, x + (w - h) / 2.0, 0, h, "up" if i < 3 else "down", colour)
    return s


def menu_bar(cairo):
    """The side bar down the left of a menu, inside the body's border."""
    w, h = 24, 120
    s, cr = surface(cairo, w, h)
    rounded(cr, 1, 1, w + RADIUS, h - 2, RADIUS - 1)
    cr.set_source_rgba(*rgb(tint(SELECTED_TINT)))
    cr.fill()
    cr.rectangle(w - 1, 1, 1, h - 2)
    cr.set_source_rgba(*rgb(tint(HOT_TINT)))
    cr.fill()
    return s


# Scroll bars and list boxes.

BAR = 12  # scroll bar thickness


TRACK = tint(0.03)


def bar_back(cairo):
    """Frames: normal, disabled; 12 x 12 each, stretched along the track."""
    s, cr = surface(cairo, 2 * BAR, BAR)
    for i, colour in enumerate((TRACK, BODY)):
        cr.rectangle(i * BAR, 0, BAR, BAR)
        cr.set_source_rgba(*rgb(colour))
        cr.fill()
    return s


def bar_thumb(cairo, vertical):
    """Frames: idle, hot, pressed, disabled; a pill 12 x 24 (24 x 12 across), split at 6 and 18.

    Bars copy their pictures without per-pixel alpha, so every bar image is opaque: the pill
    lies on the track's colour."""
    w, h = (BAR, 24) if vertical else (24, BAR)
    s, cr = surface(cairo, 4 * w, h)
    cr.rectangle(0, 0, 4 * w, h)
    cr.set_source_rgba(*rgb(TRACK))
    cr.fill()
    for i, colour in enumerate((GLYPH_DISABLED, GLYPH, ACCENT_DARK, SEPARATOR)):
        x = i * w
        rounded(cr, x + 3, 3, w - 6, h - 6, 3)
        cr.set_source_rgba(*rgb(colour))
        cr.fill()
    return s


def bar_button(cairo, direction):
    """Frames: idle, hot, pressed, disabled; 12 x 12 each, a chevron pointing `direction`."""
    s, cr = surface(cairo, 4 * BAR, BAR)
    cr.rectangle(0, 0, 4 * BAR, BAR)
    cr.set_source_rgba(*rgb(TRACK))
    cr.fill()
    for i in range(4):
        x = i * BAR
        if i in (1, 2):
            rounded(cr, x + 0.5, 0.5, BAR - 1, BAR - 1, 2)
            cr.set_source_rgba(*rgb(tint(HOT_TINT if i == 1 else PRESSED_TINT)))
            cr.fill()
        colour = (GLYPH, ACCENT_DARK, ACCENT_DARK, GLYPH_DISABLED)[i]
        cr.save()
        if direction in ("left", "right"):
            # The chevron helper points right, up or down: left is right mirrored.
            if direction == "left":
                cr.translate(2 * x + BAR, 0)
                cr.scale(-1, 1)
            chevron(cr, x, 0, BAR, "right", colour)
        else:
            chevron(cr, x, 0, BAR, direction, colour)
        cr.restore()
    return s


def list_item(cairo):
    """Frames: hot, selected; 20 x 22 each, split at columns 6 and 14."""
    w, h = 20, 22
    s, cr = surface(cairo, 2 * w, h)
    for i, amount in enumerate((HOT_TINT, SELECTED_TINT + HOT_TINT)):
        rounded(cr, i * w, 0, w, h, 3)
        cr.set_source_rgba(*rgb(tint(amount)))
        cr.fill()
    return s


def list_header(cairo):
    """Frames: normal, hot, pressed, disabled; 20 x 24 each, a body with a line below."""
    w, h = 20, 24
    s, cr = surface(cairo, 4 * w, h)
    for i, colour in enumerate((BODY, tint(HOT_TINT), tint(PRESSED_TINT), BODY)):
        cr.rectangle(i * w, 0, w, h)
        cr.set_source_rgba(*rgb(colour))
        cr.fill()
        cr.rectangle(i * w, h - 1, w, 1)
        cr.set_source_rgba(*rgb(BORDER))
        cr.fill()
    return s


def list_header_split(cairo):
    """Frames: normal, hot, pressed, disabled; 3 x 24 each, a 1-pixel line in the middle."""
    w, h = 3, 24
    s, cr = surface(cairo, 4 * w, h)
    for i, colour in enumerate((SEPARATOR, ACCENT, ACCENT_DARK, SEPARATOR)):
        cr.rectangle(i * w, 0, w, h)
        cr.set_source_rgba(*rgb(BODY))
        cr.fill()
        cr.rectangle(i * w + 1, 5, 1, h - 10)
        cr.set_source_rgba(*rgb(colour))
        cr.fill()
        cr.rectangle(i * w, h - 1, w, 1)
        cr.set_source_rgba(*rgb(BORDER))
        cr.fill()
    return s


def list_arrow(cairo):
    """Frames: ascending (up), descending (down); 10 x 24 each. The list shows the frame of the way
    a column is sorted, whichever way it sorts first. It draws the arrow at the header's top
    edge, so each frame is as tall as the header and centres its chevron."""
    s, cr = surface(cairo, 20, 24)
    chevron(cr, 0, 7, 10, "up", GLYPH)
    chevron(cr, 10, 7, 10, "down", GLYPH)
    return s


def list_check(cairo):
    """Frames: unchecked, checked, unchecked hot, checked hot; 14 x 14 each."""
    s, cr = surface(cairo, 56, 14)
    for i in range(4):
        x = i * 14
        checked, hot = i in (1, 3), i >= 2
        rounded(cr, x + 1.5, 1.5, 11, 11, 2.5)
        cr.set_source_rgba(*rgb(ACCENT if checked else BODY))
        cr.fill_preserve()
        cr.set_line_width(1)
        cr.set_source_rgba(*rgb(ACCENT_DARK if hot or checked else BORDER))
        cr.stroke()
        if checked:
            cr.move_to(x + 4, 7)
            cr.line_to(x + 6, 9.5)
            cr.line_to(x + 10, 4.5)
            cr.set_line_width(1.6)
            cr.set_line_cap(1)
            cr.set_line_join(1)
            cr.set_source_rgba(*rgb(BODY))
            cr.stroke()
    return s


def list_sub_button(cairo):
    """Frames: normal, hot, pressed; 40 x 20 each; the menu part begins at column 28."""
    w, h = 40, 20
    s, cr = surface(cairo, 3 * w, h)
    for i, amount in enumerate((0.0, HOT_TINT, PRESSED_TINT)):
        x = i * w
        rounded(cr, x + 0.5, 0.5, w - 1, h - 1, 3)
        cr.set_source_rgba(*rgb(tint(amount)))
        cr.fill_preserve()
        cr.set_line_width(1)
        cr.set_source_rgba(*rgb(BORDER))
        cr.stroke()
        cr.rectangle(x + 28, 3, 1, h - 6)
        cr.fill()
        chevron(cr, x + 29, (h - 11) / 2.0, 11, "down", GLYPH)
    return s


# Combo boxes and their drop-downs.

DROP_SHADOW = 3


def combo_state_glyphs(cairo, size, glyph):
    """Frames: idle, hot, pressed, disabled; size x size each, the glyph on a tint when hot."""
    s, cr = surface(cairo, 4 * size, size)
    for i in range(4):
        x = i * size
        if i in (1, 2):
            rounded(cr, x + 1, 1, size - 2, size - 2, 3)
            cr.set_source_rgba(*rgb(tint(HOT_TINT if i == 1 else PRESSED_TINT)))
            cr.fill()
        glyph(cr, x, size, (GLYPH, ACCENT_DARK, ACCENT_DARK, GLYPH_DISABLED)[i])
    return s


def combo_button(cairo):
    def arrow(cr, x, size, colour):
        chevron(cr, x + 4, 4, size - 8, "down", colour)
    return combo_state_glyphs(cairo, 20, arrow)


def combo_clear(cairo):
    def cross(cr, x, size, colour):
        cr.set_source_rgba(*rgb(colour))
        cr.set_line_width(1.2)
        glyph_close(cr, (x + size / 2.0, size / 2.0))
    return combo_state_glyphs(cairo, 16, cross)


def combo_drop(cairo):
    """The drop-down's body: border, rounded corners and a DROP_SHADOW-pixel shadow; 30 x 30,
    split at (11, 11) and (19, 19)."""
    size = 2 * (DROP_SHADOW + 8) + 8
    s, cr = surface(cairo, size, size)
    inner = size - 2 * DROP_SHADOW
    paint_shadow(s, DROP_SHADOW, DROP_SHADOW, inner, inner, 4, DROP_SHADOW)
    rounded(cr, DROP_SHADOW + 0.5, DROP_SHADOW + 0.5, inner - 1, inner - 1, 3.5)
    cr.set_source_rgba(*rgb(BODY))
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb(BORDER))
    cr.stroke()
    return s


COMBO_IMAGES = {
    "combo/button.png": combo_button,
    "combo/clear.png": combo_clear,
    "combo/drop.png": combo_drop,
}


FRAME_SIDE, FRAME_TOP, FRAME_MIDDLE = 12, 32, 8
CAPTION = 30
BUTTON_W, BUTTON_H = 30, 24


def form_frame(cairo):
    """The direct form's body: border, rounded corners, shadow and a line under the caption."""
    w = 2 * (SHADOW + FRAME_SIDE) + FRAME_MIDDLE
    h = SHADOW + FRAME_TOP + FRAME_MIDDLE + FRAME_SIDE + SHADOW
    return caption_body(cairo, w, h)


def caption_body(cairo, w, h):
    """A w x h window body inside its shadow, with a line under the CAPTION band."""
    s, cr = surface(cairo, w, h)
    inner_w, inner_h = w - 2 * SHADOW, h - 2 * SHADOW
    paint_shadow(s, SHADOW, SHADOW, inner_w, inner_h, RADIUS)
    rounded(cr, SHADOW + 0.5, SHADOW + 0.5, inner_w - 1, inner_h - 1, RADIUS - 0.5)
    cr.set_source_rgba(*rgb(BODY))
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb(BORDER))
    cr.stroke()
    cr.rectangle(SHADOW + 1, SHADOW + CAPTION, inner_w - 2, 1)
    cr.set_source_rgba(*rgb(SEPARATOR))
    cr.fill()
    return s


def glyph_close(cr, c):
    cr.move_to(c[0] - 4.5, c[1] - 4.5)
    cr.line_to(c[0] + 4.5, c[1] + 4.5)
    cr.move_to(c[0] + 4.5, c[1] - 4.5)
    cr.line_to(c[0] - 4.5, c[1] + 4.5)
    cr.stroke()


def glyph_max(cr, c):
    cr.rectangle(c[0] - 4.5, c[1] - 4.5, 9, 9)
    cr.stroke()


def glyph_restore(cr, c):
    cr.rectangle(c[0] - 4.5, c[1] - 2.5, 7, 7)
    cr.stroke()
    cr.move_to(c[0] - 2.5, c[1] - 2.5)
    cr.line_to(c[0] - 2.5, c[1] - 4.5)
    cr.line_to(c[0] + 4.5, c[1] - 4.5)
    cr.line_to(c[0] + 4.5, c[1] + 2.5)
    cr.line_to(c[0] + 2.5, c[1] + 2.5)
    cr.stroke()


def glyph_min(cr, c):
    cr.move_to(c[0] - 5, c[1] + 0.5)
    cr.line_to(c[0] + 5, c[1] + 0.5)
    cr.stroke()


def glyph_menu(cr, c):
    for dy in (-3.5, 0.5, 4.5):
        cr.move_to(c[0] - 5, c[1] + dy)
        cr.line_to(c[0] + 5, c[1] + dy)
    cr.stroke()


def caption_button(glyph):
    def draw(cairo):
        s, cr = surface(cairo, 3 * BUTTON_W, BUTTON_H)
        for i in range(3):
            x = i * BUTTON_W
            if i:
                rounded(cr, x + 1, 0, BUTTON_W - 2, BUTTON_H, 4)
                cr.set_source_rgba(*rgb(tint(HOT_TINT if i == 1 else PRESSED_TINT)))
                cr.fill()
            cr.set_source_rgba(*rgb(GLYPH if i == 0 else ACCENT_DARK))
            cr.set_line_width(1.2)
            glyph(cr, (x + BUTTON_W / 2.0, BUTTON_H / 2.0))
        return s
    return draw


def form_logo(cairo):
    """A magnifying glass in the accent colour: the program finds files."""
    s, cr = surface(cairo, 18, 18)
    cr.set_source_rgba(*rgb(ACCENT))
    cr.set_line_width(2)
    cr.arc(7.5, 7.5, 5, 0, 2 * math.pi)
    cr.stroke()
    cr.set_line_width(2.6)
    cr.move_to(11.2, 11.2)
    cr.line_to(16, 16)
    cr.stroke()
    return s


# Classic skinned windows: the form's frame, overlay, outer shadow border and grip, its caption
# buttons (3 frames each: normal, hot, pressed), the push-button strip (4 frames: normal, hot,
# pressed, disabled) and the message dialog's icon strip. The classic form uses FormSplit
# (8, 40, 32, 56), BoderSplit (SHADOW + RADIUS twice and the size less that), ShadowWidth
# SHADOW, CaptionHeight 34; push buttons ImgSplit Left 6 and Right 14.

CLASSIC_CAPTION = 34
CLOSE_HOT = (0xE8, 0x4A, 0x4A)


def classic_form(cairo):
    """The window body: 40 x 64, the caption band above a hairline, a 1-pixel border."""
    w, h = 40, 64
    s, cr = surface(cairo, w, h)
    cr.rectangle(0, 0, w, h)
    cr.set_source_rgba(*rgb(BORDER))
    cr.fill()
    cr.rectangle(1, 1, w - 2, h - 2)
    cr.set_source_rgba(*rgb(BODY))
    cr.fill()
    cr.rectangle(1, CLASSIC_CAPTION - 1, w - 2, 1)
    cr.set_source_rgba(*rgb(SEPARATOR))
    cr.fill()
    return s


def classic_shadow(cairo):
    """Blended over the body: a faint accent line along the top edge."""
    w, h = 40, 64
    s, cr = surface(cairo, w, h)
    cr.rectangle(1, 1, w - 2, 2)
    cr.set_source_rgba(*rgb(ACCENT, 0.85))
    cr.fill()
    return s


def classic_border(cairo):
    """The shadow the click-through border window shows around the form."""
    size = 2 * (SHADOW + RADIUS) + 8
    s, _ = surface(cairo, size, size)
    paint_shadow(s, SHADOW, SHADOW, size - 2 * SHADOW, size - 2 * SHADOW, 2)
    return s


def classic_grip(cairo):
    s, cr = surface(cairo, 12, 12)
    cr.set_source_rgba(*rgb(GLYPH_DISABLED))
    for i in range(3):
        for j in range(i + 1):
            cr.rectangle(9 - 4 * j, 9 - 4 * (i - j), 2, 2)
    cr.fill()
    return s


def caption_strip(cairo, draw_glyph, hot=None):
    w, h = 34, 28
    s, cr = surface(cairo, 3 * w, h)
    for i, back in enumerate((None, hot or tint(HOT_TINT), hot or tint(PRESSED_TINT))):
        if back is not None:
            rounded(cr, i * w + 2, 2, w - 4, h - 4, 4)
            cr.set_source_rgba(*rgb(back))
            cr.fill()
        colour = (0xFF, 0xFF, 0xFF) if hot and i else GLYPH
        cr.set_source_rgba(*rgb(colour))
        cr.set_line_width(1.2)
        draw_glyph(cr, (i * w + w / 2.0, h / 2.0))
    return s


def push_button(cairo):
    """Frames: normal, hot, pressed, disabled; 80 x 28 each, the size of a dialog's button."""
    w, h = 80, 28
    s, cr = surface(cairo, 4 * w, h)
    looks = ((BODY, BORDER), (tint(HOT_TINT), ACCENT), (tint(PRESSED_TINT), ACCENT_DARK),
             (SEPARATOR, SEPARATOR))
    for i, (fill, edge) in enumerate(looks):
        rounded(cr, i * w + 0.5, 0.5, w - 1, h - 1, 4)
        cr.set_source_rgba(*rgb(fill))
        cr.fill_preserve()
        cr.set_line_width(1)
        cr.set_source_rgba(*rgb(edge))
        cr.stroke()
    return s


def dialog_icons(cairo):
    """The message dialog's icons, 32 x 32 each: warning, error, information, confirmation."""
    icons = (((0xE8, 0xA3, 0x17), mark_bang), ((0xD9, 0x3B, 0x3B), mark_cross),
             (ACCENT, mark_info), ((0x2E, 0x9E, 0x6B), mark_question))
    s, cr = surface(cairo, 32 * len(icons), 32)
    for i, (colour, draw_mark) in enumerate(icons):
        cr.save()
        cr.translate(32 * i, 0)
        cr.arc(16, 16, 15, 0, 2 * math.pi)
        cr.set_source_rgba(*rgb(colour))
        cr.fill()
        cr.set_source_rgba(*rgb((0xFF, 0xFF, 0xFF)))
        draw_mark(cr)
        cr.restore()
    return s


def mark_bang(cr):
    cr.rectangle(14.5, 7, 3, 12)
    cr.rectangle(14.5, 22, 3, 3)
    cr.fill()


def mark_cross(cr):
    cr.set_line_width(3)
    glyph_close(cr, (16, 16))


def mark_info(cr):
    cr.rectangle(14.5, 7, 3, 3)
    cr.rectangle(14.5, 13, 3, 12)
    cr.fill()


def mark_question(cr):
    cr.set_line_width(3)
    cr.arc(16, 12, 5, math.pi, 2.25 * math.pi)
    cr.line_to(16, 16.5)
    cr.line_to(16, 19)
    cr.stroke()
    cr.rectangle(14.5, 22, 3, 3)
    cr.fill()


# The non-client painter's frame for ordinary windows and the message dialog: a caption band
# (FormCaption.ImgBkgr, ImgSplit margins 4 on every side, Height NC_CAPTION) with the accent
# line along its top and a hairline under it, and the logo strip (3 frames: normal, hot,
# pressed) with FormLogo.Left 6 and TextLeftFix 6. The frame's border is FormBorder.ColorBkgr BORDER, 1 pixel on each side; the
# caption buttons are the classic form's strips.

NC_CAPTION = 30


def nc_caption(cairo):
    w, h = 40, NC_CAPTION
    s, cr = surface(cairo, w, h)
    cr.rectangle(0, 0, w, h)
    cr.set_source_rgba(*rgb(BODY))
    cr.fill()
    cr.rectangle(0, 0, w, 2)
    cr.set_source_rgba(*rgb(ACCENT, 0.85))
    cr.fill()
    cr.rectangle(0, h - 1, w, 1)
    cr.set_source_rgba(*rgb(SEPARATOR))
    cr.fill()
    return s


def nc_logo(cairo):
    """A magnifier on an accent tile: the program finds files."""
    size = 18
    s, cr = surface(cairo, 3 * size, size)
    for i in range(3):
        x = i * size
        rounded(cr, x + 1, 1, size - 2, size - 2, 4)
        cr.set_source_rgba(*rgb(ACCENT_DARK if i else ACCENT))
        cr.fill()
        cr.set_source_rgba(*rgb((0xFF, 0xFF, 0xFF)))
        cr.set_line_width(1.6)
        cr.arc(x + 7.5, 7.5, 3.2, 0, 2 * math.pi)
        cr.stroke()
        cr.move_to(x + 9.8, 9.8), cr.line_to(x + 13.5, 13.5)
        cr.stroke()
    return s


# Direct controls: buttons, standard button, panel, edit and the layered message box.
# Direct buttons come in the three state counts the program's windows use, each 40 x 26 frames
# split at BtnSplit Left 6 and Right 34 and stretched to the button:
#   - controls/button_4.png, the main action (Search): normal, hot, pressed, disabled, filled
#     with the accent; FontNormal, FontOver, FontDown white, FontDisable TEXT_DISABLED;
#   - controls/button_3.png, other actions (Download): normal, hot, pressed, bordered body;
#     fonts TEXT, TEXT_HOT for hot and pressed;
#   - controls/button_1.png, link-like buttons (feedback, updates, share): the hot frame alone,
#     so the caption stands on the window until the pointer is over it.
# The standard button (controls/std_button.png) has five frames (normal, hot, pressed, disabled,
# focus) of 40 x 26, BtnSplit Left 6 and Right 34. The panel picture (controls/panel.png, 40 x 28)
# is a bordered strip cut in three at ImgSplit Left 8 and Right 32. The edit (controls/edit.png)
# has four 40 x 26 states (idle, hot, focused, disabled) cut at Imgx1 6 and ImgX2 34, with
# EditStateCount 4, a caret (controls/caret.png) and a password glyph (controls/password.png).
# The message box uses AlphaWidth SHADOW, CaptionHeight CAPTION, BtnCloseLeft 4, ImgForm
# message/form.png with FormSplit (20, 40, 300, 150), ImgBtn message/button.png (four 90 x 26
# frames: normal, hot, pressed, focused), ImgClose message/close.png (the direct form's close
# button), ImgMsg message/icons.png (the message dialog's icons: warning, error, information,
# confirmation) and ImgLogo form/logo.png.

CONTROL_W, CONTROL_H = 40, 26
PRIMARY_PRESSED = (0x14, 0x3F, 0xA0)
BORDERED_LOOKS = ((BODY, BORDER), (tint(HOT_TINT), ACCENT), (tint(PRESSED_TINT), ACCENT_DARK),
                  (SEPARATOR, SEPARATOR))
FOCUSED_LOOK = (BODY, ACCENT)


def control_frames(cairo, looks, w=CONTROL_W, h=CONTROL_H, focus_ring=()):
    """A strip of rounded frames, one per (fill, edge) look; edge None draws no border. Frames
    whose index is in focus_ring get a second, inner ring of the edge colour."""
    s, cr = surface(cairo, len(looks) * w, h)
    for i, (fill, edge) in enumerate(looks):
        rounded(cr, i * w + 0.5, 0.5, w - 1, h - 1, 4)
        cr.set_source_rgba(*rgb(fill))
        if edge is None:
            cr.fill()
            continue
        cr.fill_preserve()
        cr.set_line_width(1)
        cr.set_source_rgba(*rgb(edge))
        cr.stroke()
        if i in focus_ring:
            rounded(cr, i * w + 1.5, 1.5, w - 3, h - 3, 3)
            cr.set_source_rgba(*rgb(edge, 0.45))
            cr.stroke()
    return s


def primary_button(cairo):
    looks = ((ACCENT, None), (ACCENT_DARK, None), (PRIMARY_PRESSED, None), (SEPARATOR, BORDER))
    return control_frames(cairo, looks)


def std_button(cairo):
    return control_frames(cairo, BORDERED_LOOKS + (FOCUSED_LOOK,), focus_ring=(4,))


def panel_strip(cairo):
    return control_frames(cairo, ((BODY, BORDER),), h=28)


def edit_box(cairo):
    """Idle, hot, focused, disabled: the hot and focused borders in the accent."""
    looks = ((BODY, BORDER), (BODY, tint(0.55)), (BODY, ACCENT), (SEPARATOR, SEPARATOR))
    return control_frames(cairo, looks, focus_ring=(2,))


def edit_caret(cairo):
    s, cr = surface(cairo, 1, 16)
    cr.rectangle(0, 0, 1, 16)
    cr.set_source_rgba(*rgb(TEXT))
    cr.fill()
    return s


def edit_password(cairo):
    s, cr = surface(cairo, 8, 8)
    cr.arc(4, 4, 3, 0, 2 * math.pi)
    cr.set_source_rgba(*rgb(TEXT))
    cr.fill()
    return s


MESSAGE_W, MESSAGE_H = 320, 170


def message_form(cairo):
    return caption_body(cairo, MESSAGE_W, MESSAGE_H)


def padded_frames(cairo, strip, count, w, h, dx, dy):
    """The frames of `strip` moved by (dx, dy) into count frames of w x h each."""
    fw, fh = strip.get_width() // count, strip.get_height()
    s, cr = surface(cairo, count * w, h)
    for i in range(count):
        cr.save()
        cr.rectangle(i * w + dx, dy, fw, fh)
        cr.clip()
        cr.set_source_surface(strip, i * w + dx - i * fw, dy)
        cr.paint()
        cr.restore()
    return s


def message_icons(cairo):
    """The dialog's four icons, each 10 pixels in from the body's border and 6 below the
    caption line, in 50 x 44 frames: the text starts 10 pixels right of the icon."""
    return padded_frames(cairo, dialog_icons(cairo), 4, 50, 44, 10, 6)


def message_close(cairo):
    """The form's close button 3 pixels lower, off the body's top border."""
    return padded_frames(cairo, caption_button(glyph_close)(cairo), 3, BUTTON_W, BUTTON_H + 3, 0, 3)


def message_button(cairo):
    looks = BORDERED_LOOKS[:3] + (FOCUSED_LOOK,)
    return control_frames(cairo, looks, w=90, focus_ring=(3,))


CONTROL_IMAGES = {
    "controls/button_4.png": primary_button,
    "controls/button_3.png": lambda c: control_frames(c, BORDERED_LOOKS[:3]),
    "controls/button_1.png": lambda c: control_frames(c, ((tint(HOT_TINT), None),)),
    "controls/std_button.png": std_button,
    "controls/panel.png": panel_strip,
    "controls/edit.png": edit_box,
    "controls/caret.png": edit_caret,
    "controls/password.png": edit_password,
    "message/form.png": message_form,
    "message/button.png": message_button,
    "message/icons.png": message_icons,
    "message/close.png": message_close,
}


CLASSIC_IMAGES = {
    "classic/form.png": classic_form,
    "classic/form_shadow.png": classic_shadow,
    "classic/border.png": classic_border,
    "classic/grip.png": classic_grip,
    "classic/btn_close.png": lambda c: caption_strip(c, glyph_close, CLOSE_HOT),
    "classic/btn_max.png": lambda c: caption_strip(c, glyph_max),
    "classic/btn_restore.png": lambda c: caption_strip(c, glyph_restore),
    "classic/btn_min.png": lambda c: caption_strip(c, glyph_min),
    "classic/btn_menu.png": lambda c: caption_strip(c, glyph_menu),
    "classic/button.png": push_button,
    "classic/msg_icons.png": dialog_icons,
    "classic/nc_caption.png": nc_caption,
    "classic/nc_logo.png": nc_logo,
}



# The main window's pictures: its 28 x 28 logo (main/logo.png), the result rows' icons
# (main/rows.png: file, folder), the drive box's volume icons (main/volumes.png: fixed,
# removable), the Search button's 15 animation frames (main/searching.png, white on the accent
# button), the keyword presets' icons (main/presets.png: a search glass at 0, then images,
# documents, audio, video, archives and mail at 1 to 6) and the support badge (main/badge.png).
# Every icon is 16 x 16.

ICON = 16
FOLDER = (0xF2, 0xB8, 0x3A)


def icon_strip(cairo, draws):
    s, cr = surface(cairo, ICON * len(draws), ICON)
    for i, draw in enumerate(draws):
        cr.save()
        cr.translate(i * ICON, 0)
        draw(cr)
        cr.restore()
    return s


def page(cr, fill=BODY):
    cr.move_to(3.5, 1.5), cr.line_to(9.5, 1.5), cr.line_to(12.5, 4.5)
    cr.line_to(12.5, 14.5), cr.line_to(3.5, 14.5), cr.close_path()
    cr.set_source_rgba(*rgb(fill))
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb(GLYPH))
    cr.stroke()
    cr.move_to(9.5, 1.5), cr.line_to(9.5, 4.5), cr.line_to(12.5, 4.5)
    cr.stroke()


def folder(cr):
    cr.move_to(1.5, 3.5), cr.line_to(6, 3.5), cr.line_to(7.5, 5), cr.line_to(14.5, 5)
    cr.line_to(14.5, 13.5), cr.line_to(1.5, 13.5), cr.close_path()
    cr.set_source_rgba(*rgb(FOLDER))
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb((0xC8, 0x8E, 0x1C)))
    cr.stroke()


def drive(removable):
    def draw(cr):
        if removable:
            rounded(cr, 4.5, 1.5, 7, 13, 1.5)
        else:
            rounded(cr, 1.5, 4.5, 13, 7, 1.5)
        cr.set_source_rgba(*rgb(SEPARATOR))
        cr.fill_preserve()
        cr.set_line_width(1)
        cr.set_source_rgba(*rgb(GLYPH))
        cr.stroke()
        cr.set_source_rgba(*rgb(ACCENT))
        cr.arc(8, 11.5, 1.2, 0, 2 * math.pi) if removable else cr.arc(12, 8, 1.2, 0, 2 * math.pi)
        cr.fill()
    return draw


def spinner(step):
    def draw(cr):
        for k in range(10):
            angle = 2 * math.pi * (k / 10.0 + step / 15.0)
            fade = (k + 1) / 10.0
            cr.set_source_rgba(1, 1, 1, fade)
            cr.arc(8 + 5.2 * math.cos(angle), 8 + 5.2 * math.sin(angle), 1.3, 0, 2 * math.pi)
            cr.fill()
    return draw


def glass(cr):
    cr.set_source_rgba(*rgb(ACCENT))
    cr.set_line_width(1.6)
    cr.arc(6.5, 6.5, 4.2, 0, 2 * math.pi)
    cr.stroke()
    cr.set_line_width(2.2)
    cr.move_to(9.6, 9.6), cr.line_to(14, 14)
    cr.stroke()


def picture(cr):
    rounded(cr, 1.5, 2.5, 13, 11, 1.5)
    cr.set_source_rgba(*rgb(tint(0.15)))
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb(GLYPH))
    cr.stroke()
    cr.move_to(2.5, 12.5), cr.line_to(6.5, 7.5), cr.line_to(9, 10.5), cr.line_to(10.5, 9)
    cr.line_to(13.5, 12.5), cr.close_path()
    cr.set_source_rgba(*rgb(ACCENT))
    cr.fill()


def document(cr):
    page(cr)
    cr.set_source_rgba(*rgb(ACCENT))
    for y in (7, 9.5, 12):
        cr.rectangle(5, y, 6, 1)
    cr.fill()


def note(cr):
    cr.set_source_rgba(*rgb(ACCENT))
    cr.arc(5, 12, 2.3, 0, 2 * math.pi), cr.fill()
    cr.arc(12, 10.5, 2.3, 0, 2 * math.pi), cr.fill()
    cr.set_line_width(1.4)
    cr.move_to(7.1, 12), cr.line_to(7.1, 3), cr.line_to(14.1, 1.6), cr.line_to(14.1, 10.5)
    cr.stroke()


def film(cr):
    rounded(cr, 1.5, 3.5, 13, 9, 1.5)
    cr.set_source_rgba(*rgb(GLYPH))
    cr.fill()
    cr.move_to(6.5, 5.5), cr.line_to(11, 8), cr.line_to(6.5, 10.5), cr.close_path()
    cr.set_source_rgba(1, 1, 1, 1)
    cr.fill()


def archive(cr):
    rounded(cr, 2.5, 1.5, 11, 13, 1.5)
    cr.set_source_rgba(*rgb(FOLDER))
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb((0xC8, 0x8E, 0x1C)))
    cr.stroke()
    cr.set_source_rgba(*rgb(GLYPH))
    for y in range(2, 10, 2):
        cr.rectangle(7 + (y // 2) % 2, y, 1.5, 1.5)
    cr.fill()
    cr.rectangle(6.5, 10, 3, 2.5)
    cr.fill()


def mail(cr):
    cr.rectangle(1.5, 3.5, 13, 9)
    cr.set_source_rgba(*rgb(BODY))
    cr.fill_preserve()
    cr.set_line_width(1)
    cr.set_source_rgba(*rgb(GLYPH))
    cr.stroke()
    cr.move_to(1.5, 3.5), cr.line_to(8, 9), cr.line_to(14.5, 3.5)
    cr.set_source_rgba(*rgb(ACCENT))
    cr.stroke()


def badge(cr):
    cr.set_source_rgba(*rgb((0xE8, 0x4A, 0x4A)))
    cr.arc(8, 8, 5, 0, 2 * math.pi)
    cr.fill()


def main_logo(cairo, size=28):
    """The logo: a white search glass on an ACCENT rounded square, drawn on a 28-pixel grid."""
    s, cr = surface(cairo, size, size)
    cr.scale(size / 28.0, size / 28.0)
    rounded(cr, 0, 0, 28, 28, 6)
    cr.set_source_rgba(*rgb(ACCENT))
    cr.fill()
    cr.set_source_rgba(1, 1, 1, 1)
    cr.set_line_width(2.4)
    cr.arc(12, 12, 6, 0, 2 * math.pi)
    cr.stroke()
    cr.set_line_width(3.2)
    cr.move_to(16.5, 16.5), cr.line_to(22, 22)
    cr.stroke()
    return s


# The program's icon, which every top-level window carries (a taskbar, the window manager's
# switcher): the logo in the sizes desktops ask for (main/icon_<size>.png).
ICON_SIZES = (16, 24, 32, 48, 64, 128)

MAIN_IMAGES = {
    "main/logo.png": main_logo,
    "main/rows.png": lambda c: icon_strip(c, (page, folder)),
    "main/volumes.png": lambda c: icon_strip(c, (drive(False), drive(True))),
    "main/searching.png": lambda c: icon_strip(c, [spinner(i) for i in range(15)]),
    "main/presets.png": lambda c: icon_strip(c, (glass, picture, document, note, film, archive,
                                                 mail)),
    "main/badge.png": lambda c: icon_strip(c, (badge,)),
}
MAIN_IMAGES.update({"main/icon_%d.png" % size: (lambda c, size=size: main_logo(c, size))
                    for size in ICON_SIZES})


# The like-it window's pictures: 24 x 24 share and follow marks, a mail and a 135 x 24 row of
# five rating stars. Drawn from paths only, so they do not depend on the fonts at hand.
SHARE_BLUE = (0x3B, 0x59, 0x98)
TWEET_BLUE = (0x1D, 0xA1, 0xF2)
STAR = (0xF5, 0xB3, 0x01)


def mark_square(cairo, colour, draw_mark):
    s, cr = surface(cairo, 24, 24)
    rounded(cr, 0, 0, 24, 24, 5)
    cr.set_source_rgba(*rgb(colour))
    cr.fill()
    cr.set_source_rgba(1, 1, 1, 1)
    draw_mark(cr)
    return s


def letter_f(cr):
    cr.set_line_width(3)
    cr.move_to(17, 5), cr.line_to(14.5, 5)
    cr.arc_negative(14.5, 8.5, 3.5, -math.pi / 2, math.pi)
    cr.line_to(11, 22)
    cr.move_to(7.5, 12), cr.line_to(16.5, 12)
    cr.stroke()


def speech_bubble(cr):
    rounded(cr, 4, 5, 16, 11, 4)
    cr.fill()
    cr.move_to(8, 15), cr.line_to(7, 20), cr.line_to(12.5, 15)
    cr.fill()
    cr.set_source_rgba(*rgb(TWEET_BLUE))
    for x in (8, 12, 16):
        cr.arc(x, 10.5, 1.3, 0, 2 * math.pi)
        cr.fill()


def likeit_mail(cairo):
    s, cr = surface(cairo, 24, 24)
    cr.scale(1.5, 1.5)
    mail(cr)
    return s


def star(cr, cx, cy, outer, inner):
    for i in range(10):
        r = outer if i % 2 == 0 else inner
        a = -math.pi / 2 + i * math.pi / 5
        cr.line_to(cx + r * math.cos(a), cy + r * math.sin(a))
    cr.close_path()


def likeit_rate(cairo):
    s, cr = surface(cairo, 135, 24)
    for i in range(5):
        star(cr, 13.5 + 27 * i, 12.5, 11, 4.6)
        cr.set_source_rgba(*rgb(STAR))
        cr.fill()
    return s


LIKEIT_IMAGES = {
    "likeit/facebook.png": lambda c: mark_square(c, SHARE_BLUE, letter_f),
    "likeit/twitter.png": lambda c: mark_square(c, TWEET_BLUE, speech_bubble),
    "likeit/mail.png": likeit_mail,
    "likeit/rate.png": likeit_rate,
}


# The crash reporter's exception box: 16 x 16 button glyphs (send, save, print, show, continue,
# restart, close, and continue while continuing is impossible), the box's 32 x 32 icon and the
# please-wait picture, in GLYPH strokes with ACCENT marks on transparent ground.

def crash_glyph(cairo, draw, colour=GLYPH, mark=ACCENT):
    s, cr = surface(cairo, 16, 16)
    cr.set_line_width(1.5)
    cr.set_line_cap(1)  # round
    cr.set_line_join(1)
    draw(cr, rgb(colour), rgb(mark))
    return with_halo(cairo, s)


def with_halo(cairo, glyph, strength=0.8):
    """The glyph over a white rim one pixel wide, so that it reads on the light face of a
    button at rest and on the dark face of the focused one alike."""
    glyph.flush()
    w, h = glyph.get_width(), glyph.get_height()
    src, src_stride = glyph.get_data(), glyph.get_stride()
    alpha = [[src[y * src_stride + x * 4 + 3] for x in range(w)] for y in range(h)]
    s, cr = surface(cairo, w, h)
    data, stride = s.get_data(), s.get_stride()
    for y in range(h):
        for x in range(w):
            a = max(alpha[yy][xx] for yy in range(max(y - 1, 0), min(y + 2, h))
                    for xx in range(max(x - 1, 0), min(x + 2, w)))
            a = int(a * strength)
            data[y * stride + x * 4:y * stride + x * 4 + 4] = bytes((a, a, a, a))  # white, premultiplied
    s.mark_dirty()
    cr.set_source_surface(glyph, 0, 0)
    cr.paint()
    return s


def glyph_send(cr, ink, mark):
    cr.move_to(1.5, 7.5)
    cr.line_to(14.5, 2)
    cr.line_to(9.5, 14.5)
    cr.line_to(7.5, 9)
    cr.close_path()
    cr.set_source_rgba(*ink)
    cr.stroke()
    cr.move_to(7.5, 9)
    cr.line_to(14.5, 2)
    cr.set_source_rgba(*mark)
    cr.stroke()


def glyph_save(cr, ink, mark):
    rounded(cr, 2, 2, 12, 12, 2)
    cr.set_source_rgba(*ink)
    cr.stroke()
    cr.rectangle(5, 2.75, 6, 3.5)
    cr.set_source_rgba(*mark)
    cr.fill()
    cr.rectangle(5, 9.5, 6, 4)
    cr.set_source_rgba(*ink)
    cr.fill()


def glyph_print(cr, ink, mark):
    cr.rectangle(4.75, 1.75, 6.5, 4)
    cr.set_source_rgba(*ink)
    cr.stroke()
    rounded(cr, 1.75, 5.75, 12.5, 6, 1.5)
    cr.stroke()
    cr.rectangle(4.75, 9.75, 6.5, 4.5)
    cr.set_source_rgba(1, 1, 1, 1)
    cr.fill_preserve()
    cr.set_source_rgba(*ink)
    cr.stroke()
    cr.arc(12, 8, 0.9, 0, 2 * math.pi)
    cr.set_source_rgba(*mark)
    cr.fill()


def glyph_show(cr, ink, mark):
    cr.arc(6.5, 6.5, 4.5, 0, 2 * math.pi)
    cr.set_source_rgba(*ink)
    cr.stroke()
    cr.set_line_width(2.5)
    cr.move_to(10, 10)
    cr.line_to(14, 14)
    cr.set_source_rgba(*mark)
    cr.stroke()


def glyph_continue(cr, ink, mark):
    cr.move_to(4, 2.5)
    cr.line_to(13, 8)
    cr.line_to(4, 13.5)
    cr.close_path()
    cr.set_source_rgba(*mark)
    cr.fill()


def glyph_cant_continue(cr, ink, mark):
    cr.move_to(4, 2.5)
    cr.line_to(13, 8)
    cr.line_to(4, 13.5)
    cr.close_path()
    cr.set_source_rgba(*ink)
    cr.stroke()


def glyph_restart(cr, ink, mark):
    cr.arc(8, 8, 5.5, -0.35 * math.pi, 1.5 * math.pi)
    cr.set_source_rgba(*ink)
    cr.stroke()
    cr.move_to(8, 0.5)
    cr.line_to(11.5, 2.5)
    cr.line_to(8, 4.5)
    cr.close_path()
    cr.set_source_rgba(*mark)
    cr.fill()


def glyph_stop(cr, ink, mark):
    cr.set_source_rgba(*mark)
    cr.set_line_width(2)
    cr.move_to(3.5, 3.5)
    cr.line_to(12.5, 12.5)
    cr.move_to(12.5, 3.5)
    cr.line_to(3.5, 12.5)
    cr.stroke()


def crash_big(cairo):
    """The box's icon: a red disc with a white cross."""
    s, cr = surface(cairo, 32, 32)
    cr.arc(16, 16, 15, 0, 2 * math.pi)
    cr.set_source_rgba(*rgb((0xD9, 0x3B, 0x3B)))
    cr.fill()
    cr.set_source_rgba(*rgb((0xFF, 0xFF, 0xFF)))
    mark_cross(cr)
    return s


def crash_wait(cairo):
    """The please-wait picture: an accent disc with clock hands."""
    s, cr = surface(cairo, 32, 32)
    cr.arc(16, 16, 15, 0, 2 * math.pi)
    cr.set_source_rgba(*rgb(ACCENT))
    cr.fill()
    cr.set_source_rgba(*rgb((0xFF, 0xFF, 0xFF)))
    cr.set_line_width(3)
    cr.set_line_cap(1)
    cr.move_to(16, 16)
    cr.line_to(16, 8)
    cr.move_to(16, 16)
    cr.line_to(22, 19)
    cr.stroke()
    return s


CRASH_IMAGES = {
    "crash/qeisend.png": lambda c: crash_glyph(c, glyph_send),
    "crash/qeisave.png": lambda c: crash_glyph(c, glyph_save),
    "crash/qeiprint.png": lambda c: crash_glyph(c, glyph_print),
    "crash/qeishow.png": lambda c: crash_glyph(c, glyph_show),
    "crash/qeicontinue.png": lambda c: crash_glyph(c, glyph_continue),
    "crash/qeirestart.png": lambda c: crash_glyph(c, glyph_restart),
    "crash/qeiclose.png": lambda c: crash_glyph(c, glyph_stop),
    "crash/qeicantcontinue.png": lambda c: crash_glyph(c, glyph_cant_continue, GLYPH_DISABLED),
    "crash/qeibig.png": crash_big,
    "crash/qeiplwait.png": crash_wait,
}


IMAGES = {
    "menu/back.png": menu_back,
    "menu/item.png": menu_item,
    "menu/line.png": menu_line,
    "menu/sub_arrow.png": menu_sub_arrow,
    "menu/check.png": menu_check,
    "menu/radio.png": menu_radio,
    "menu/up_down.png": menu_up_down,
    "menu/bar.png": menu_bar,
    "scrollbar/back.png": bar_back,
    "scrollbar/thumb.png": lambda c: bar_thumb(c, True),
    "scrollbar/thumb_across.png": lambda c: bar_thumb(c, False),
    "scrollbar/up.png": lambda c: bar_button(c, "up"),
    "scrollbar/down.png": lambda c: bar_button(c, "down"),
    "scrollbar/left.png": lambda c: bar_button(c, "left"),
    "scrollbar/right.png": lambda c: bar_button(c, "right"),
    "list/item.png": list_item,
    "list/header.png": list_header,
    "list/header_split.png": list_header_split,
    "list/arrow.png": list_arrow,
    "list/check.png": list_check,
    "list/sub_button.png": list_sub_button,
    "form/frame.png": form_frame,
    "form/btn_close.png": caption_button(glyph_close),
    "form/btn_max.png": caption_button(glyph_max),
    "form/btn_restore.png": caption_button(glyph_restore),
    "form/btn_min.png": caption_button(glyph_min),
    "form/btn_menu.png": caption_button(glyph_menu),
    "form/logo.png": form_logo,
}
IMAGES.update(CLASSIC_IMAGES)
IMAGES.update(COMBO_IMAGES)
IMAGES.update(CONTROL_IMAGES)
IMAGES.update(MAIN_IMAGES)
IMAGES.update(LIKEIT_IMAGES)
IMAGES.update(CRASH_IMAGES)


def write_all(cairo, root):
    for name, draw in IMAGES.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        draw(cairo).write_to_png(path)


def same_pixels(cairo, a, b):
    sa = cairo.ImageSurface.create_from_png(a)
    sb = cairo.ImageSurface.create_from_png(b)
    return (sa.get_width(), sa.get_height()) == (sb.get_width(), sb.get_height()) and bytes(
        sa.get_data()) == bytes(sb.get_data())


def check(cairo):
    ok = True
    with tempfile.TemporaryDirectory() as fresh:
        write_all(cairo, fresh)
        for name in IMAGES:
            committed = os.path.join(ROOT, name)
            if not os.path.exists(committed):
                print("missing: resources/skins/" + name)
                ok = False
            elif not same_pixels(cairo, committed, os.path.join(fresh, name)):
                print("differs from what tools/skins/make_skins.py draws: resources/skins/" + name)
                ok = False
    for folder in {os.path.dirname(n) for n in IMAGES}:
        for f in sorted(os.listdir(os.path.join(ROOT, folder))):
            if os.path.join(folder, f) not in IMAGES:
                print("not drawn by the generator: resources/skins/%s/%s" % (folder, f))
                ok = False
    if ok:
        print("skins: %d images match the generator" % len(IMAGES))
    return 0 if ok else 1


def main():
    try:
        import cairo
    except ImportError:
        print("skins: pycairo (python3-cairo) is missing; the skin check is skipped")
        return 77
    if sys.argv[1:] == ["--check"]:
        return check(cairo)
    write_all(cairo, ROOT)
    return 0


if __name__ == "__main__":
    sys.exit(main())
