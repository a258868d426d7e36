// The review log as the page uses it: today's review matched against the
// library, the per-sentence memory of a unit, the most missed sentences, and
// the recording of every finished sentence. Every change of the log ends in
// a "reviews" event, after which the screens ask again for what they show.

import { invoke } from './api.js';
import { state, on, emit } from './state.js';
import { resolveEntries } from './review-schedule.js';

// Today's review as last read: study items, earliest due first, and the
// first due time after today (null when none).
export const todayReview = { items: [], nextDue: null };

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
  todayReview.nextDue = queue.nextDue ?? null;
  emit('reviews');
}

// Every sentence in the log has a due time, so a log with anything in it
// shows either in today's review or as a later due time.
export const reviewLogInUse = () => todayReview.items.length > 0 || todayReview.nextDue !== null;

export function refreshReviews() {
  reloadReviews().catch((err) => console.error(err));
}

// `kind` is "unit", "review" or "drill"; `attempt` is one finished sentence
// (see attemptOf). Resolves once the host has stored it.
export function recordAttempt(kind, attempt) {
  const recorded = afterRecords(() => invoke('record_reviews', { run: { kind, attempts: [attempt] } }));
  recorded.then(refreshReviews, () => {});
  return recorded;
}

// The host's rows for the sentences of one unit, answered so far.
export const sentenceMemory = (unitId) => afterRecords(() => invoke('get_sentence_memory', { unit: unitId }));

// The most missed sentences that still exist, most missed first.
export async function missedSentences() {
  const entries = await afterRecords(() => invoke('get_missed_sentences'));
  return resolveEntries(entries, state.library.units);
}

// Resolves when every record sent so far has been answered.
export const recordsSettled = () => afterRecords(() => {});

export function initReviews() {
  // A new library can drop or bring back sentences of the queue.
  on('library', refreshReviews);
}
