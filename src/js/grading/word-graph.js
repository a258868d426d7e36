// A word graph: states joined by edges that each read one grading word.
// Right answers (the model sentence, accepted answers and patterns) and a
// typed answer are both such graphs; grading walks them side by side.
//
// An edge is { to, word, text, kind, need, piece, shown }:
//   word   the grading word it reads (folded, American spelling) or null
//          for an empty step while building;
//   text   the word as written, for telling the learner about a typo;
//   kind   'plain' for a word as written (a typo may stand for it),
//          'fixed' for words made from a contraction or a number;
//   need   a condition the next word must meet (see contraction-rules.js);
//   piece  the index of the written word it comes from, shown its text.

import { isEnglishWord } from './lexicon.js';

export class WordGraph {
  constructor() {
    this.out = [[]];
    this.finals = new Set();
  }

  state() {
    this.out.push([]);
    return this.out.length - 1;
  }

  // Takes `label` as the new edge (callers pass a fresh object).
  edge(from, to, label) {
    label.to = to;
    this.out[from].push(label);
  }

  empty(from, to) {
    this.out[from].push({ to, word: null });
  }
}

// The states reachable from `from` through empty steps, `from` included.
function closureOf(graph, from) {
  const seen = new Set([from]);
  const stack = [from];
  while (stack.length) {
    for (const edge of graph.out[stack.pop()]) {
      if (edge.word === null && !seen.has(edge.to)) {
        seen.add(edge.to);
        stack.push(edge.to);
      }
    }
  }
  return seen;
}

// The same graph without empty steps: each state reads what the states it
// reaches for free read, and is final when one of them is.
export function withoutEmptySteps(graph, final) {
  const result = new WordGraph();
  result.out = graph.out.map((_, state) => {
    const closure = closureOf(graph, state);
    if (closure.has(final)) result.finals.add(state);
    return [...closure].flatMap((member) => graph.out[member].filter((edge) => edge.word !== null));
  });
  return result;
}

// Words that change meaning when joined to or split from a neighbour
// ("every day" / "everyday", "may be" / "maybe", "all ready" / "already"),
// so they never take part in a closed or spaced compound.
const FUNCTION_WORDS = new Set(
  ('all any are body but can did does ever every for from had has her here him his how its may not now off ' +
    'one our out over own she some that the their them then there these they thing this those under was what ' +
    'when where which who why will with you your')
    .split(' '),
);

const compoundPart = (word) => word.length >= 3 && /^[a-z]+$/.test(word) && !FUNCTION_WORDS.has(word);
const plainWord = (edge) => edge.kind === 'plain' && !edge.need && compoundPart(edge.word);

// A closed compound also reads as its two spaced words: "lunchtime" as
// "lunch time" (a hyphenated one already reads both ways when folded).
function addSplits(graph, from, edge) {
  const { word } = edge;
  for (let cut = 3; cut <= word.length - 3; cut += 1) {
    const first = word.slice(0, cut);
    const second = word.slice(cut);
    if (!compoundPart(first) || !compoundPart(second) || !isEnglishWord(first) || !isEnglishWord(second)) continue;
    const middle = graph.state();
    graph.edge(from, middle, { ...edge, word: first, text: first });
    graph.edge(middle, edge.to, { ...edge, word: second, text: second });
  }
}

// Two spaced words also read as their closed compound when English has
// it: "lunch time" as "lunchtime".
function addJoins(graph, from, edge) {
  for (const next of graph.out[edge.to]) {
    if (!plainWord(next)) continue;
    const joined = edge.word + next.word;
    if (isEnglishWord(joined)) {
      graph.edge(from, next.to, { ...edge, word: joined, text: `${edge.text}${next.text}` });
    }
  }
}

// Adds the compound readings of a graph without empty steps.
export function withCompounds(graph) {
  const stateCount = graph.out.length;
  for (let state = 0; state < stateCount; state += 1) {
    for (const edge of graph.out[state].filter(plainWord)) {
      addJoins(graph, state, edge);
      addSplits(graph, state, edge);
    }
  }
  return graph;
}
