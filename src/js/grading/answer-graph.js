// Compiles a sentence's right answers into one word graph: the model
// sentence, the unit's literal accepted answers (`accepted`), its answer
// patterns (`patterns`) and the answers the learner counted as right
// (`learnerAnswers`). A sentence item is compiled once and kept while the
// library holds it; a malformed pattern is left out, never thrown.

import { parsePattern } from './answer-pattern.js';
import { addText, addWritten } from './fold-words.js';
import { WordGraph, withCompounds, withoutEmptySteps } from './word-graph.js';

const texts = (value) => (Array.isArray(value) ? value.filter((text) => typeof text === 'string') : []);

function addSequence(graph, from, sequence, counter) {
  return sequence.reduce(
    (at, item) =>
      item.shown === undefined ? addGroup(graph, at, item, counter) : addWritten(graph, at, item.shown, counter.next++),
    from,
  );
}

function addGroup(graph, from, group, counter) {
  const end = graph.state();
  for (const alternative of group.alternatives) graph.empty(addSequence(graph, from, alternative, counter), end);
  if (group.optional) graph.empty(from, end);
  return end;
}

// Joins a path from the start to the final state; a path that reads no
// word (a blank text) would make the empty answer right, so it is dropped.
function addPath(graph, final, end) {
  if (end !== 0) graph.empty(end, final);
}

export function compileAnswers({ en, accepted, patterns, learnerAnswers }) {
  const graph = new WordGraph();
  const final = graph.state();
  for (const text of [...texts([en]), ...texts(accepted), ...texts(learnerAnswers)]) {
    addPath(graph, final, addText(graph, 0, text));
  }
  for (const pattern of texts(patterns)) {
    const { sequence } = parsePattern(pattern);
    if (sequence) addPath(graph, final, addSequence(graph, 0, sequence, { next: 0 }));
  }
  return withCompounds(withoutEmptySteps(graph, final));
}

// The learner's own answers may grow while the library is loaded (another
// answer counted as right), so the cache remembers which list it saw.
const compiled = new WeakMap();

export function answerGraph(item) {
  const learner = item.learnerAnswers;
  const count = Array.isArray(learner) ? learner.length : 0;
  const cached = compiled.get(item);
  if (cached && cached.learner === learner && cached.count === count) return cached.graph;
  const graph = compileAnswers(item);
  compiled.set(item, { graph, learner, count });
  return graph;
}
