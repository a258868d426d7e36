// Grades a typed answer by walking its word graph and the sentence's
// answer graph side by side. Two words match when they are the same
// grading word, or (a typo) when the typed word is no English word, the
// right one has four letters or more and one slip (a letter added,
// dropped or changed, or two letters swapped) turns one into the other,
// unless the slip is an "s" or a "d" at the end.
// The walk takes the way with the fewest typos, and a contraction's
// reading holds only when the word after it meets its condition.

import { checkNeed, needMetAtEnd } from './contraction-rules.js';
import { isEnglishWord } from './lexicon.js';
import { answerGraph, compileAnswers } from './answer-graph.js';
import { typedGraph } from './fold-words.js';

const LETTERS = /^[a-z]+$/;
const MIN_TYPO_LENGTH = 4;

// One slip apart: a letter added, dropped or changed, or two neighbours swapped.
function oneSlip(a, b) {
  if (a === b || Math.abs(a.length - b.length) > 1) return false;
  let start = 0;
  while (a[start] === b[start]) start += 1;
  if (a.length !== b.length) {
    const [longer, shorter] = a.length > b.length ? [a, b] : [b, a];
    return longer.slice(start + 1) === shorter.slice(start);
  }
  if (a.slice(start + 1) === b.slice(start + 1)) return true;
  return a[start] === b[start + 1] && a[start + 1] === b[start] && a.slice(start + 2) === b.slice(start + 2);
}

// An "s" added or dropped at the end changes number or agreement
// ("informations", "homeworks"), a "d" the tense ("camed", "use" for
// "used"): a grammar slip, never a typo. A doubled last letter ("usedd")
// stays a typo.
const endsAdded = (longer, shorter) =>
  longer.length === shorter.length + 1 &&
  longer.startsWith(shorter) &&
  'sd'.includes(longer.at(-1)) &&
  !shorter.endsWith(longer.at(-1));
const endingSlip = (a, b) => endsAdded(a, b) || endsAdded(b, a);

// Whether a typed word may be a slip at all, worked out once per edge.
const maySlip = (typed) =>
  (typed.maySlip ??= typed.kind === 'plain' && LETTERS.test(typed.text) && !isEnglishWord(typed.text));

function isTypo(typed, right) {
  if (right.kind !== 'plain' || right.need || right.word.length < MIN_TYPO_LENGTH || !maySlip(typed)) return false;
  if (endingSlip(typed.word, right.word) || endingSlip(typed.text, right.text)) return false;
  return oneSlip(typed.word, right.word) || oneSlip(typed.text, right.text);
}

// The conditions left open after reading `word`: null when one fails.
function nextNeeds(needs, typed, right) {
  const word = right.word;
  const typedCheck = checkNeed(needs[0], word);
  const rightCheck = checkNeed(needs[1], word);
  if (typedCheck === 'fail' || rightCheck === 'fail') return null;
  return [typedCheck === 'wait' ? needs[0] : (typed.need ?? ''), rightCheck === 'wait' ? needs[1] : (right.need ?? '')];
}

// A state of a side-by-side walk ({ t, g, needs }: a state of each graph
// and the conditions left open on either side) as one number.
const NEED_NUMBERS = { '': 0, is: 1, nounIs: 2, has: 3, had: 4, would: 5 };
const NEED_COUNT = 6;
export const stateKey = (answers, { t, g, needs }) =>
  ((t * answers.out.length + g) * NEED_COUNT + NEED_NUMBERS[needs[0]]) * NEED_COUNT + NEED_NUMBERS[needs[1]];

// Calls `visit(typedEdge, rightEdge, exact, needs)` for each word both
// graphs can read next from a walk's state, with the conditions it leaves open.
export function forEachMatch(answers, typed, { t, g, needs }, visit) {
  for (const typedEdge of typed.out[t]) {
    for (const rightEdge of answers.out[g]) {
      const exact = typedEdge.word === rightEdge.word;
      if (!exact && !isTypo(typedEdge, rightEdge)) continue;
      const next = nextNeeds(needs, typedEdge, rightEdge);
      if (next) visit(typedEdge, rightEdge, exact, next);
    }
  }
}

// Whether a walk's state ends both an answer and a right answer.
export const atEnd = (answers, typed, { t, g, needs }) =>
  typed.finals.has(t) && answers.finals.has(g) && needs.every(needMetAtEnd);

// The typos of the way with the fewest, or null when the graphs share no
// way. A 0-1 breadth-first walk: exact steps are taken before those with a
// typo, and a state is taken again only when reached with fewer typos.
function walk(answers, typed) {
  const start = { t: 0, g: 0, needs: ['', ''], typos: [] };
  const exactNext = [start];
  const slipNext = [];
  let slipHead = 0;
  const fewest = new Map([[stateKey(answers, start), 0]]);
  while (exactNext.length || slipHead < slipNext.length) {
    const state = exactNext.length ? exactNext.pop() : slipNext[slipHead++];
    if (fewest.get(stateKey(answers, state)) < state.typos.length) continue;
    if (atEnd(answers, typed, state)) return state.typos;
    forEachMatch(answers, typed, state, (typedEdge, rightEdge, exact, needs) => {
      const typos = exact ? state.typos : [...state.typos, { typed: typedEdge.text, right: rightEdge.text }];
      const next = { t: typedEdge.to, g: rightEdge.to, needs, typos };
      const key = stateKey(answers, next);
      if ((fewest.get(key) ?? Infinity) <= typos.length) return;
      fewest.set(key, typos.length);
      (exact ? exactNext : slipNext).push(next);
    });
  }
  return null;
}

// The typos of the way through `answers` with the fewest, or null when
// the answer is wrong. An answer that grades to no word (only
// punctuation, say) is never right.
function typosAgainst(answers, input) {
  const { graph } = typedGraph(input);
  return graph.finals.has(0) ? null : walk(answers, graph);
}

// { correct, typos: [{ typed, right }] } for a typed answer to a sentence
// item ({ en, accepted, patterns, learnerAnswers }).
export function gradeAnswer(item, input) {
  const typos = typosAgainst(answerGraph(item), input);
  return { correct: typos !== null, typos: typos ?? [] };
}

// The model sentence and literal accepted answers alone, typos included.
export const isCorrect = (input, answer, accepted = []) =>
  typosAgainst(compileAnswers({ en: answer, accepted }), input) !== null;
