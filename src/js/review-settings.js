// The learner's review settings (desired retention, daily review limit, the
// hour a new day starts) and the memory parameters fitted to the learner,
// as the scheduler and the day counting use them. Both come from the host
// at start-up, before the library; until then, and when they cannot be
// read, the defaults hold.

import { invoke } from './api.js';
import { emit } from './state.js';
import { configureScheduler } from './review-schedule.js';
import { DEFAULT_DAY_START_HOUR, setDayStartHour } from './learner-day.js';

export const RETENTION_RANGE = Object.freeze({ min: 0.8, max: 0.95 });
export const MAX_DAILY_LIMIT = 9999;

export const reviewSettings = { desiredRetention: 0.9, dailyReviewLimit: 0, dayStartHour: DEFAULT_DAY_START_HOUR };

// `fit` is the latest fit ({ weights, fittedAt, ratings, logLoss,
// defaultLogLoss }) or null; `ratings` how many ratings the log holds.
export const memoryModel = { fit: null, ratings: 0 };

// A fit is used only when it explains the learner's own ratings better than
// the defaults do; a fit that does not (too few or too uniform ratings) is
// kept for the record but changes nothing.
export const fitInUse = (fit = memoryModel.fit) => Boolean(fit && fit.logLoss < fit.defaultLogLoss);

function apply() {
  setDayStartHour(reviewSettings.dayStartHour);
  configureScheduler({
    retention: reviewSettings.desiredRetention,
    weights: fitInUse() ? memoryModel.fit.weights : null,
  });
}

// Each half that can be read is used even when the other cannot (a review
// log that cannot be opened still leaves the settings file readable); the
// first failure is then passed on for the caller to tell.
export async function loadReviewSettings() {
  const [settings, model] = await Promise.allSettled([invoke('get_review_settings'), invoke('get_fitted_parameters')]);
  if (settings.status === 'fulfilled') Object.assign(reviewSettings, settings.value);
  if (model.status === 'fulfilled') Object.assign(memoryModel, model.value);
  apply();
  const failed = [settings, model].find((half) => half.status === 'rejected');
  if (failed) throw failed.reason;
}

// Resolves with the settings as stored; rejects with the host's message and
// leaves the ones in use as they were. A "review-settings" event follows:
// the day's start and the daily limit change what today's review holds.
export async function saveReviewSettings(next) {
  const saved = await invoke('save_review_settings', { settings: next });
  Object.assign(reviewSettings, saved);
  apply();
  emit('review-settings');
  return saved;
}

// A new fit changes the intervals from now on, not what is due today.
export function useFit(fit, ratings) {
  memoryModel.fit = fit;
  memoryModel.ratings = ratings;
  apply();
  emit('memory-model');
}
