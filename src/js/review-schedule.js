// The page's side of spaced repetition: how an answered sentence is rated,
// its next review worked out by FSRS (ts-fsrs with its published defaults),
// the card in the form the host stores, how well a sentence is known, and
// the host's review entries matched against the library as it is now.
// Pure functions only, so they run the same in the page and under Node.

import { createEmptyCard, fsrs, State } from './vendor/ts-fsrs.js';

// Easy is never given: a typed sentence that came out right the first time
// says "remembered", not "too easy to ever ask again".
export const RATING = Object.freeze({ again: 1, hard: 2, good: 3 });

// The defaults: fuzz off, so the same answers always give the same day, and
// learning steps of 1 and 10 minutes, so a missed sentence returns the same day.
const scheduler = fsrs();

// Right at the first try without a hint is Good; a second try or the hint
// makes it Hard; a sentence whose answer had to be shown is Again.
export function ratingOf({ tries, hint, revealed }) {
  if (revealed) return RATING.again;
  if (tries > 1 || hint) return RATING.hard;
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

// The card after one answer at `now` (ms); a sentence without a card yet
// starts from an empty one.
export function nextCard(card, rating, now) {
  const at = new Date(now);
  const current = card ? fromBridgeCard(card) : createEmptyCard(at);
  return toBridgeCard(scheduler.next(current, at, rating).card);
}

// One finished sentence as the host's log takes it, and the card it leaves.
export function attemptOf(item, { tries, hint, revealed, typed }, card, now) {
  const rating = ratingOf({ tries, hint, revealed });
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

// The last millisecond of the local day of `now`: "due today" means due
// before the learner's midnight, not UTC's.
export function endOfDay(now) {
  const day = new Date(now);
  day.setHours(23, 59, 59, 999);
  return day.getTime();
}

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
const dayStart = (ms) => new Date(ms).setHours(0, 0, 0, 0);

// Whole local calendar days from `now` to `due`. Rounding absorbs the hour
// a daylight-saving change adds or takes away.
const daysBetween = (now, due) => Math.round((dayStart(due) - dayStart(now)) / (24 * 60 * MINUTE_MS));

// "When are the next ones due", in words a learner reads at a glance.
export function nextDueText(due, now) {
  if (due === null || due === undefined) return '예정된 복습이 없습니다';
  if (due <= now) return '지금';
  if (due - now < 60 * MINUTE_MS) return `${Math.ceil((due - now) / MINUTE_MS)}분 후`;
  const at = new Date(due);
  const days = daysBetween(now, due);
  if (days === 0) return `오늘 ${pad(at.getHours())}:${pad(at.getMinutes())}`;
  if (days === 1) return '내일';
  return `${days}일 후 (${at.getMonth() + 1}월 ${at.getDate()}일)`;
}
