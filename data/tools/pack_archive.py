#!/usr/bin/env python3
"""Packs the shipped learning-data archive:
pack_archive.py UNITS_FOLDER MEDIA_FOLDER OUTPUT_ZIP

UNITS_FOLDER holds the unit sources, MEDIA_FOLDER the built images/UnitNN.png and mp3/UnitNN_S.mp3.
The archive has the data folder's own layout (data/toc.json, data/units.json, images/, mp3/) so the
import takes it as it is. Entries are sorted and carry one fixed time stamp and fixed attributes, so
the same inputs always give the same bytes. The output is replaced only when its bytes change: the
program reinstalls the shipped data whenever the archive's size or modification time changes.
"""
import io
import json
import sys
import zipfile
from pathlib import Path

from answer_patterns import is_pattern, literal_answers
from unit_source import load_units

# Entries carry the build label's date, not the time of the build.
ENTRY_TIME = (2026, 10, 22, 0, 0, 0)
UNIX_FILE_MODE = 0o100644 << 16


def content_json(value):
    """The JSON writing style of the program's own data files: two-space indentation, ": " between
    name and value, non-ASCII text unescaped, no trailing line break."""
    return json.dumps(value, ensure_ascii=False, indent=2).encode("utf-8")


def unit_properties(unit):
    """A unit's table-of-contents object, its member names the sentence numbers as text.
    "답안패턴" holds the answer patterns; "허용답안" the literal answers and the commonest sentences
    the patterns stand for, which is all an older copy of the program can grade. Each is written
    only when the unit has some."""
    properties = {"제목": unit.title, "강의영상": unit.video}
    literals = {str(number): literal_answers(unit.sentences[number - 1][1], answers)
                for number, answers in unit.accepted.items()}
    patterns = {str(number): [text for text in answers if is_pattern(text)]
                for number, answers in unit.accepted.items()}
    if any(literals.values()):
        properties["허용답안"] = {number: answers for number, answers in literals.items() if answers}
    if any(patterns.values()):
        properties["답안패턴"] = {number: answers for number, answers in patterns.items() if answers}
    return properties


def table_of_contents(units):
    return {unit.key: unit_properties(unit) for unit in units}


def sentences(units):
    return {unit.key: [{ko: en} for ko, en in unit.sentences] for unit in units}


def media_names(unit):
    yield f"images/{unit.key}.png"
    for number in range(1, len(unit.sentences) + 1):
        yield f"mp3/{unit.key}_{number}.mp3"


def archive_entries(units, media_folder):
    """Every entry as (name, bytes, compression); media are already compressed and stored as is."""
    entries = [
        ("data/toc.json", content_json(table_of_contents(units)), zipfile.ZIP_DEFLATED),
        ("data/units.json", content_json(sentences(units)), zipfile.ZIP_DEFLATED),
    ]
    for unit in units:
        entries += [(name, (media_folder / name).read_bytes(), zipfile.ZIP_STORED) for name in media_names(unit)]
    return sorted(entries)


def archive_bytes(entries):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        for name, data, compression in entries:
            info = zipfile.ZipInfo(name, date_time=ENTRY_TIME)
            info.compress_type = compression
            info.create_system = 3  # Unix, so the attributes below mean the same everywhere
            info.external_attr = UNIX_FILE_MODE
            archive.writestr(info, data, compresslevel=9)
    return buffer.getvalue()


def write_if_changed(path, data):
    if path.exists() and path.read_bytes() == data:
        return
    temporary = path.with_suffix(".tmp")
    temporary.write_bytes(data)
    temporary.replace(path)


def main(units_folder, media_folder, output):
    units = load_units(Path(units_folder))
    write_if_changed(Path(output), archive_bytes(archive_entries(units, Path(media_folder))))


if __name__ == "__main__":
    main(*sys.argv[1:])
