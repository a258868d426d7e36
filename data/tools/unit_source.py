"""Reads and checks the source file of one shipped unit (data/units/UnitNN.json).

A source holds the Korean title ("title"), the English title for the overview sheet ("titleEn"),
the lecture address ("video", empty when there is none), the numbers of the sentences the sheet
shows ("key") and the sentences as [Korean, English] pairs in lesson order.
"""
import json
import re
from dataclasses import dataclass
from pathlib import Path


@dataclass(frozen=True)
class Unit:
    key: str  # "Unit01": the file's stem, the unit key used everywhere in the archive
    number: int
    title: str
    title_en: str
    video: str
    key_sentences: list
    sentences: list  # (Korean, English) pairs


def load_unit(path: Path) -> Unit:
    match = re.fullmatch(r"Unit(\d{2,})", path.stem)
    if not match:
        raise ValueError(f"{path}: the file name must be a unit key such as Unit01.json")
    raw = json.loads(path.read_text(encoding="utf-8"))
    sentences = [tuple(pair) for pair in raw["sentences"]]
    for ko, en in sentences:
        if not ko.strip() or not en.strip():
            raise ValueError(f"{path}: a sentence has an empty side")
    if any(not 1 <= n <= len(sentences) for n in raw["key"]):
        raise ValueError(f"{path}: a key sentence number is out of range")
    return Unit(path.stem, int(match.group(1)), raw["title"], raw["titleEn"], raw.get("video", ""),
                list(raw["key"]), sentences)


def load_units(folder: Path) -> list:
    """All units of a folder in unit order."""
    return sorted((load_unit(p) for p in folder.glob("Unit*.json")), key=lambda unit: unit.number)
