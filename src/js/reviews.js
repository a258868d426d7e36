// The review log as the page uses it: today's review matched against the
// library, the per-sentence memory of a unit, the most missed sentences, and
// the recording of every finished sentence. Every change of the log ends in
// a "reviews" event, after which the screens ask again for what they show.
// The queue itself is read only when it is needed whole (the library comes
// into view, a review starts or ends, the day turns): after a long break it
// holds thousands of sentences, too many to read again per answer.

import { invoke } from './api.js';
import { state, on, emit } from './state.js';
import { resolveEntries } from './review-schedule.js';
import { todaysShare } from './review-order.js';
import { reviewSettings } from './review-settings.js';

// Today's review as last read: study items due by the end of the learner's
// day, earliest due first; the first due time after today of a sentence that
// still exists (null when none); and the sentences already reviewed today.
export const todayReview = { items: [], nextDue: null, reviewedToday: 0 };

// The part of today's review the daily limit leaves for now.
export const todaysReviewItems = () =>
  todaysShare(todayReview.items, reviewSettings.dailyReviewLimit, todayReview.reviewedToday);

// Records go out one at a time, in the order the sentences were finished,
// and every read of the log waits for them: an answer the host has not
// stored yet must not come back as an older card.
let pending = Promise.resolve();

function afterRecords(task) {
  const next = pending.then(task);
  pending = next.catch(() => {});
  return next;
}

let latestRead = 0;

// A failed read keeps the last answer and is reported by the caller.
export async function reloadReviews() {
  const read = ++latestRead;
  const queue = await afterRecords(() => invoke('get_review_queue'));
  // A slower, older read must not replace a newer one.
  if (read !== latestRead) return;
  todayReview.items = resolveEntries(queue.sentences, state.library.units);
  // The host lists the first sentences due after today; removed and edited
  // ones must not name the day of the next review.
  todayReview.nextDue = resolveEntries(queue.upcoming ?? [], state.library.units)[0]?.due ?? null;
  todayReview.reviewedToday = queue.reviewedToday ?? 0;
  emit('reviews');
}

// Every sentence in the log has a due time, so a log with anything in it
// shows either in today's review, as a later due time or as today's reviews.
export const reviewLogInUse = () =>
  todayReview.items.length > 0 || todayReview.nextDue !== null || todayReview.reviewedToday > 0;

export function refreshReviews() {
  reloadReviews().catch((err) => console.error(err));
}

// `kind` is "unit", "review" or "drill"; `attempt` is one finished sentence
// (see attemptOf). Resolves once the host has stored it. The queue is not
// read again here: the "reviews" event tells the screens that show a
// sentence's memory, and the queue is read when the library is shown.
export function recordAttempt(kind, attempt) {
  const recorded = afterRecords(() => invoke('record_reviews', { run: { kind, attempts: [attempt] } }));
  recorded.then(() => emit('reviews'), () => {});
  return recorded;
}

// The host's rows for the sentences of one unit, answered so far.
export const sentenceMemory = (unitId) => afterRecords(() => invoke('get_sentence_memory', { unit: unitId }));

// How many of the most missed sentences are listed and drilled.
export const MISSED_SHOWN = 20;

// The sentences missed most lately that still exist, most first: the host
// sends more candidates than are shown, so sentences edited or removed since
// never push out ones the learner can still practise.
export async function missedSentences() {
  const entries = await afterRecords(() => invoke('get_missed_sentences'));
  return resolveEntries(entries, state.library.units).slice(0, MISSED_SHOWN);
}

// Resolves when every record sent so far has been answered.
export const recordsSettled = () => afterRecords(() => {});

export function initReviews() {
  // A new library can drop or bring back sentences of the queue; a new day
  // start hour or daily limit changes what "today" holds.
  on('library', refreshReviews);
  on('review-settings', refreshReviews);
}
