import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  FLUENT_ANSWER,
  RATING,
  attemptOf,
  configureScheduler,
  fromBridgeCard,
  masteryOf,
  nextCard,
  nextDueText,
  ratingOf,
  resolveEntries,
  toBridgeCard,
  upcomingDue,
} from '../../src/js/review-schedule.js';
import { endOfLearnerDay, learnerDay, setDayStartHour } from '../../src/js/learner-day.js';

const MINUTE = 60 * 1000;
const DAY = 24 * 60 * MINUTE;
// Local times, so that the cases hold in every time zone the tests run in.
const at = (day, hours, minutes = 0) => new Date(2026, 11, day, hours, minutes).getTime();

test('an answer is rated honestly: a hint or a reveal is Again, effort is Hard', () => {
  const review = { state: 2 };
  const learning = { state: 1 };
  const fast = FLUENT_ANSWER.readingMs + FLUENT_ANSWER.perCharMs * 'Hello.'.length;
  const right = { tries: 1, hint: false, revealed: false, typed: ['Hello.'] };
  const cases = [
    ['first try', right, null, RATING.good],
    ['second try without the hint', { ...right, tries: 2 }, review, RATING.hard],
    ['first try with only a typo', { ...right, typo: true, answerMs: 1000 }, review, RATING.hard],
    ['third try, after the hint', { ...right, tries: 3, hint: true }, review, RATING.again],
    ['revealed', { ...right, tries: 3, hint: true, revealed: true }, review, RATING.again],
    ['fluent first try on a review card', { ...right, answerMs: fast }, review, RATING.easy],
    ['a moment too slow', { ...right, answerMs: fast + 1 }, review, RATING.good],
    ['fluent, but still in its learning steps', { ...right, answerMs: 500 }, learning, RATING.good],
    ['fluent, but a new sentence', { ...right, answerMs: 500 }, null, RATING.good],
    ['fluent at the second try', { ...right, tries: 2, answerMs: 500 }, review, RATING.hard],
    ['no time measured', right, review, RATING.good],
  ];
  for (const [name, outcome, card, rating] of cases) assert.equal(ratingOf(outcome, card), rating, name);
  assert.deepEqual([RATING.again, RATING.hard, RATING.good, RATING.easy], [1, 2, 3, 4]);
});

// Runs `body` with the process in time zone `zone` (Node reads TZ afresh when it is set).
function inZone(zone, body) {
  const saved = process.env.TZ;
  process.env.TZ = zone;
  try {
    body();
  } finally {
    if (saved === undefined) delete process.env.TZ;
    else process.env.TZ = saved;
  }
}

// A unit studied and reviewed fifteen minutes later gets the same first
// interval whether or not UTC's midnight fell in between: 09:00 in Seoul,
// 19:00 or 20:00 in New York, across the spring change of the clocks.
test('intervals count the learner\'s days, not UTC\'s, in Seoul and across summer time', () => {
  const firstInterval = (study, review) => {
    const learned = nextCard(nextCard(null, RATING.good, study), RATING.good, study + 10 * MINUTE);
    const reviewed = nextCard(learned, RATING.good, review);
    return { days: reviewed.scheduled_days, due: new Date(reviewed.due) };
  };
  const cases = [
    ['Asia/Seoul', [2026, 11, 16, 8, 50], [2026, 11, 16, 9, 10]],
    ['America/New_York', [2026, 2, 7, 18, 50], [2026, 2, 7, 19, 10]],
    ['America/New_York', [2026, 9, 31, 19, 50], [2026, 9, 31, 20, 10]],
  ];
  for (const [zone, before, after] of cases) {
    inZone(zone, () => {
      const early = new Date(...before).getTime();
      const late = new Date(...after).getTime();
      const crossing = firstInterval(early, early + 15 * MINUTE);
      const within = firstInterval(late, late + 15 * MINUTE);
      assert.equal(crossing.days, within.days, zone);
      // The review falls that many days on, at the same wall-clock time, whatever the clocks did.
      for (const [{ due, days }, start] of [[crossing, early], [within, late]]) {
        const expected = new Date(start + 15 * MINUTE);
        expected.setDate(expected.getDate() + days);
        assert.equal(due.getTime(), expected.getTime(), `${zone} ${new Date(start)}`);
      }
    });
  }
});

test('the learner\'s day starts at the day-start hour, and elapsed days follow it', () => {
  inZone('America/New_York', () => {
    // Summer time begins at 02:00 on 8 March 2026: the learner day before it has 23 hours.
    const cases = [
      [[2026, 2, 8, 3, 30], [2026, 2, 8, 4]],
      [[2026, 2, 8, 4, 0], [2026, 2, 9, 4]],
      [[2026, 2, 7, 23, 59], [2026, 2, 8, 4]],
      [[2026, 10, 1, 3, 30], [2026, 10, 1, 4]],
    ];
    for (const [moment, nextStart] of cases) {
      assert.equal(endOfLearnerDay(new Date(...moment).getTime()) + 1, new Date(...nextStart).getTime(), String(moment));
    }
    // A sentence answered at 23:00 and again at 03:00 was answered twice in one learner day:
    // the second answer is a same-day step, not a day later.
    const evening = new Date(2026, 5, 10, 23).getTime();
    const night = new Date(2026, 5, 11, 3).getTime();
    assert.equal(learnerDay(night) - learnerDay(evening), 0);
    const card = nextCard(nextCard(null, RATING.good, evening), RATING.good, evening + 10 * MINUTE);
    assert.equal(nextCard(card, RATING.good, night).elapsed_days, 0);
  });
  setDayStartHour(0);
  try {
    assert.equal(endOfLearnerDay(at(16, 9)), new Date(2026, 11, 16, 23, 59, 59, 999).getTime());
  } finally {
    setDayStartHour(4);
  }
});

test('desired retention and fitted weights change the intervals', () => {
  const now = at(16, 9);
  const learned = nextCard(nextCard(null, RATING.good, now), RATING.good, now + 10 * MINUTE);
  const interval = (settings) => {
    configureScheduler(settings);
    try {
      return nextCard(learned, RATING.good, learned.due).scheduled_days;
    } finally {
      configureScheduler({ retention: 0.9, weights: null });
    }
  };
  const base = interval({ retention: 0.9, weights: null });
  assert.ok(interval({ retention: 0.8, weights: null }) > base);
  assert.ok(interval({ retention: 0.95, weights: null }) < base);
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
  const { attempt, card } = attemptOf(item, { tries: 3, hint: true, revealed: true, typed, answerMs: 40000 }, null, at(16, 9));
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

test('mastery: new, learning, due and known, with the misses', () => {
  const now = at(16, 9);
  const today = endOfLearnerDay(now);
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
    // The learner's day runs until 04:00.
    [at(17, 0, 0), '오늘 00:00'],
    [at(17, 3, 59), '오늘 03:59'],
    [at(17, 4, 0), '내일'],
    [at(17, 23, 0), '내일'],
    [at(18, 8, 0), '2일 후 (12월 18일)'],
    [new Date(2027, 0, 2, 9).getTime(), '17일 후 (1월 2일)'],
  ];
  for (const [due, text] of cases) assert.equal(nextDueText(due, now), text, String(due));
  // Just before the day turns, a sentence due in ten minutes is tomorrow's, but in minutes.
  assert.equal(nextDueText(at(17, 4, 5), at(17, 3, 55)), '10분 후');
});
