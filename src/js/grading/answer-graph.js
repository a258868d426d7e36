// Compiles a sentence's right answers into one word graph: the model
// sentence, the unit's literal accepted answers (`accepted`), its answer
// patterns (`patterns`) and the answers the learner counted as right
// (`learnerAnswers`). A malformed pattern is left out, never thrown.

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

// Compiled graphs by the answers they hold: a study run works on copies
// of the library's sentences, so the answers themselves are the key, and a
// sentence is compiled once while they stay the same. The cache is emptied
// when it grows past any real library (many reloads of edited units).
const byAnswers = new Map();
const MAX_COMPILED = 20000;

function compiledFor({ en, accepted, patterns, learnerAnswers }) {
  const key = JSON.stringify([en, accepted, patterns, learnerAnswers]);
  let graph = byAnswers.get(key);
  if (!graph) {
    if (byAnswers.size >= MAX_COMPILED) byAnswers.clear();
    graph = compileAnswers({ en, accepted, patterns, learnerAnswers });
    byAnswers.set(key, graph);
  }
  return graph;
}

// The graph of an item, found again without building its key while the
// item and its learner's answers (which may grow while the library is
// loaded) stay the same.
const byItem = new WeakMap();

export function answerGraph(item) {
  const learner = item.learnerAnswers;
  const count = Array.isArray(learner) ? learner.length : 0;
  const known = byItem.get(item);
  if (known && known.learner === learner && known.count === count) return known.graph;
  const graph = compiledFor(item);
  byItem.set(item, { graph, learner, count });
  return graph;
}

// Compiles a run's sentences one at a time, each in its own task, while
// the learner reads the first prompt: no answer then waits for its graph,
// and the first does not wait for the word lists to be read.
export function compileAhead(items) {
  let next = 0;
  const step = () => {
    if (next >= items.length) return;
    answerGraph(items[next]);
    next += 1;
    setTimeout(step, 0);
  };
  setTimeout(step, 0);
}
