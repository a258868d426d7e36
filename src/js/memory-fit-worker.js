// The work on the whole review log's history, away from the window's
// thread, so a large log never costs the learner a frame. "fit" builds the
// training set, runs the optimiser (fsrs-browser: the reference optimiser
// built to WebAssembly) and scores the fitted parameters and the defaults on
// the same answers; "account" replays the history under the parameters in
// use for the measured retention and the calibration chart. Takes
// { task, history, hour, weights, since }; answers { result } or { error }.

import init, { Fsrs } from './vendor/fsrs-browser/fsrs_browser.js';
import { calibration, logLoss, measuredRetention, predictions, ratingCount, trainingSet } from './memory-fit.js';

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

function account(history, hour, weights, since) {
  const predicted = predictions(history, weights, hour);
  return { recent: measuredRetention(predicted, since), bins: calibration(predicted) };
}

const TASKS = {
  fit: ({ history, hour }) => fit(history, hour),
  account: ({ history, hour, weights, since }) => account(history, hour, weights, since),
};

self.addEventListener('message', async ({ data }) => {
  if (!Array.isArray(data?.history) || !TASKS[data.task]) return;
  try {
    self.postMessage({ result: await TASKS[data.task](data) });
  } catch (err) {
    self.postMessage({ error: String(err?.message ?? err) });
  }
});
