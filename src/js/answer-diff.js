// Which words of a typed answer differ from the right answers, for the
// marks in the study feedback. The typed answer is aligned with the
// nearest way through the sentence's answer graph (fewest words dropped
// and added), so a fair variant the learner was writing is not marked.
// Words are compared after the grading's folding, so case, punctuation,
// quote shapes, contractions and spelling variants are never marked, a
// typo the grading forgives is not either, and a contraction whose
// reading the next word rules out is.

import { answerGraph, compileAnswers } from './grading/answer-graph.js';
import { typedGraph } from './grading/fold-words.js';
import { shownWords } from './logic.js';
import { atEnd, forEachMatch, stateKey } from './grading/grade-answer.js';

// The moves from one aligned state: a matched word (or forgiven typo)
// costs nothing, a typed word dropped ('del') or a right word added
// ('ins') costs one. A contraction's condition waits for the next matched
// word, so a reading the grammar rules out is marked itself, not the word
// after it.
function moves(answers, typed, state) {
  const found = [];
  forEachMatch(answers, typed, state, (typedEdge, rightEdge, exact, needs) => {
    found.push({ cost: 0, state: { t: typedEdge.to, g: rightEdge.to, needs }, step: ['same', typedEdge] });
  });
  const { t, g, needs } = state;
  for (const typedEdge of typed.out[t]) found.push({ cost: 1, state: { t: typedEdge.to, g, needs }, step: ['del', typedEdge] });
  for (const rightEdge of answers.out[g]) found.push({ cost: 1, state: { t, g: rightEdge.to, needs }, step: ['ins', rightEdge] });
  return found;
}

// The steps that led to a state, first to last.
function stepsTo(state) {
  const steps = [];
  for (let at = state; at.step; at = at.previous) steps.push(at.step);
  return steps.reverse();
}

// The steps of a cheapest alignment (Dijkstra over costs 0 and 1, kept
// in buckets by cost). Each state keeps the one before it and the step
// between, so a long answer costs no copying.
function align(answers, typed) {
  const start = { t: 0, g: 0, needs: ['', ''], cost: 0, step: null, previous: null };
  const buckets = [[start]];
  const cheapest = new Map([[stateKey(answers, start), 0]]);
  for (let cost = 0; cost < buckets.length; cost += 1) {
    for (const current of buckets[cost] ?? []) {
      if (cheapest.get(stateKey(answers, current)) < cost) continue;
      if (atEnd(answers, typed, current)) return stepsTo(current);
      for (const move of moves(answers, typed, current)) {
        const next = { ...move.state, cost: cost + move.cost, step: move.step, previous: current };
        const key = stateKey(answers, next);
        if ((cheapest.get(key) ?? Infinity) <= next.cost) continue;
        cheapest.set(key, next.cost);
        (buckets[next.cost] ??= []).push(next);
      }
    }
  }
  return [];
}

// Turns the steps into shown pieces: a typed piece is wrong when any of
// its words is, a right piece is shown (as missing) when any of its words
// is. Typed pieces of punctuation alone keep their place.
function segments(pieces, steps) {
  const wrong = new Set(steps.filter(([kind]) => kind === 'del').map(([, edge]) => edge.piece));
  const out = [];
  let nextTyped = 0;
  const shownMissing = new Set();
  const showTypedUpTo = (piece) => {
    for (; nextTyped <= piece; nextTyped += 1) {
      out.push({ text: pieces[nextTyped], kind: wrong.has(nextTyped) ? 'del' : 'same' });
    }
  };
  for (const [kind, edge] of steps) {
    if (kind !== 'ins') showTypedUpTo(edge.piece);
    else if (!shownMissing.has(edge.piece)) {
      shownMissing.add(edge.piece);
      out.push({ text: edge.shown, kind: 'ins' });
    }
  }
  showTypedUpTo(pieces.length - 1);
  return out;
}

// A text too long to be one sentence has every word marked.
function compared(answers, input, model = '') {
  const { graph, pieces, tooLong } = typedGraph(input);
  if (!tooLong) return segments(pieces, align(answers, graph));
  const missing = shownWords(model).map((text) => ({ text, kind: 'ins' }));
  return [...pieces.map((text) => ({ text, kind: 'del' })), ...(missing.length ? missing : [{ text: '', kind: 'ins' }])];
}

// The typed answer against the model sentence alone: pieces as typed
// ('same' or 'del') with the model's missing pieces ('ins') in their places.
export const compareAnswer = (input, answer) => compared(compileAnswers({ en: answer }), input, answer);

// The typed answer with its wrong pieces marked, against the nearest way
// through all of the sentence's right answers. Missing pieces are left
// out: they would give the answer away; `missing` only tells that some are.
export function markTyped(input, item) {
  const closest = compared(answerGraph(item), input);
  return {
    pieces: closest.filter((segment) => segment.kind !== 'ins'),
    missing: closest.some((segment) => segment.kind === 'ins'),
  };
}
