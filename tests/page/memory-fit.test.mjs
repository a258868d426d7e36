// Fitting FSRS to a learner: a simulated learner whose memory differs from
// the published defaults studies and reviews for four months on the
// default schedule; the optimiser (fsrs-browser, as the page's worker runs
// it) learns from the first three, and its parameters must predict the
// last month's answers better than the defaults do.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { FSRSAlgorithm, default_w, generatorParameters } from '../../src/js/vendor/ts-fsrs.js';
import {
  MIN_RATINGS_TO_FIT,
  calibration,
  logLoss,
  measuredRetention,
  predictions,
  ratingCount,
  trainingSet,
} from '../../src/js/memory-fit.js';

// The glue module's worker helper listens on `self` as it loads.
globalThis.self ??= { addEventListener() {}, removeEventListener() {} };
const { initSync, Fsrs } = await import('../../src/js/vendor/fsrs-browser/fsrs_browser.js');
initSync({ module: readFileSync(new URL('../../src/js/vendor/fsrs-browser/fsrs_browser_bg.wasm', import.meta.url)) });

const HOUR = 4;
const DAY = 24 * 60 * 60 * 1000;
const evening = (day) => new Date(2026, 0, 1 + day, 19, 30).getTime();

function seeded(seed) {
  let a = seed;
  return () => {
    a = (a * 16807) % 2147483647;
    return a / 2147483647;
  };
}

// This learner forgets much faster than the defaults expect at first, and
// gains stability more slowly from each success.
const learnerWeights = default_w.map((w, i) => (i < 4 ? w * 0.25 : i === 8 ? w * 0.6 : w));

// 10 new sentences a day for a month, every answer on the day the default
// schedule names; a recall is Good (now and then Hard), a lapse Again.
function simulate(days) {
  const random = seeded(42);
  const truth = new FSRSAlgorithm(generatorParameters({ w: learnerWeights }));
  const schedule = new FSRSAlgorithm(generatorParameters({}));
  const sentences = Array.from({ length: 300 }, (_, i) => ({ next: Math.floor(i / 10), last: null, mind: null, plan: null, answers: [] }));
  for (let day = 0; day < days; day += 1) {
    for (const s of sentences.filter((x) => x.next === day)) {
      const elapsed = s.last === null ? 0 : day - s.last;
      const recall = s.mind === null ? random() < 0.7 : random() < truth.forgetting_curve(elapsed, s.mind.stability);
      const rating = recall ? (random() < 0.15 ? 2 : 3) : 1;
      s.answers.push([evening(day), rating]);
      s.mind = truth.next_state(s.mind, elapsed, rating);
      s.plan = schedule.next_state(s.plan, elapsed, rating);
      s.last = day;
      s.next = day + (rating === 1 ? 1 : schedule.next_interval(s.plan.stability, elapsed));
    }
  }
  return sentences.map((s) => s.answers);
}

test('fitted parameters predict a learner\'s later answers better than the defaults', () => {
  const history = simulate(120);
  const cutoff = evening(90) - DAY / 2;
  const earlier = history.map((answers) => answers.filter(([at]) => at < cutoff)).filter((answers) => answers.length);
  assert.ok(ratingCount(earlier) >= MIN_RATINGS_TO_FIT, `${ratingCount(earlier)} ratings to learn from`);

  const set = trainingSet(earlier, HOUR);
  // computeParameters consumes the optimiser object.
  const weights = Array.from(new Fsrs().computeParameters(set.ratings, set.deltas, set.lengths, null, true));
  assert.equal(weights.length, 21);

  const later = (w) => predictions(history, w, HOUR).filter((p) => p.at >= cutoff);
  assert.ok(later(null).length > 200, `${later(null).length} held-out answers`);
  const fitted = logLoss(later(weights));
  const defaults = logLoss(later(null));
  assert.ok(fitted < defaults, `log-loss fitted ${fitted.toFixed(4)} vs defaults ${defaults.toFixed(4)}`);
});

test('the training set is each sentence\'s history up to every later answer, in learner days', () => {
  const at = (day, hour) => new Date(2026, 0, day, hour).getTime();
  // Answered on the 1st at 20:00, the 2nd at 02:00 (still the 1st's learner day), the 5th.
  const history = [[[at(1, 20), 3], [at(2, 2), 3], [at(5, 9), 1]], [[at(3, 9), 3]]];
  const set = trainingSet(history, HOUR);
  assert.deepEqual([...set.lengths], [2, 3]);
  assert.deepEqual([...set.ratings], [3, 3, 3, 3, 1]);
  assert.deepEqual([...set.deltas], [0, 0, 0, 0, 4]);
});

test('measured retention and calibration count answers a day or more apart', () => {
  const at = (day) => new Date(2026, 0, day, 12).getTime();
  const history = [
    [[at(1), 3], [at(1) + 60_000, 3], [at(3), 3], [at(9), 1]],
    [[at(2), 3], [at(4), 2]],
  ];
  const predicted = predictions(history, null, HOUR);
  // The same-day answer is a learning step, not a test of memory.
  assert.equal(predicted.length, 3);
  assert.deepEqual(measuredRetention(predicted, at(4)), { answers: 2, retention: 0.5 });
  assert.deepEqual(measuredRetention(predicted, at(10)), { answers: 0, retention: null });
  const bins = calibration(predicted);
  assert.equal(bins.reduce((sum, b) => sum + b.count, 0), 3);
  for (const b of bins) assert.ok(b.predicted >= b.low && b.predicted <= b.high && b.observed >= 0 && b.observed <= 1);
});
