// Runs the FSRS optimiser (fsrs-browser: the reference optimiser built to
// WebAssembly) away from the window's thread, so fitting a large log never
// costs the learner a frame. Takes a training set (see trainingSet) and
// answers { weights } or { error }.

import init, { Fsrs } from './vendor/fsrs-browser/fsrs_browser.js';

const WASM = new URL('./vendor/fsrs-browser/fsrs_browser_bg.wasm', import.meta.url);

self.addEventListener('message', async ({ data }) => {
  if (!data?.ratings) return;
  try {
    await init({ module_or_path: WASM });
    // computeParameters consumes (and frees) the optimiser object.
    const weights = new Fsrs().computeParameters(data.ratings, data.deltas, data.lengths, null, true);
    self.postMessage({ weights: Array.from(weights) });
  } catch (err) {
    self.postMessage({ error: String(err?.message ?? err) });
  }
});
