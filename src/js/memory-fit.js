// The learner's memory as the review log shows it, for fitting FSRS to the
// learner and for judging how well a set of parameters predicts them. The
// log's history is one list per sentence of [answeredAt (ms), rating] in time
// order. Days are learner days, as the scheduler counts them. Pure functions,
// so the fitting worker, the statistics and the tests share them.

import { FSRSAlgorithm, generatorParameters } from './vendor/ts-fsrs.js';
import { learnerDay } from './learner-day.js';

// Fitting needs enough ratings to say something about this learner; below
// this the published defaults (fitted to millions of reviews) know better.
export const MIN_RATINGS_TO_FIT = 400;
// How old a fit may get before it is made again from the log as it is then.
export const REFIT_AFTER_MS = 30 * 24 * 60 * 60 * 1000;

const recalled = (rating) => rating > 1;

// One sentence's answers as [rating, days since the previous answer].
const reviewsOf = (answers, hour) =>
  answers.map(([at, rating], i) => [rating, i === 0 ? 0 : learnerDay(at, hour) - learnerDay(answers[i - 1][0], hour)]);

// The optimiser's training set: for every answer after a sentence's first,
// the sentence's history up to and including it, flattened into the three
// arrays it takes (ratings, elapsed days, and the length of each history).
export function trainingSet(history, hour) {
  const ratings = [];
  const deltas = [];
  const lengths = [];
  for (const answers of history) {
    const reviews = reviewsOf(answers, hour);
    for (let end = 2; end <= reviews.length; end += 1) {
      for (const [rating, delta] of reviews.slice(0, end)) {
        ratings.push(rating);
        deltas.push(delta);
      }
      lengths.push(end);
    }
  }
  return { ratings: Uint32Array.from(ratings), deltas: Uint32Array.from(deltas), lengths: Uint32Array.from(lengths) };
}

export const ratingCount = (history) => history.reduce((sum, answers) => sum + answers.length, 0);

// Every answer given a day or more after the previous one, with the recall
// chance the parameters gave it just before: { at, predicted, recalled }.
// Same-day answers are left out; they test the learning steps, not memory.
export function predictions(history, weights, hour) {
  const algorithm = new FSRSAlgorithm(generatorParameters(weights ? { w: weights } : {}));
  const out = [];
  for (const answers of history) {
    let memory = null;
    reviewsOf(answers, hour).forEach(([rating, delta], i) => {
      if (memory && delta > 0) {
        out.push({ at: answers[i][0], predicted: algorithm.forgetting_curve(delta, memory.stability), recalled: recalled(rating) });
      }
      memory = algorithm.next_state(memory, delta, rating);
    });
  }
  return out;
}

// The mean log-loss of predictions (lower is better); NaN when there are none.
export function logLoss(predicted) {
  const eps = 1e-6;
  const total = predicted.reduce((sum, { predicted: p, recalled: r }) => {
    const clamped = Math.min(Math.max(p, eps), 1 - eps);
    return sum - Math.log(r ? clamped : 1 - clamped);
  }, 0);
  return total / predicted.length;
}

// The share of answers (a day or more after the previous one) recalled since
// `since`: the retention the learner actually reaches, beside the target.
export function measuredRetention(predicted, since) {
  const recent = predicted.filter((p) => p.at >= since);
  return { answers: recent.length, retention: recent.length ? recent.filter((p) => p.recalled).length / recent.length : null };
}

// Predicted against observed recall, in bins of predicted recall; bins
// without answers are left out.
export const CALIBRATION_BINS = Object.freeze([0, 0.5, 0.7, 0.8, 0.85, 0.9, 0.95, 1.0001]);

export function calibration(predicted) {
  const bins = CALIBRATION_BINS.slice(0, -1).map((low, i) => ({ low, high: Math.min(CALIBRATION_BINS[i + 1], 1), sum: 0, hits: 0, count: 0 }));
  for (const { predicted: p, recalled: r } of predicted) {
    const bin = bins.findLast((b) => p >= b.low);
    bin.sum += p;
    bin.hits += r ? 1 : 0;
    bin.count += 1;
  }
  return bins
    .filter((b) => b.count > 0)
    .map(({ low, high, sum, hits, count }) => ({ low, high, count, predicted: sum / count, observed: hits / count }));
}
