#!/usr/bin/env python3
"""Checks the built TovekData.zip against its sources:
check_archive.py ARCHIVE MEDIA_FOLDER TOVEK_CLI

- the archive, every recording and every sheet rebuild byte for byte (recordings and sheets are
  checked on a sample, since recording all of them again would double the build's longest step);
- every sentence has its recording and every unit its sheet, and nothing else is in the archive;
- the content files hold the sources in the program's JSON writing style, the answer patterns as
  "답안패턴" and, for older copies of the program, their shortest sentences as "허용답안";
- a malformed answer pattern stops the build with its unit, sentence and position;
- tovek-cli check_archive finds nothing to report on it, against an empty data folder;
- tovek-cli imports the archive into an empty data folder, after which the library is complete.
"""
import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile
from pathlib import Path

DATA = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(DATA / "tools"))

import draw_sheet  # noqa: E402
import pack_archive  # noqa: E402
from answer_patterns import PatternError, is_pattern, literal_answers, parse, sentences  # noqa: E402
from unit_source import load_unit, load_units  # noqa: E402

ARCHIVE, MEDIA, CLI = (Path(arg) for arg in sys.argv[1:4])
UNITS = load_units(DATA / "units")


def archive_entries():
    with zipfile.ZipFile(ARCHIVE) as archive:
        return {info.filename: archive.read(info) for info in archive.infolist()}


def digest(data):
    """Compared instead of the bytes themselves, so a failure prints two short lines."""
    return hashlib.sha256(data).hexdigest()


