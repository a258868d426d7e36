#!/usr/bin/env python3
"""Draws the overview sheet of one unit: draw_sheet.py UNIT_SOURCE TEMPLATE OUTPUT_SVG

The sheet shows the unit's number, its Korean and English titles, its grammar point in a pill at the
right of the key sentences' heading and the key sentences, each with the English line over the
Korean one; long lines wrap at word boundaries. rsvg-convert renders the result (with fonts-nanum)
to the PNG that goes into the archive.
"""
import sys
from pathlib import Path
from string import Template
from xml.sax.saxutils import escape

from unit_source import load_unit

FIRST_ROW_Y = 372  # baseline of the first English line
TEXT_X = 150  # left edge of the sentence texts, right of the number badges
TEXT_WIDTH = 1058  # from TEXT_X to the right margin
EN_SIZE, KO_SIZE = 30, 24
LINE_GAP = 1.3  # line height as a multiple of the font size
ROW_GAP = 30  # space between two sentences
SHEET_BOTTOM = 930  # no baseline may lie lower (the sheet is 960 high)
POINT_SIZE = 24
POINT_LABEL = "문법 포인트"
POINT_RIGHT, POINT_PADDING = 1208, 22  # the pill ends at the right margin; the text is inset
POINT_MAX_WIDTH = 880  # leaves the heading "핵심 문장" at the left free


def text_width(text, size):
    """Estimated drawn width of a text in NanumSquare: Hangul is square, Latin letters are narrower.
    A generous estimate only makes a line wrap a word early, never run off the sheet."""
    width = 0.0
    for ch in text:
        if ch == " ":
            width += 0.3
        elif ord(ch) >= 0x1100:
            width += 0.95
        elif ch.isupper() or ch in "mwMW":
            width += 0.72
        else:
            width += 0.56
    return width * size


def wrap(text, size, max_width):
    """Splits a text into lines that fit max_width, breaking only at spaces."""
    lines, current = [], ""
    for word in text.split():
        candidate = f"{current} {word}" if current else word
        if current and text_width(candidate, size) > max_width:
            lines.append(current)
            current = word
        else:
            current = candidate
    if current:
        lines.append(current)
    return lines


def sentence_block(number, ko, en, top):
    """SVG for one key sentence starting at baseline `top`; returns the markup, the baseline of its
    last line and the top of the next sentence."""
    parts = [
        f'  <circle cx="100" cy="{top - 10}" r="22" fill="#5b8def"/>',
        f'  <text x="100" y="{top - 1}" text-anchor="middle" font-family="NanumSquare" font-weight="bold" '
        f'font-size="22" fill="#ffffff">{number}</text>',
    ]
    y = top
    for line in wrap(en, EN_SIZE, TEXT_WIDTH):
        parts.append(f'  <text x="{TEXT_X}" y="{y}" font-family="NanumSquare" font-weight="bold" '
                     f'font-size="{EN_SIZE}" fill="#1b2a44">{escape(line)}</text>')
        y += round(EN_SIZE * LINE_GAP)
    for line in wrap(ko, KO_SIZE, TEXT_WIDTH):
        last_baseline = y - 4
        parts.append(f'  <text x="{TEXT_X}" y="{last_baseline}" font-family="NanumSquare" '
                     f'font-size="{KO_SIZE}" fill="#6b7686">{escape(line)}</text>')
        y += round(KO_SIZE * LINE_GAP)
    return "\n".join(parts), last_baseline, y + ROW_GAP


def point_pill(point):
    """The left edge and width of the grammar point's pill, sized to its label and text."""
    width = text_width(f"{POINT_LABEL}  {point}", POINT_SIZE) + 2 * POINT_PADDING
    if width > POINT_MAX_WIDTH:
        raise ValueError(f"the grammar point {point!r} does not fit one line of the sheet; shorten it")
    width = round(width)
    return POINT_RIGHT - width, width


def draw(unit, template):
    blocks, top = [], FIRST_ROW_Y
    for number in unit.key_sentences:
        ko, en = unit.sentences[number - 1]
        block, last_baseline, top = sentence_block(number, ko, en, top)
        blocks.append(block)
        if last_baseline > SHEET_BOTTOM:
            raise ValueError(f"{unit.key}: the key sentences do not fit the sheet; choose fewer or shorter ones")
    point_x, point_width = point_pill(unit.point)
    return Template(template).substitute(
        number=f"{unit.number:02d}",
        point=escape(unit.point),
        point_x=point_x,
        point_width=point_width,
        title_ko=escape(unit.title),
        title_en=escape(unit.title_en),
        sentence_count=len(unit.sentences),
        sentences="\n".join(blocks),
    )


def main(source, template, output):
    svg = draw(load_unit(Path(source)), Path(template).read_text(encoding="utf-8"))
    Path(output).write_text(svg, encoding="utf-8")


if __name__ == "__main__":
    main(*sys.argv[1:])
