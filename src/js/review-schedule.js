// The page's side of spaced repetition: how an answered sentence is rated,
// its next review worked out by FSRS (ts-fsrs, with the learner's desired
// retention and, once fitted, the learner's own parameters), the card in the
// form the host stores, how well a sentence is known, and the host's review
// entries matched against the library as it is now. Pure functions apart
// from the scheduler's configuration, so they run the same under Node.

import { createEmptyCard, fsrs, generatorParameters, State } from './vendor/ts-fsrs.js';
import { fromLearnerClock, learnerDaysBetween, toLearnerClock } from './learner-day.js';

export const RATING = Object.freeze({ again: 1, hard: 2, good: 3, easy: 4 });

// Fuzz stays off, so the same answers always give the same day, and the
// learning steps are 1 and 10 minutes, so a missed sentence returns the same day.
let scheduler = fsrs();

// `weights` are the learner's fitted parameters, or null for the published defaults.
export function configureScheduler({ retention, weights }) {
  scheduler = fsrs(generatorParameters({ request_retention: retention, ...(weights ? { w: weights } : {}) }));
}

// Easy means "recalled at once": the first try came out right, with no typo,
// on a sentence already in review (a sentence still in its learning steps
// never skips them), typed without a long pause: within a moment to read the
// prompt plus a steady typing pace per character of the answer. Speed is the
// one honest signal a typed answer gives beyond right or wrong; without Easy
// a sentence's difficulty could only ever rise.
export const FLUENT_ANSWER = Object.freeze({ readingMs: 2500, perCharMs: 300 });

function answeredFluently({ answerMs, typed }) {
  const answer = typed?.at(-1) ?? '';
  if (!Number.isFinite(answerMs) || !answer.trim()) return false;
  return answerMs <= FLUENT_ANSWER.readingMs + FLUENT_ANSWER.perCharMs * answer.trim().length;
}

// Honest ratings: a sentence produced only after the hint, or shown, was not
// remembered (Again); a second try without the hint, or a first try with only
// a typo, was remembered with effort (Hard); a clean first try is Good, and a
// fluent one on a review card Easy. `card` is the card before the answer.
export function ratingOf(outcome, card = null) {
  const { tries, hint, revealed, typo } = outcome;
  if (revealed || hint) return RATING.again;
  if (tries > 1 || typo) return RATING.hard;
  if (card?.state === State.Review && answeredFluently(outcome)) return RATING.easy;
  return RATING.good;
}

// The host keeps times as milliseconds since the epoch; ts-fsrs works with Dates.
const toMs = (date) => (date instanceof Date ? date.getTime() : date);

export function toBridgeCard(card) {
  const bridged = { ...card, due: toMs(card.due) };
  if (card.last_review !== undefined && card.last_review !== null) bridged.last_review = toMs(card.last_review);
  else delete bridged.last_review;
  return bridged;
}

export function fromBridgeCard(card) {
  const restored = { ...card, due: new Date(card.due) };
  if (card.last_review !== undefined && card.last_review !== null) restored.last_review = new Date(card.last_review);
  else delete restored.last_review;
  return restored;
}

// A card's times moved onto the learner clock (see learner-day.js) and back.
function mapCardTimes(card, move) {
  const moved = { ...card, due: new Date(move(toMs(card.due))) };
  if (card.last_review !== undefined && card.last_review !== null) {
    moved.last_review = new Date(move(toMs(card.last_review)));
  }
  return moved;
}

// The card after one answer at `now` (ms); a sentence without a card yet
// starts from an empty one. The scheduler sees learner days, not UTC ones.
export function nextCard(card, rating, now) {
  const at = new Date(toLearnerClock(now));
  const current = card ? mapCardTimes(fromBridgeCard(card), toLearnerClock) : createEmptyCard(at);
  return toBridgeCard(mapCardTimes(scheduler.next(current, at, rating).card, fromLearnerClock));
}

