#!/usr/bin/python3
"""Builds Wispglyph2-R.otf, the glyph font the editor draws invisible characters with.

Every glyph sits in the Private Use Area (U+E000 upward) and is made of straight-edged
polygons, so the whole design is the table below. Outer contours are turned to run
counter-clockwise and holes clockwise, as CFF outlines expect. Usage: wispglyph2.py <output.otf>
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.t2CharStringPen import T2CharStringPen

UPM = 1000
ASCENT = 880
DESCENT = 120
# The middle of a Latin lowercase letter: where marks for spaces sit.
MID = 270
STROKE = 70


class Hole(list):
    """A contour that cuts a hole into the one around it."""


def rect(x0, y0, x1, y1, hole=False):
    pts = [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]
    return Hole(pts) if hole else pts


def frame(x0, y0, x1, y1, t=STROKE):
    """A hollow rectangle: an outer contour and a hole."""
    return [rect(x0, y0, x1, y1), rect(x0 + t, y0 + t, x1 - t, y1 - t, hole=True)]


def arrow_right(x0, x1, y, t=STROKE, head=150):
    """A horizontal shaft ending in a triangular head at x1, as one contour."""
    h = t / 2
    return [[(x0, y - h), (x1 - head, y - h), (x1 - head, y - head * 0.8), (x1, y),
             (x1 - head, y + head * 0.8), (x1 - head, y + h), (x0, y + h)]]


def arrow_left(x0, x1, y, t=STROKE, head=150):
    h = t / 2
    return [[(x1, y + h), (x0 + head, y + h), (x0 + head, y + head * 0.8), (x0, y),
             (x0 + head, y - head * 0.8), (x0 + head, y - h), (x1, y - h)]]


def diamond(cx, cy, r):
    return [[(cx, cy - r), (cx + r, cy), (cx, cy + r), (cx - r, cy)]]


def bracket(x0, x1, y0, height, t=50):
    """An open box under the baseline of a space: the width tells the kind of space."""
    return [[(x0, y0 + height), (x0, y0), (x1, y0), (x1, y0 + height), (x1 - t, y0 + height),
             (x1 - t, y0 + t), (x0 + t, y0 + t), (x0 + t, y0 + height)]]


def tab():
    # Arrow to a stop bar: "move on to the next tab stop".
    return arrow_right(60, 480, MID) + [rect(500, MID - 160, 560, MID + 160)]


def line_feed():
    # Return mark: down from the top right, then left into an arrow head.
    return [[(420, 620), (490, 620), (490, MID - 35), (230, MID - 35), (230, MID - 150),
             (60, MID), (230, MID + 150), (230, MID + 35), (420, MID + 35)]]


def carriage_return():
    # A left arrow with a bar at its start: back to the start of the line.
    return arrow_left(60, 470, MID) + [rect(470, MID - 160, 530, MID + 160)]


def pilcrow():
    # Paragraph separator: a pilcrow of a filled bowl and two stems.
    return [[(120, 420), (300, 420), (300, 640), (120, 640)],
            rect(250, -60, 310, 640), rect(380, -60, 440, 640), rect(250, 600, 440, 640)]


def zero_width(extra):
    # A thin bar from baseline to cap height, plus a mark that tells the kinds apart.
    return [rect(-30, -80, 30, 700)] + extra


GLYPHS = [
    # (code point, glyph name, advance, contours)
    (0xE000, "tab", 600, tab()),
    (0xE001, "linefeed", 560, line_feed()),
    (0xE002, "carriagereturn", 580, carriage_return()),
    (0xE003, "spacedot", 300, [rect(110, MID - 45, 200, MID + 45)]),
    (0xE004, "nbspdot", 300, [rect(110, MID - 45, 200, MID + 45), rect(60, -40, 250, 10)]),
    (0xE005, "ideographicbox", 1000, frame(80, -40, 920, 800, t=50)),
    (0xE006, "zwsp", 0, zero_width([])),
    (0xE007, "zwnj", 0, zero_width([rect(-110, 640, 110, 700)])),
    (0xE008, "zwj", 0, zero_width(diamond(0, 720, 90))),
    (0xE009, "wordjoiner", 0, [rect(-80, -80, -30, 700), rect(30, -80, 80, 700)]),
    (0xE00A, "bom", 0, zero_width([rect(-110, -80, 110, -20)])),
    (0xE00B, "enspace", 500, bracket(60, 440, -60, 160)),
    (0xE00C, "emspace", 1000, bracket(60, 940, -60, 160)),
    (0xE00D, "thinspace", 200, bracket(20, 180, -60, 160, t=40)),
    (0xE00E, "hairspace", 100, bracket(10, 90, -60, 160, t=30)),
    (0xE00F, "narrownbsp", 200, bracket(20, 180, -60, 160, t=40) + [rect(60, 180, 140, 260)]),
    (0xE010, "softhyphen", 360, [rect(40, MID - 40, 320, MID + 40), rect(260, MID - 170, 320, MID)]),
    (0xE011, "figurespace", 560, bracket(60, 500, -60, 160) + [rect(250, 180, 310, 240)]),
    (0xE012, "punctspace", 250, bracket(30, 220, -60, 160, t=40) + [rect(95, 180, 155, 240)]),
    (0xE013, "threeperem", 333, bracket(30, 303, -60, 160, t=40)),
    (0xE014, "fourperem", 250, bracket(25, 225, -60, 120, t=40)),
    (0xE015, "sixperem", 167, bracket(15, 152, -60, 100, t=35)),
    (0xE016, "mathspace", 222, bracket(20, 202, -60, 160, t=40) + diamond(111, 260, 50)),
    (0xE017, "lineseparator", 560, line_feed() + [rect(500, 560, 560, 680)]),
    (0xE018, "paragraphseparator", 560, pilcrow()),
    (0xE019, "mvs", 0, zero_width([rect(30, 300, 140, 360)])),
    (0xE01A, "invisibleoperator", 0, zero_width(diamond(0, MID, 80))),
    (0xE01B, "directionmark", 0, zero_width(arrow_right(0, 220, 640, t=40, head=80))),
    (0xE01C, "directionmarkrtl", 0, zero_width(arrow_left(-220, 0, 640, t=40, head=80))),
]


def signed_area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def oriented(contour):
    """Outer contours counter-clockwise, holes clockwise, whichever way they were written."""
    clockwise = signed_area(contour) < 0
    return list(reversed(contour)) if clockwise != isinstance(contour, Hole) else list(contour)


def charstring(contours, advance):
    pen = T2CharStringPen(advance, None)
    for contour in map(oriented, contours):
        pen.moveTo(contour[0])
        for point in contour[1:]:
            pen.lineTo(point)
        pen.closePath()
    return pen.getCharString()


def notdef():
    return frame(50, -DESCENT + 40, 450, ASCENT - 180, t=50)


def build(path):
    order = [".notdef"] + [name for _, name, _, _ in GLYPHS]
    fb = FontBuilder(UPM, isTTF=False)
    # Fixed dates keep the file the same from build to build.
    fb.setupHead(unitsPerEm=UPM, created=0, modified=0)
    fb.font.recalcTimestamp = False
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({cp: name for cp, name, _, _ in GLYPHS})
    strings = {".notdef": charstring(notdef(), 500)}
    metrics = {".notdef": (500, 50)}
    for _, name, advance, contours in GLYPHS:
        strings[name] = charstring(contours, advance)
        xs = [x for c in contours for x, _ in c]
        metrics[name] = (advance, int(min(xs)))
    names = {
        "familyName": "Wispglyph2",
        "styleName": "Regular",
        "uniqueFontIdentifier": "Velmora: Wispglyph2-R: 2.0",
        "fullName": "Wispglyph2 Regular",
        "psName": "Wispglyph2-R",
        "version": "Version 2.000",
        "copyright": "Velmora",
    }
    fb.setupCFF(names["psName"], {"FullName": names["fullName"], "FamilyName": names["familyName"]},
                strings, {})
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=ASCENT, descent=-DESCENT)
    fb.setupNameTable(names)
    fb.setupOS2(sTypoAscender=ASCENT, sTypoDescender=-DESCENT, sTypoLineGap=0,
                usWinAscent=ASCENT, usWinDescent=DESCENT, achVendID="VLMR",
                fsType=0, ulCodePageRange1=1)
    fb.setupPost()
    fb.save(path)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: wispglyph2.py <output.otf>")
    build(sys.argv[1])
