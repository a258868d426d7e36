// The shipped sentences graded as the page grades them, with the accepted
// answers the archive carries: fair answers learners give must count, and
// a near miss must not.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { isCorrect } from '../../src/js/logic.js';

const sentence = (unit, number) => {
  const source = JSON.parse(readFileSync(new URL(`../../data/units/Unit${unit}.json`, import.meta.url)));
  const [, en, accepted = []] = source.sentences[number - 1];
  return { en, accepted };
};

test('fair answers to the shipped sentences count, near misses do not', () => {
  const cases = [
    ['01', 4, 'I do not eat breakfast.', true],
    ['02', 1, 'I am a high school student.', true],
    ['02', 6, 'My teacher is very kind.', true],
    ['02', 6, 'Our teacher is very kind.', true],
    ['01', 6, 'My mom cooks every evening.', true],
    ['02', 2, 'My favourite subject is science.', true],
    ['01', 3, 'My little sister walks to school.', true],
    ['01', 10, 'I read a book before going to bed.', true],
    ['03', 8, "I'll take this.", true],
    ['03', 12, 'I want a refund.', true],
    ['03', 12, 'I would like a refund.', true],
    ['09', 4, 'Wait a moment, please.', true],
    ['12', 1, 'Go straight ahead.', true],
    ['12', 14, 'Is there a bathroom in this building?', true],
    ['07', 15, 'May I help you?', true],
    ['11', 3, 'I have never eaten sushi.', true],
    ['11', 11, 'He has never tried Korean food.', true],
    ['11', 11, "He's never eaten Korean food.", true],
    ['06', 7, 'It will rain tomorrow.', true],
    ['06', 12, 'I will never give up.', true],
    ['01', 4, 'I do eat breakfast.', false],
    ['03', 8, 'I take this.', false],
    ['12', 14, 'Is there a bathroom in this build?', false],
    ['11', 3, 'I never eaten sushi.', false],
  ];
  for (const [unit, number, answer, right] of cases) {
    const { en, accepted } = sentence(unit, number);
    assert.equal(isCorrect(answer, en, accepted), right, `Unit${unit} #${number}: ${answer}`);
  }
});
