// Which words of a typed answer differ from a right answer, for the marks
// in the study feedback. Words are compared after the grading's folding, so
// case, punctuation, quote shapes and contractions are never marked. A
// longest common subsequence of words is enough for sentences this short,
// and it compares the grading words' alternatives ("it's" is "it is" or
// "it has") directly.

import { answerPieces, sameWord, rightAnswers } from './logic.js';

// Every grading word of the pieces, with the index of the piece it is in.
const wordsOf = (pieces) => pieces.flatMap((piece, p) => piece.words.map((word) => ({ word, p })));

// The edit steps from `typed` to `model`: ['same', i, j], ['del', i] or
// ['ins', j]; a wrong word comes before the missing one that replaces it.
function editSteps(typed, model) {
  const n = typed.length;
  const m = model.length;
  const kept = Array.from({ length: n + 1 }, () => new Array(m + 1).fill(0));
  for (let i = n - 1; i >= 0; i -= 1) {
    for (let j = m - 1; j >= 0; j -= 1) {
      kept[i][j] = sameWord(typed[i].word, model[j].word)
        ? kept[i + 1][j + 1] + 1
        : Math.max(kept[i + 1][j], kept[i][j + 1]);
    }
  }
  const steps = [];
  let i = 0;
  let j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && sameWord(typed[i].word, model[j].word)) {
      steps.push(['same', i++, j++]);
    } else if (i < n && (j === m || kept[i + 1][j] >= kept[i][j + 1])) {
      steps.push(['del', i++]);
    } else {
      steps.push(['ins', j++]);
    }
  }
  return steps;
}

// Turns word steps into shown pieces: a typed piece is wrong when any of
// its words is, a model piece is shown (as missing) when any of its words
// is missing. Typed pieces of punctuation alone keep their place.
function segments(typedPieces, modelPieces, steps) {
  const typed = wordsOf(typedPieces);
  const model = wordsOf(modelPieces);
  const wrong = new Set(steps.filter(([kind]) => kind === 'del').map(([, i]) => typed[i].p));
  const out = [];
  let nextTyped = 0;
  const shownModel = new Set();
  const showTypedUpTo = (p) => {
    for (; nextTyped <= p; nextTyped += 1) {
      out.push({ text: typedPieces[nextTyped].shown, kind: wrong.has(nextTyped) ? 'del' : 'same' });
    }
  };
  for (const [kind, a] of steps) {
    if (kind !== 'ins') showTypedUpTo(typed[a].p);
    else if (!shownModel.has(model[a].p)) {
      shownModel.add(model[a].p);
      out.push({ text: modelPieces[model[a].p].shown, kind: 'ins' });
    }
  }
  showTypedUpTo(typedPieces.length - 1);
  return out;
}

// The typed answer against the model: pieces as typed ('same' or 'del')
// with the model's missing pieces ('ins') in their places.
export function compareAnswer(input, answer) {
  const typedPieces = answerPieces(input);
  const modelPieces = answerPieces(answer);
  return segments(typedPieces, modelPieces, editSteps(wordsOf(typedPieces), wordsOf(modelPieces)));
}

const changes = (compared) => compared.filter((segment) => segment.kind !== 'same').length;

// The typed answer with its wrong pieces marked, against whichever right
// answer it is closest to (the model on a tie), so that a fair variant the
// learner was writing is not marked. Missing pieces are left out: they
// would give the answer away; `missing` only tells that some are.
export function markTyped(input, answer, accepted) {
  let closest = null;
  for (const right of rightAnswers(answer, accepted)) {
    const compared = compareAnswer(input, right);
    if (closest === null || changes(compared) < changes(closest)) closest = compared;
  }
  return {
    pieces: closest.filter((segment) => segment.kind !== 'ins'),
    missing: closest.some((segment) => segment.kind === 'ins'),
  };
}
