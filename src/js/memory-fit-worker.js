// Fits FSRS to the learner away from the window's thread, so a large log
// never costs the learner a frame: builds the training set from the log's
// history, runs the optimiser (fsrs-browser: the reference optimiser built to
// WebAssembly), and scores the fitted parameters and the defaults on the same
// answers. Takes { history, hour }; answers { fit } or { error }.

import init, { Fsrs } from './vendor/fsrs-browser/fsrs_browser.js';
import { logLoss, predictions, ratingCount, trainingSet } from './memory-fit.js';

const WASM = new URL('./vendor/fsrs-browser/fsrs_browser_bg.wasm', import.meta.url);

async function fit(history, hour) {
  await init({ module_or_path: WASM });
  const set = trainingSet(history, hour);
  // computeParameters consumes (and frees) the optimiser object.
  const weights = Array.from(new Fsrs().computeParameters(set.ratings, set.deltas, set.lengths, null, true));
  return {
    weights,
    fittedAt: Date.now(),
    ratings: ratingCount(history),
    logLoss: logLoss(predictions(history, weights, hour)),
    defaultLogLoss: logLoss(predictions(history, null, hour)),
  };
}

self.addEventListener('message', async ({ data }) => {
  if (!Array.isArray(data?.history)) return;
  try {
    self.postMessage({ fit: await fit(data.history, data.hour) });
  } catch (err) {
    self.postMessage({ error: String(err?.message ?? err) });
  }
});
