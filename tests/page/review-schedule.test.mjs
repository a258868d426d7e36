import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  RATING,
  attemptOf,
  endOfDay,
  fromBridgeCard,
  masteryOf,
  nextCard,
  nextDueText,
  ratingOf,
  resolveEntries,
  toBridgeCard,
  upcomingDue,
} from '../../src/js/review-schedule.js';

const MINUTE = 60 * 1000;
const DAY = 24 * 60 * MINUTE;
// Local times, so that the cases hold in every time zone the tests run in.
const at = (day, hours, minutes = 0) => new Date(2026, 11, day, hours, minutes).getTime();

test('an answer is rated by tries, hint and reveal', () => {
  const cases = [
    [{ tries: 1, hint: false, revealed: false }, RATING.good],
    [{ tries: 2, hint: false, revealed: false }, RATING.hard],
    [{ tries: 3, hint: true, revealed: false }, RATING.hard],
    [{ tries: 1, hint: true, revealed: false }, RATING.hard],
    [{ tries: 3, hint: true, revealed: true }, RATING.again],
  ];
  for (const [outcome, rating] of cases) assert.equal(ratingOf(outcome), rating, JSON.stringify(outcome));
  assert.deepEqual([RATING.again, RATING.hard, RATING.good], [1, 2, 3]);
});

test('a new sentence gets the learning steps of the default scheduler', () => {
  const now = at(16, 9);
  const cases = [
    [RATING.again, now + MINUTE, 1],
    [RATING.hard, now + 6 * MINUTE, 1],
    [RATING.good, now + 10 * MINUTE, 1],
  ];
  for (const [rating, due, state] of cases) {
    const card = nextCard(null, rating, now);
    assert.equal(card.due, due, `rating ${rating}`);
    assert.equal(card.state, state);
    assert.equal(card.last_review, now);
    assert.equal(card.reps, 1);
  }
});

test('a card goes to the host as ms integers and comes back unchanged', () => {
  const now = at(16, 9);
  const learned = nextCard(nextCard(null, RATING.good, now), RATING.good, now + 10 * MINUTE);
  assert.equal(typeof learned.due, 'number');
  assert.equal(typeof learned.last_review, 'number');
  // Through JSON as the bridge carries it, and back: the next answer is the same.
  const carried = JSON.parse(JSON.stringify(learned));
  assert.deepEqual(toBridgeCard(fromBridgeCard(carried)), learned);
  const later = learned.due + DAY;
  assert.deepEqual(nextCard(carried, RATING.good, later), nextCard(learned, RATING.good, later));
  // Two Goods graduate the sentence to days, a miss sends it back to minutes.
  assert.equal(learned.state, 2);
  assert.ok(learned.due - learned.last_review >= DAY);
  const lapsed = nextCard(carried, RATING.again, later);
  assert.equal(lapsed.state, 3);
  assert.equal(lapsed.due, later + 10 * MINUTE);
  assert.equal(lapsed.lapses, 1);
  // A new card has no last review, and the bridge form leaves the member out.
  assert.equal('last_review' in toBridgeCard({ due: new Date(now), state: 0 }), false);
});

test('an attempt carries what was typed, its rating and the card it leaves', () => {
  const item = { unit: 'Unit03', no: 4, ko: '안녕', en: 'Hello.', audio: '/d/u3/4.mp3', accepted: ['Hi.'] };
  const typed = ['Helo', 'Hallo', 'Hullo'];
  const { attempt, card } = attemptOf(item, { tries: 3, hint: true, revealed: true, typed }, null, at(16, 9));
  assert.deepEqual(attempt, {
    unit: 'Unit03',
    no: 4,
    ko: '안녕',
    en: 'Hello.',
    audio: '/d/u3/4.mp3',
    answeredAt: at(16, 9),
    tries: 3,
    hint: true,
    revealed: true,
    typed,
    rating: RATING.again,
    card,
  });
  assert.notEqual(attempt.typed, typed, 'the list is a copy');
  // A sentence met twice in one run goes on from the card it just got.
  const again = attemptOf(item, { tries: 1, hint: false, revealed: false, typed: ['Hello'] }, card, at(16, 9, 2));
  assert.equal(again.card.reps, 2);
  assert.equal(attemptOf({ ...item, audio: undefined }, { tries: 1, hint: false, revealed: false, typed: [] }, null, 0).attempt.audio, '');
});

test('the end of today is the last millisecond of the local day', () => {
  for (const moment of [at(16, 0, 0), at(16, 9, 30), new Date(2026, 11, 16, 23, 59, 59, 999).getTime()]) {
    assert.equal(endOfDay(moment), new Date(2026, 11, 16, 23, 59, 59, 999).getTime());
  }
  assert.equal(endOfDay(new Date(2026, 11, 31, 23, 0).getTime()) + 1, new Date(2027, 0, 1).getTime());
});

