#!/usr/bin/env python3
"""Answer patterns: one text that stands for every fair answer of a sentence.

`[A|B]` is exactly one of the alternatives (an empty one means nothing), `(A)` or `(A|B)` is
optional, groups nest, and the five characters `[ ] ( ) |` are never text. A bracket is a word
boundary, so a group written against a letter (`walk(s)`) is refused instead of guessed at.

This module checks a pattern the way the program's own reader does (same reasons, same
1-based code-point positions), and lists the sentences a pattern stands for, so that older
copies of the program, which know only literal accepted answers, still grade the commonest ones:

    answer_patterns.py expand UNITS_FOLDER

prints, as JSON, every sentence each unit sentence's patterns stand for (used by the page tests).
"""
import json
import re
import sys
from dataclasses import dataclass
from pathlib import Path

SYNTAX = set("[]()|")
CLOSING = {"[": "]", "(": ")"}
MAX_DEPTH = 8
MAX_LENGTH = 1000
# The sentences one pattern stands for are listed in full before the shortest are picked; past
# this a source is better split into several patterns than packed into one.
MAX_SENTENCES = 100_000
# Punctuation the grading ignores; a token made of these alone is no word.
PUNCTUATION = set(".,!?;:\"~\u2026\u2018\u2019\u201c\u201d'`")


class PatternError(ValueError):
    def __init__(self, reason, position):
        super().__init__(f"{reason} at character {position}")
        self.reason = reason
        self.position = position


@dataclass(frozen=True)
class Group:
    alternatives: tuple  # each a sequence: a tuple of text chunks (str) and groups
    optional: bool


def is_pattern(text):
    """Whether a text uses the notation at all; one that does not is a literal sentence."""
    return any(ch in SYNTAX for ch in text)


def _glued(text, index):
    return 0 <= index < len(text) and text[index].isalnum()


class _Frame:
    """A group being read: its bracket, where it opened and the alternatives read so far."""

    def __init__(self, bracket, position):
        self.bracket = bracket
        self.position = position
        self.alternatives = [[]]

    def group(self):
        return Group(tuple(tuple(seq) for seq in self.alternatives), self.bracket == "(")


class _Reader:
    """Reads a pattern one character at a time into nested sequences of text chunks and groups."""

    def __init__(self, text):
        self.text = text
        self.top = []
        self.stack = []
        self.chunk = []

    def current(self):
        return self.stack[-1].alternatives[-1] if self.stack else self.top

    def flush(self):
        if self.chunk:
            self.current().append("".join(self.chunk))
            self.chunk.clear()

    def open(self, index):
        if _glued(self.text, index - 1):
            raise PatternError("gluedGroup", index + 1)
        self.flush()
        self.stack.append(_Frame(self.text[index], index + 1))
        if len(self.stack) > MAX_DEPTH:
            raise PatternError("tooDeep", index + 1)

    def close(self, index):
        if not self.stack or CLOSING[self.stack[-1].bracket] != self.text[index]:
            raise PatternError("unbalanced", index + 1)
        if _glued(self.text, index + 1):
            raise PatternError("gluedGroup", index + 1)
        self.flush()
        group = self.stack.pop().group()
        self.current().append(group)

    def bar(self, index):
        if not self.stack:
            raise PatternError("barOutsideGroup", index + 1)
        self.flush()
        self.stack[-1].alternatives.append([])

    def read(self):
        for index, ch in enumerate(self.text):
            if ch in CLOSING:
                self.open(index)
            elif ch in "])":
                self.close(index)
            elif ch == "|":
                self.bar(index)
            else:
                self.chunk.append(ch)
        if self.stack:
            # The innermost bracket left open is the one whose closing is missing nearest.
            raise PatternError("unbalanced", self.stack[-1].position)
        self.flush()
        return tuple(self.top)


def parse(text):
    """The pattern as a sequence of text chunks and groups; PatternError when it is malformed."""
    if not isinstance(text, str):
        raise PatternError("notText", 1)
    if len(text) > MAX_LENGTH:
        raise PatternError("tooLong", MAX_LENGTH + 1)
    tree = _Reader(text).read()
    if _fewest_words(tree) == 0:
        raise PatternError("matchesNothing", 1)
    return tree


def _is_word(token):
    return any(ch not in PUNCTUATION for ch in token)


def _fewest_words(sequence):
    total = 0
    for item in sequence:
        if isinstance(item, str):
            total += sum(1 for token in item.split() if _is_word(token))
        elif not item.optional:
            total += min(_fewest_words(alternative) for alternative in item.alternatives)
    return total


def _count(sequence):
    total = 1
    for item in sequence:
        if isinstance(item, Group):
            total *= sum(_count(alternative) for alternative in item.alternatives) + item.optional
    return total


def _pieces(sequence):
    """Every choice through the sequence, as lists of text pieces."""
    results = [[]]
    for item in sequence:
        if isinstance(item, str):
            options = [[item]]
        else:
            options = [pieces for alternative in item.alternatives for pieces in _pieces(alternative)]
            if item.optional:
                options.append([])
        results = [done + option for done in results for option in options]
    return results


_SPACE_BEFORE_MARK = re.compile(r"\s+([,.?!;:])")


def _sentence(pieces):
    # Pieces meet at a bracket, which is a word boundary: join with a space, then tidy.
    text = _SPACE_BEFORE_MARK.sub(r"\1", " ".join(" ".join(pieces).split()))
    return text[:1].upper() + text[1:]


def check(pattern):
    """The parsed pattern, once it is known to be well formed and small enough to list in full."""
    tree = parse(pattern)
    if _count(tree) > MAX_SENTENCES:
        raise ValueError(f"stands for more than {MAX_SENTENCES} sentences; split it into several patterns")
    return tree


def sentences(pattern):
    """Every sentence a pattern stands for, once each, in no particular order."""
    return list(dict.fromkeys(_sentence(pieces) for pieces in _pieces(check(pattern))))


def folded(text):
    """A sentence as the grading compares it, near enough to tell duplicates apart."""
    return " ".join(re.sub(r"[.,!?;:\"~\u2026]", " ", text.lower().replace("\u2019", "'")).split())


def literal_answers(model, answers, limit=24):
    """The accepted answers an older copy of the program can grade, at most `limit` of them: the
    literal answers as written, then the sentences the patterns stand for, shortest first, then
    alphabetical, leaving out the model sentence and anything already listed."""
    literals = [text for text in answers if not is_pattern(text)]
    seen = {folded(model)} | {folded(text) for text in literals}
    expanded = []
    for pattern in (text for text in answers if is_pattern(text)):
        for sentence in sentences(pattern):
            if folded(sentence) not in seen:
                seen.add(folded(sentence))
                expanded.append(sentence)
    expanded.sort(key=lambda sentence: (len(sentence), sentence))
    return (literals + expanded)[:max(limit, len(literals))]


def expand_units(folder):
    # Imported here: unit_source checks every answer with this module when it loads.
    from unit_source import load_units

    return {
        unit.key: {str(number): sorted({s for text in answers for s in sentences(text)})
                   for number, answers in unit.accepted.items()}
        for unit in load_units(Path(folder))
    }


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "expand":
        sys.exit("usage: answer_patterns.py expand UNITS_FOLDER")
    print(json.dumps(expand_units(sys.argv[2]), ensure_ascii=False, indent=1))
