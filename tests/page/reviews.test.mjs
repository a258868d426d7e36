// The page's use of the review log through a fake host: records keep their
// order, reads wait for them, and answers are matched against the library.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeHost } from './fake-host.mjs';

const host = installFakeHost();
// Answers to record_reviews are held until the test lets them go.
const held = [];
const handler = globalThis.webkit.messageHandlers.tovek;
const answer = handler.postMessage.bind(handler);
handler.postMessage = (message) => {
  if (message.cmd !== 'record_reviews') return answer(message);
  host.sent.push(message);
  return new Promise((resolve, reject) => held.push({ message, resolve, reject }));
};

const { state, on } = await import('../../src/js/state.js');
const reviews = await import('../../src/js/reviews.js');

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
const sentCommands = () => host.sent.map((message) => message.cmd);

state.library = {
  units: [{ id: 'Unit01', sentences: [{ ko: '가', en: 'A.', audio: '/a.mp3' }, { ko: '나', en: 'B.', audio: '' }] }],
};
const entry = (ko, en, due) => ({ unit: 'Unit01', no: 9, ko, en, audio: '/old.mp3', due, card: { due, state: 1 } });
host.answers.get_review_queue = {
  sentences: [entry('나', 'B.', 5), entry('다', 'Gone.', 6)],
  endOfToday: 99,
  nextDue: 100,
  reviewedToday: 0,
  // The first sentence due after today was removed since: the next review is the one after it.
  upcoming: [{ unit: 'Unit01', ko: '다', en: 'Gone.', due: 100 }, { unit: 'Unit01', ko: '가', en: 'A.', due: 200 }],
};
host.answers.get_missed_sentences = [{ ...entry('가', 'A, edited.', 8), misses: 9 }, { ...entry('가', 'A.', 7), misses: 3 }];
host.answers.get_sentence_memory = [];

const attempt = (ko) => ({ unit: 'Unit01', no: 1, ko, en: 'A.', rating: 3, card: { due: 1, state: 1 } });

test('records go out one at a time in order, and reads wait for them', async () => {
  host.sent.length = 0;
  const events = [];
  on('reviews', () => events.push(reviews.todayReview.items.length));
  await reviews.reloadReviews();
  host.sent.length = 0;
  events.length = 0;

  const first = reviews.recordAttempt('unit', attempt('first'));
  const second = reviews.recordAttempt('unit', attempt('second'));
  const memory = reviews.sentenceMemory('Unit01');
  await settle();
  assert.deepEqual(sentCommands(), ['record_reviews'], 'the second waits for the first');
  assert.deepEqual(host.sent[0].args, { run: { kind: 'unit', attempts: [attempt('first')] } });

  held.shift().resolve(JSON.stringify({ recorded: 1 }));
  await first;
  await settle();
  assert.deepEqual(sentCommands(), ['record_reviews', 'record_reviews']);
  assert.equal(host.sent[1].args.run.attempts[0].ko, 'second');

  // A failed record reaches its caller and does not stop what comes after it.
  held.shift().reject(new Error('디스크가 가득 찼습니다.'));
  await assert.rejects(second, { message: '디스크가 가득 찼습니다.' });
  assert.deepEqual(await memory, []);
  await settle();
  // A finished sentence never reads the queue again: the stored record
  // only tells the screens that the log changed.
  assert.deepEqual(sentCommands().slice(2), ['get_sentence_memory']);
  assert.deepEqual(events, [1]);
});

test('today\'s review holds only sentences that still exist, and so does the next review', async () => {
  await reviews.reloadReviews();
  assert.deepEqual(
    reviews.todayReview.items.map((item) => [item.no, item.en, item.audio]),
    [[2, 'B.', '']],
  );
  assert.equal(reviews.todayReview.nextDue, 200);
});

test('the most missed sentences that still exist come back as study items, twenty at most', async () => {
  const items = await reviews.missedSentences();
  assert.deepEqual(items.map((item) => [item.unit, item.no, item.en, item.misses, item.audio]), [['Unit01', 1, 'A.', 3, '/a.mp3']]);
  // Removed sentences ahead of them in the host's order leave their places to existing ones.
  const saved = host.answers.get_missed_sentences;
  const many = Array.from({ length: 30 }, (_, i) => ({ unit: 'Unit02', no: i + 1, ko: `${i}`, en: `${i}.`, misses: 1 }));
  state.library.units.push({ id: 'Unit02', sentences: many.slice(5).map(({ ko, en }) => ({ ko, en, audio: '' })) });
  host.answers.get_missed_sentences = [...saved, ...many];
  try {
    const shown = await reviews.missedSentences();
    assert.equal(shown.length, reviews.MISSED_SHOWN);
    assert.deepEqual(shown.slice(0, 2).map((item) => item.ko), ['가', '5']);
  } finally {
    host.answers.get_missed_sentences = saved;
    state.library.units.pop();
  }
});

test('a failed read keeps the last answer', async () => {
  const before = reviews.todayReview.items;
  host.answers.get_review_queue = new Error('복습 기록을 읽지 못했습니다.');
  await assert.rejects(reviews.reloadReviews(), { message: '복습 기록을 읽지 못했습니다.' });
  assert.equal(reviews.todayReview.items, before);
});