test('mastery: new, learning, due and known, with the misses', () => {
  const now = at(16, 9);
  const today = endOfDay(now);
  const row = (due, state, lastReview, misses = 0) => ({ due, state, misses, card: { due, state, last_review: lastReview } });
  const cases = [
    ['never answered', undefined, 'new', '새 문장'],
    ['revealed a minute ago', row(now + MINUTE, 1, now, 1), 'due', '복습할 때 · 틀림 1회'],
    ['due at the last moment of today', row(today, 2, now - 3 * DAY), 'due', '복습할 때'],
    ['due a moment after today', row(today + 1, 2, now - 3 * DAY), 'learning', '익히는 중'],
    ['overdue for a week', row(now - 7 * DAY, 2, now - 30 * DAY, 2), 'due', '복습할 때 · 틀림 2회'],
    ['a review interval under three weeks', row(now + 10 * DAY, 2, now - 5 * DAY), 'learning', '익히는 중'],
    ['a review interval of three weeks', row(now + 20 * DAY, 2, now - DAY), 'known', '외운 문장'],
    ['relearning over midnight', row(today + 5 * MINUTE, 3, today - 5 * MINUTE, 3), 'learning', '익히는 중 · 틀림 3회'],
  ];
  for (const [name, memory, level, text] of cases) {
    const mastery = masteryOf(memory, today);
    assert.equal(mastery.level, level, name);
    assert.equal(mastery.text, text, name);
  }
});

test('entries are matched against the library as it is now', () => {
  const units = [
    {
      id: 'Unit01',
      sentences: [
        { ko: '가', en: 'A one.', audio: '/new/1.mp3', accepted: ['A 1.'] },
        { ko: '나', en: 'B two.', audio: '' },
      ],
    },
    { id: 'Unit02', sentences: [{ ko: '다', en: 'C three.', audio: '/u2/1.mp3' }] },
  ];
  const card = { due: 5, state: 1 };
  const entries = [
    // Moved to number 2 since it was answered: the current number wins.
    { unit: 'Unit01', no: 1, ko: '나', en: 'B two.', audio: '/old.mp3', due: 10, card, misses: 2 },
    { unit: 'Unit01', no: 2, ko: '가', en: 'A one, edited.', due: 11, card },
    { unit: 'Unit09', no: 1, ko: '다', en: 'C three.', due: 12, card },
    { unit: 'Unit02', no: 1, ko: '다', en: 'C three.', due: 13, card },
    { unit: 'Unit01', no: 1, ko: '가', en: 'A one.', audio: '/old/1.mp3', due: 14, card: null },
  ];
  const items = resolveEntries(entries, units);
  assert.deepEqual(
    items.map((item) => [item.unit, item.no, item.en, item.audio, item.due]),
    [
      ['Unit01', 2, 'B two.', '', 10],
      ['Unit02', 1, 'C three.', '/u2/1.mp3', 13],
      ['Unit01', 1, 'A one.', '/new/1.mp3', 14],
    ],
  );
  assert.deepEqual(items[2].accepted, ['A 1.'], 'grading uses the current accepted answers');
  assert.equal(items[0].card, card);
  assert.equal(items[0].misses, 2);
  assert.equal(items[2].card, null);
  assert.deepEqual(resolveEntries(entries, []), []);
});

test('the next review is the earliest due today, else the host\'s next day', () => {
  assert.equal(upcomingDue([{ due: 30 }, { due: 20 }], 99), 20);
  assert.equal(upcomingDue([], 99), 99);
  assert.equal(upcomingDue([], null), null);
  assert.equal(upcomingDue([], undefined), null);
});

test('when the next review falls, in words', () => {
  const now = at(16, 9, 30);
  const cases = [
    [null, '예정된 복습이 없습니다'],
    [now - MINUTE, '지금'],
    [now, '지금'],
    [now + MINUTE, '1분 후'],
    [now + 9 * MINUTE + 1, '10분 후'],
    [now + 59 * MINUTE, '59분 후'],
    [at(16, 15, 5), '오늘 15:05'],
    [new Date(2026, 11, 16, 23, 59, 59, 999).getTime(), '오늘 23:59'],
    [at(17, 0, 0), '내일'],
    [at(17, 23, 0), '내일'],
    [at(18, 8, 0), '2일 후 (12월 18일)'],
    [new Date(2027, 0, 2, 9).getTime(), '17일 후 (1월 2일)'],
  ];
  for (const [due, text] of cases) assert.equal(nextDueText(due, now), text, String(due));
  // Just before midnight, a sentence due in ten minutes is tomorrow's, but in minutes.
  assert.equal(nextDueText(at(17, 0, 5), at(16, 23, 55)), '10분 후');
});
