// The learner's own right answers on the page: kept through the host, handed
// to the study items of their sentence only, and graded right from then on.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installFakeHost, serveLearnerAnswers } from './fake-host.mjs';

const host = installFakeHost();
const kept = serveLearnerAnswers(host);

const { on } = await import('../../src/js/state.js');
const mine = await import('../../src/js/learner-answers.js');
const { gradeAnswer } = await import('../../src/js/grading/grade-answer.js');

const graded = (study, typed) => gradeAnswer(study, typed).correct;

const item = (ko, en, extra = {}) => ({ unit: 'Unit04', no: 8, ko, en, audio: '', ...extra });
const bag = item('가방을 잃어버렸어', "I've lost my bag.", { accepted: ['I have lost my bag.'] });

test('an accepted answer is kept for its sentence and graded right there only', async () => {
  const events = [];
  on('learner-answers', () => events.push(mine.learnerAnswerEntries().length));
  await mine.reloadLearnerAnswers();
  assert.equal(graded(mine.attachLearnerAnswers(bag), 'I lost my bag'), false);

  const entry = await mine.acceptAnswer(bag, '  I lost my bag. ');
  assert.deepEqual(host.sent.at(-1), {
    cmd: 'accept_answer',
    args: { unit: 'Unit04', korean: '가방을 잃어버렸어', english: "I've lost my bag.", answer: '  I lost my bag. ' },
  });
  assert.equal(entry.answer, 'I lost my bag.');
  // Accepting it again changes nothing.
  await mine.acceptAnswer(bag, 'I lost my bag.');
  assert.deepEqual(events, [0, 1]);

  // Unit, Korean and English together name the sentence.
  const cases = [
    [bag, ['I lost my bag.']],
    [item('가방을 잃어버렸어', 'I lost the bag.'), []],
    [{ ...bag, unit: 'Unit05' }, []],
    [{ ...bag, ko: '가방' }, []],
  ];
  for (const [study, expected] of cases) {
    const attached = mine.attachLearnerAnswers(study);
    assert.deepEqual(attached.learnerAnswers, expected, JSON.stringify(study));
    assert.equal(graded(attached, 'i lost my bag!'), expected.length > 0);
  }
  // The unit's own accepted answers still count, and the item itself is left as it was.
  const attached = mine.attachLearnerAnswers(bag);
  assert.deepEqual([attached.accepted, attached.learnerAnswers], [['I have lost my bag.'], ['I lost my bag.']]);
  assert.equal(bag.learnerAnswers, undefined);
  attached.learnerAnswers.push('changed');
  assert.deepEqual(mine.attachLearnerAnswers(bag).learnerAnswers, ['I lost my bag.']);
});

test('an undone answer is wrong again, and a refusal of the host changes nothing', async () => {
  await mine.acceptAnswer(bag, 'My bag is lost.');
  const [first] = mine.learnerAnswerEntries();
  await mine.removeLearnerAnswer(first);
  assert.deepEqual(host.sent.at(-1).args, { unit: 'Unit04', korean: '가방을 잃어버렸어', english: "I've lost my bag.", answer: 'I lost my bag.' });
  assert.deepEqual(mine.attachLearnerAnswers(bag).learnerAnswers, ['My bag is lost.']);
  assert.deepEqual(kept.map((e) => e.answer), ['My bag is lost.']);

  await assert.rejects(mine.acceptAnswer(bag, '   '), /빈 답은 남길 수 없습니다/);
  assert.equal(mine.learnerAnswerEntries().length, 1);
});

test("an answer's sentence is found by its Korean and English in the library as it is now", () => {
  const units = [
    { id: 'Unit01', sentences: [{ ko: '하나', en: 'One.' }] },
    { id: 'Unit04', sentences: [{ ko: '가', en: 'A.' }, { ko: '가방을 잃어버렸어', en: "I've lost my bag." }] },
  ];
  const entry = (unit, korean, english) => ({ unit, korean, english, answer: 'x', addedAt: 1 });
  assert.deepEqual(mine.placeOf(entry('Unit04', '가방을 잃어버렸어', "I've lost my bag."), units), { unit: 'Unit04', no: 2 });
  assert.equal(mine.placeOf(entry('Unit04', '가방을 잃어버렸어', 'Edited.'), units), null);
  assert.equal(mine.placeOf(entry('Unit09', '하나', 'One.'), units), null);
});