def run_cli(data_dir, command, args=None):
    argv = [str(CLI), command] + ([json.dumps(args)] if args is not None else [])
    done = subprocess.run(argv, env={**os.environ, "TOVEK_DATA_DIR": str(data_dir)},
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError(f"tovek-cli {command} failed: {done.stderr.strip()}")
    return json.loads(done.stdout)


class Rebuild(unittest.TestCase):
    def test_packing_again_gives_the_same_bytes(self):
        entries = pack_archive.archive_entries(UNITS, MEDIA)
        self.assertEqual(digest(pack_archive.archive_bytes(entries)), digest(ARCHIVE.read_bytes()))

    def test_recording_again_gives_the_same_bytes(self):
        entries = archive_entries()
        # A plain sentence, and one with a contraction and a place name from the added pronunciations.
        for unit, number in [(UNITS[0], 1), (UNITS[5], 2)]:
            with self.subTest(unit=unit.key, sentence=number), tempfile.TemporaryDirectory() as work:
                text = Path(work, "sentence.txt")
                text.write_text(unit.sentences[number - 1][1] + "\n", encoding="utf-8")
                recording = Path(work, "sentence.mp3")
                # Never from the speech cache: the point is to synthesise again.
                fresh = {k: v for k, v in os.environ.items() if k != "TOVEK_SPEECH_CACHE"}
                subprocess.run([DATA / "tools" / "speak-sentence", text, recording], check=True, env=fresh)
                self.assertEqual(digest(recording.read_bytes()), digest(entries[f"mp3/{unit.key}_{number}.mp3"]))

    def test_drawing_again_gives_the_same_bytes(self):
        unit = UNITS[-1]
        template = (DATA / "sheet" / "sheet.svg").read_text(encoding="utf-8")
        with tempfile.TemporaryDirectory() as work:
            svg, picture = Path(work, "sheet.svg"), Path(work, "sheet.png")
            svg.write_text(draw_sheet.draw(unit, template), encoding="utf-8")
            subprocess.run(["rsvg-convert", svg, "-o", picture], check=True)
            self.assertEqual(digest(picture.read_bytes()), digest(archive_entries()[f"images/{unit.key}.png"]))

    def test_entries_are_sorted_with_one_fixed_time(self):
        with zipfile.ZipFile(ARCHIVE) as archive:
            infos = archive.infolist()
        names = [info.filename for info in infos]
        self.assertEqual(names, sorted(names))
        self.assertEqual({info.date_time for info in infos}, {pack_archive.ENTRY_TIME})


class Contents(unittest.TestCase):
    def test_every_sentence_has_its_recording_and_every_unit_its_sheet(self):
        expected = {"data/toc.json", "data/units.json"}
        for unit in UNITS:
            expected |= set(pack_archive.media_names(unit))
        self.assertEqual(set(archive_entries()), expected)
        self.assertEqual(len(UNITS), 36)
        self.assertEqual(sum(len(unit.sentences) for unit in UNITS), 540)

    def test_media_are_what_their_names_say(self):
        for name, data in archive_entries().items():
            with self.subTest(name=name):
                if name.endswith(".mp3"):
                    # An MPEG-1 Layer III frame header at 44.1 kHz, mono.
                    self.assertEqual(data[0], 0xFF)
                    self.assertEqual(data[1] & 0xFE, 0xFA)
                    self.assertEqual((data[2] >> 2) & 0x3, 0, "sample rate is not 44.1 kHz")
                    self.assertEqual(data[3] >> 6, 3, "not mono")
                elif name.endswith(".png"):
                    self.assertEqual(data[:8], b"\x89PNG\r\n\x1a\n")
                    self.assertEqual(struct.unpack(">II", data[16:24]), (1280, 960))

    def test_content_files_hold_the_sources_in_the_writing_style(self):
        entries = archive_entries()
        for name in ("data/toc.json", "data/units.json"):
            with self.subTest(name=name):
                text = entries[name].decode("utf-8")
                self.assertFalse(text.startswith("\ufeff") or text.endswith("\n"))
                self.assertIn('\n  "Unit01": ', text)
                self.assertNotIn("\\u", text)
        toc = json.loads(entries["data/toc.json"])
        self.assertEqual(list(toc), [f"Unit{n:02d}" for n in range(1, 37)])
        for unit in UNITS:
            self.assertEqual(toc[unit.key], pack_archive.unit_properties(unit))
            self.assertEqual(toc[unit.key]["강의영상"], "")
        self.assertEqual(toc["Unit03"]["답안패턴"]["8"], [
            "I'll [take|have|get|go with] [this one|this|it].", "I'll [buy|go for] [this one|this|it].",
            "[This one|This], please."])
        # Shortest first, then alphabetical, without the model sentence "I'll take this one."
        self.assertEqual(toc["Unit03"]["허용답안"]["8"], [
            "I'll buy it.", "I'll get it.", "I'll have it.", "I'll take it.", "This, please.", "I'll buy this.",
            "I'll get this.", "I'll go for it.", "I'll have this.", "I'll take this.", "I'll go with it.",
            "I'll go for this.", "This one, please.", "I'll buy this one.", "I'll get this one.",
            "I'll go with this.", "I'll have this one.", "I'll go for this one.", "I'll go with this one."])
        units = json.loads(entries["data/units.json"])
        for unit in UNITS:
            self.assertEqual(units[unit.key], [{ko: en} for ko, en in unit.sentences])


    def test_older_copies_get_at_most_24_sentences_the_patterns_stand_for(self):
        toc = json.loads(archive_entries()["data/toc.json"])
        for unit in UNITS:
            for number, answers in unit.accepted.items():
                with self.subTest(unit=unit.key, sentence=number):
                    listed = toc[unit.key]["허용답안"][str(number)]
                    stood_for = set(answers) | {s for text in answers for s in sentences(text)}
                    self.assertLessEqual(len(listed), 24)
                    self.assertTrue(set(listed) <= stood_for, set(listed) - stood_for)
                    self.assertNotIn(unit.sentences[number - 1][1], listed)


class AnswerPatterns(unittest.TestCase):
    def test_malformed_patterns_are_refused_with_reason_and_position(self):
        cases = [
            ("[I lost|I've lost my bag.", "unbalanced", 1),
            ("I lost my bag).", "unbalanced", 14),
            ("[I lost|I've lost) my bag.", "unbalanced", 18),
            ("I lost | I've lost my bag.", "barOutsideGroup", 8),
            ("He walk(s) home.", "gluedGroup", 8),
            ("He (always)walks home.", "gluedGroup", 11),
            ("(Please) (now).", "matchesNothing", 1),
            ("[|] .", "matchesNothing", 1),
            ("a " + "(" * 9 + "b" + ")" * 9, "tooDeep", 11),
            ("word " * 201, "tooLong", 1001),
            (7, "notText", 1),
        ]
        for text, reason, position in cases:
            with self.subTest(text=text), self.assertRaises(PatternError) as raised:
                parse(text)
            self.assertEqual((raised.exception.reason, raised.exception.position), (reason, position))

    def test_sentences_follow_groups_and_tidy_the_joins(self):
        self.assertEqual(sorted(sentences("(Please) wait a [moment|minute] (, please).")), [
            "Please wait a minute, please.", "Please wait a minute.", "Please wait a moment, please.",
            "Please wait a moment.", "Wait a minute, please.", "Wait a minute.", "Wait a moment, please.",
            "Wait a moment."])
        # A bracket is a word boundary, also between two groups.
        self.assertEqual(sorted(sentences("(good)(bye) [a|b]")), ["A", "B", "Bye a", "Bye b", "Good a", "Good b",
                                                                 "Good bye a", "Good bye b"])
        self.assertFalse(is_pattern("I'm just looking."))

    def test_literal_answers_keep_literals_and_list_the_shortest_new_sentences(self):
        answers = ["I'm only looking.", "I'm [just|only] [looking|browsing|looking around].", "I'm just [browsing]."]
        self.assertEqual(literal_answers("I'm just looking.", answers, limit=3),
                         ["I'm only looking.", "I'm just browsing.", "I'm only browsing."])
        # The order the patterns are written in does not change what is listed.
        self.assertEqual(literal_answers("I'm just looking.", [answers[0], answers[2], answers[1]], limit=3),
                         literal_answers("I'm just looking.", answers, limit=3))

    def test_a_malformed_pattern_stops_the_build_naming_unit_sentence_and_position(self):
        source = {"title": "t", "titleEn": "t", "point": "p", "key": [1],
                  "sentences": [["가", "A."], ["나", "He walks.", ["He walks.", "He [walks|goes on foot."]]]}
        with tempfile.TemporaryDirectory() as work:
            path = Path(work, "Unit07.json")
            path.write_text(json.dumps(source, ensure_ascii=False), encoding="utf-8")
            with self.assertRaises(ValueError) as raised:
                load_unit(path)
        message = str(raised.exception)
        for part in ("Unit07.json", "sentence 2", "answer 2", "unbalanced at character 4"):
            self.assertIn(part, message)


class Check(unittest.TestCase):
    def test_the_authors_check_finds_nothing(self):
        with tempfile.TemporaryDirectory() as data_dir:
            done = subprocess.run([str(CLI), "check_archive", json.dumps({"path": str(ARCHIVE)})],
                                  env={**os.environ, "TOVEK_DATA_DIR": data_dir},
                                  capture_output=True, text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
            report = json.loads(done.stdout)
            self.assertTrue(report["clean"])
            self.assertEqual(report["sentenceCount"], 540)
            self.assertEqual(os.listdir(data_dir), [], "the check wrote into the data folder")


class Import(unittest.TestCase):
    def test_import_into_an_empty_data_folder_installs_everything(self):
        with tempfile.TemporaryDirectory() as data_dir:
            summary = run_cli(data_dir, "import_data", {"path": str(ARCHIVE)})
            self.assertEqual(summary, {"unitsAdded": 36, "unitsUpdated": 0, "images": 36, "audio": 540, "skipped": 0})
            library = run_cli(data_dir, "get_library")
            self.assertEqual(len(library["units"]), 36)
            self.assertEqual(library["sentenceCount"], 540)
            self.assertEqual((library["missingAudio"], library["missingImages"]), (0, 0))
            self.assertEqual([unit["title"] for unit in library["units"]], [unit.title for unit in UNITS])
            accepted = {(unit["id"], number): sentence["accepted"]
                        for unit in library["units"]
                        for number, sentence in enumerate(unit["sentences"], 1) if "accepted" in sentence}
            # What an older copy of the program grades by: the literal answers of "허용답안".
            listed = {unit.key: pack_archive.unit_properties(unit)["허용답안"] for unit in UNITS}
            self.assertEqual(accepted, {(key, int(number)): answers
                                        for key, table in listed.items() for number, answers in table.items()})


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
