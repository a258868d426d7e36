// Fitting the scheduler to the learner: once the review log holds enough
// ratings, the optimiser (in a worker) fits FSRS's parameters to them, the
// fit is kept in the log and used from then on; it is made again a month
// later, or whenever the learner asks.

import { invoke } from './api.js';
import { currentDayStartHour } from './learner-day.js';
import { MIN_RATINGS_TO_FIT, REFIT_AFTER_MS, ratingCount } from './memory-fit.js';
import { memoryModel, useFit } from './review-settings.js';

export const ratingHistory = () => invoke('get_rating_history');

// `message` ({ task, history, … }, see memory-fit-worker.js) worked out in a
// worker of its own; rejects with the worker's message.
export function inWorker(message) {
  return new Promise((resolve, reject) => {
    const worker = new Worker(new URL('./memory-fit-worker.js', import.meta.url), { type: 'module' });
    const done = (settle, value) => {
      worker.terminate();
      settle(value);
    };
    worker.addEventListener('message', ({ data }) => {
      if (data.error) done(reject, new Error(data.error));
      else done(resolve, data.result);
    });
    worker.addEventListener('error', (e) => done(reject, new Error(e.message || '계산 작업을 시작하지 못했습니다.')));
    worker.postMessage(message);
  });
}

async function fitNow() {
  const history = await ratingHistory();
  const ratings = ratingCount(history);
  if (ratings < MIN_RATINGS_TO_FIT) {
    throw new Error(`복습 평가가 ${MIN_RATINGS_TO_FIT}개 이상 쌓이면 맞출 수 있습니다 (지금 ${ratings}개).`);
  }
  const fit = await inWorker({ task: 'fit', history, hour: currentDayStartHour() });
  if (!Number.isFinite(fit.logLoss) || !Number.isFinite(fit.defaultLogLoss)) {
    throw new Error('하루 이상 간격을 두고 푼 문장이 아직 없습니다.');
  }
  await invoke('save_fitted_parameters', { parameters: fit });
  useFit(fit, ratings);
  return fit;
}

// One fit at a time: a second request joins the one running.
let fitting = null;

export function fitMemory() {
  fitting ??= fitNow().finally(() => {
    fitting = null;
  });
  return fitting;
}

export const fitDue = (now) =>
  memoryModel.ratings >= MIN_RATINGS_TO_FIT && (!memoryModel.fit || now - memoryModel.fit.fittedAt >= REFIT_AFTER_MS);

// At start-up: the first fit once there is enough to fit, then monthly.
export function fitWhenDue() {
  if (fitDue(Date.now())) fitMemory().catch((err) => console.error(err));
}
