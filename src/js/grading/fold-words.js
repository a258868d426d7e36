// Turns written words into grading words on a word graph, with the
// leniency every sentence gets: case, punctuation, quote shapes and spacing
// never count; contractions read as their spelled-out forms where grammar
// allows; British spellings as American ones; "okay" as "ok"; numbers in
// digits as their words; a hyphenated word as its parts or closed up.

import { normalize, shownWords } from '../logic.js';
import { contractionReadings } from './contraction-rules.js';
import { americanSpelling, numberWords } from './lexicon.js';
import { WordGraph } from './word-graph.js';

const plain = (word, text = word) => ({ word, text, kind: 'plain' });
const OK_WORDS = new Set(['ok', 'okay']);

// The readings of one word without hyphens (see contractionReadings).
function wordReadings(word) {
  const contracted = contractionReadings(word);
  if (contracted) return contracted;
  const number = numberWords(word);
  if (number !== null) return [number.split(/[\s,-]+/).filter(Boolean).map((part) => plain(part))];
  if (OK_WORDS.has(word)) return [[plain('ok', word)]];
  return [[plain(americanSpelling(word), word)]];
}

// "lunch-time" reads as "lunch time" and as "lunchtime"; "check-in" as
// "check in" and "checkin" (which no right answer holds).
function readings(word) {
  const parts = word.split('-').filter(Boolean);
  if (parts.length === 0) return [];
  if (parts.length === 1) return wordReadings(parts[0]);
  const spaced = parts.flatMap((part) => wordReadings(part)[0]);
  return [spaced, ...wordReadings(parts.join(''))];
}

// Adds every reading of a word from `from` to one new state.
function addReadings(graph, from, alternatives, label) {
  const end = graph.state();
  for (const reading of alternatives) {
    let at = from;
    reading.forEach((item, i) => {
      const to = i === reading.length - 1 ? end : graph.state();
      for (const { word, text = word, kind, need } of [item].flat()) {
        graph.edge(at, to, { word, text, kind, need, piece: label.piece, shown: label.shown });
      }
      at = to;
    });
  }
  return end;
}

// Thousands separators go before folding, so "1,000" stays one number.
const withoutDigitGroups = (text) => text.replace(/(?<=\d),(?=\d{3}(?!\d))/g, '');

// Adds one written word (a run without white space) from `from`; returns
// the state after it. Punctuation alone adds nothing.
export function addWritten(graph, from, shown, piece) {
  const folded = normalize(withoutDigitGroups(shown));
  if (folded === '') return from;
  let at = from;
  for (const word of folded.split(' ')) {
    const alternatives = readings(word);
    if (alternatives.length) at = addReadings(graph, at, alternatives, { piece, shown });
  }
  return at;
}

// Adds written words one after another; returns the state after them.
const addWords = (graph, from, words) => words.reduce((at, shown, piece) => addWritten(graph, at, shown, piece), from);

export const addText = (graph, from, text) => addWords(graph, from, shownWords(text));

// Past this many words a typed text is no attempt at one sentence (a
// paste, say): it is neither graded right nor aligned word by word, whose
// cost grows with its length.
const MAX_ANSWER_WORDS = 100;

// A typed answer as a graph of its readings, with its written words; a
// text too long to be one answer (`tooLong`) gets a graph with no way through.
export function typedGraph(text) {
  const graph = new WordGraph();
  const pieces = shownWords(text);
  const tooLong = pieces.length > MAX_ANSWER_WORDS;
  if (!tooLong) graph.finals.add(addWords(graph, 0, pieces));
  return { graph, pieces, tooLong };
}
