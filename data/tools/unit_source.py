"""Reads and checks the source file of one shipped unit (data/units/UnitNN.json).

A source holds the Korean title ("title"), the English title for the overview sheet ("titleEn"),
the unit's grammar point in one line for the sheet ("point"), the lecture address ("video", empty
when there is none), the numbers of the sentences the sheet shows ("key") and the sentences in
lesson order as [Korean, English] or [Korean, English, [further accepted English answers]], each
answer a literal sentence or an answer pattern (see answer_patterns.py). A malformed pattern stops
the build with its unit, sentence and position, since a pattern the program leaves out would
silently mark fair answers wrong.
"""
import json
import re
from dataclasses import dataclass
from pathlib import Path

from answer_patterns import PatternError, check


@dataclass(frozen=True)
class Unit:
    key: str  # "Unit01": the file's stem, the unit key used everywhere in the archive
    number: int
    title: str
    title_en: str
    point: str
    video: str
    key_sentences: list
    sentences: list  # (Korean, English) pairs
    accepted: dict  # sentence number (from 1) -> further English answers or answer patterns graded as right


def check_answers(path: Path, number: int, answers: list):
    if not answers or any(not isinstance(text, str) or not text.strip() for text in answers):
        raise ValueError(f"{path}: sentence {number} has an empty accepted answer list or answer")
    for index, text in enumerate(answers, 1):
        try:
            check(text)
        except PatternError as error:
            raise ValueError(f"{path}: sentence {number}, answer {index}: malformed pattern, "
                             f"{error.reason} at character {error.position}: {text}") from None
        except ValueError as error:
            raise ValueError(f"{path}: sentence {number}, answer {index}: the pattern {error}") from None


def load_unit(path: Path) -> Unit:
    match = re.fullmatch(r"Unit(\d{2,})", path.stem)
    if not match:
        raise ValueError(f"{path}: the file name must be a unit key such as Unit01.json")
    raw = json.loads(path.read_text(encoding="utf-8"))
    sentences = [(entry[0], entry[1]) for entry in raw["sentences"]]
    for ko, en in sentences:
        if not ko.strip() or not en.strip():
            raise ValueError(f"{path}: a sentence has an empty side")
    accepted = {number: list(entry[2]) for number, entry in enumerate(raw["sentences"], 1) if len(entry) > 2}
    for number, answers in accepted.items():
        check_answers(path, number, answers)
    if any(not 1 <= n <= len(sentences) for n in raw["key"]):
        raise ValueError(f"{path}: a key sentence number is out of range")
    return Unit(path.stem, int(match.group(1)), raw["title"], raw["titleEn"], raw["point"], raw.get("video", ""),
                list(raw["key"]), sentences, accepted)


def load_units(folder: Path) -> list:
    """All units of a folder in unit order."""
    return sorted((load_unit(p) for p in folder.glob("Unit*.json")), key=lambda unit: unit.number)