// One finished sentence as the host's log takes it, and the card it leaves.
// `outcome` is { tries, hint, revealed, typed, typo, answerMs }: typo marks a
// right answer with only a typo, answerMs the time from the prompt to the
// right answer (both optional).
export function attemptOf(item, outcome, card, now) {
  const { tries, hint, revealed, typed } = outcome;
  const rating = ratingOf(outcome, card);
  const next = nextCard(card, rating, now);
  const attempt = {
    unit: item.unit,
    no: item.no,
    ko: item.ko,
    en: item.en,
    audio: item.audio || '',
    answeredAt: now,
    tries,
    hint,
    revealed,
    typed: [...typed],
    rating,
    card: next,
  };
  return { attempt, card: next };
}

// A sentence is known by its unit and its exact Korean and English, so an
// edited sentence starts afresh and a reordered one keeps its memory.
export const sentenceKey = (unit, ko, en) => JSON.stringify([unit, ko, en]);

// A review card whose interval has reached three weeks counts as known
// (the line flashcard programs draw between young and mature cards); until
// then, and while it is in its minute steps, the sentence is still being
// learned. Whatever is due by the end of today is "due", whatever its state.
const KNOWN_INTERVAL_MS = 21 * 24 * 60 * 60 * 1000;

const MASTERY_LABELS = { new: '새 문장', learning: '익히는 중', due: '복습할 때', known: '외운 문장' };

function masteryLevel(memory, endOfToday) {
  if (!memory || memory.state === State.New) return 'new';
  if (memory.due <= endOfToday) return 'due';
  const lastReview = memory.card?.last_review;
  const interval = lastReview === undefined || lastReview === null ? 0 : memory.due - lastReview;
  return memory.state === State.Review && interval >= KNOWN_INTERVAL_MS ? 'known' : 'learning';
}

// `memory` is the host's row for the sentence, or undefined when it was never answered.
export function masteryOf(memory, endOfToday) {
  const level = masteryLevel(memory, endOfToday);
  const misses = memory?.misses ?? 0;
  const text = misses > 0 ? `${MASTERY_LABELS[level]} · 틀림 ${misses}회` : MASTERY_LABELS[level];
  return { level, misses, text };
}

// Unit id → (Korean + English → sentence and its number), built only for
// the units the entries name.
function sentenceFinder(units) {
  const byId = new Map(units.map((unit) => [unit.id, unit]));
  const indexes = new Map();
  return (unitId, ko, en) => {
    if (!indexes.has(unitId)) {
      const index = new Map();
      byId.get(unitId)?.sentences.forEach((sentence, i) => {
        const key = sentenceKey(unitId, sentence.ko, sentence.en);
        if (!index.has(key)) index.set(key, { sentence, no: i + 1 });
      });
      indexes.set(unitId, index);
    }
    return indexes.get(unitId).get(sentenceKey(unitId, ko, en));
  };
}

// The host's entries (review queue, most missed) as study items: entries
// whose unit, Korean or English no longer exist are dropped, and the number,
// recording and accepted answers are the library's current ones.
export function resolveEntries(entries, units) {
  const find = sentenceFinder(units);
  return entries.flatMap((entry) => {
    const found = find(entry.unit, entry.ko, entry.en);
    if (!found) return [];
    const { sentence, no } = found;
    return [{ ...sentence, unit: entry.unit, no, card: entry.card ?? null, misses: entry.misses ?? 0, due: entry.due }];
  });
}

// When the next review falls: the earliest of the entries still due today,
// else the host's first due time after today (null when nothing is scheduled).
export function upcomingDue(items, nextDue) {
  const dues = items.map((item) => item.due).filter(Number.isFinite);
  return dues.length ? Math.min(...dues) : (nextDue ?? null);
}

const MINUTE_MS = 60 * 1000;
const pad = (n) => String(n).padStart(2, '0');

// "When are the next ones due", in words a learner reads at a glance.
export function nextDueText(due, now) {
  if (due === null || due === undefined) return '예정된 복습이 없습니다';
  if (due <= now) return '지금';
  if (due - now < 60 * MINUTE_MS) return `${Math.ceil((due - now) / MINUTE_MS)}분 후`;
  const at = new Date(due);
  const days = learnerDaysBetween(now, due);
  if (days === 0) return `오늘 ${pad(at.getHours())}:${pad(at.getMinutes())}`;
  if (days === 1) return '내일';
  return `${days}일 후 (${at.getMonth() + 1}월 ${at.getDate()}일)`;
}
