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

test('fair answers to the shipped sentences count as right', () => {
  const fair = [
    ['01', 4, 'I do not eat breakfast.'],
    ['02', 1, 'I am a high school student.'],
    ['02', 6, 'My teacher is very kind.'],
    ['02', 6, 'Our teacher is very kind.'],
    ['01', 6, 'My mom cooks every evening.'],
    ['02', 2, 'My favourite subject is science.'],
    ['01', 3, 'My little sister walks to school.'],
    ['01', 10, 'I read a book before going to bed.'],
    ['03', 8, "I'll take this."],
    ['03', 12, 'I want a refund.'],
    ['03', 12, 'I would like a refund.'],
    ['09', 4, 'Wait a moment, please.'],
    ['12', 1, 'Go straight ahead.'],
    ['12', 14, 'Is there a bathroom in this building?'],
    ['07', 15, 'May I help you?'],
    ['11', 3, 'I have never eaten sushi.'],
    ['11', 11, 'He has never tried Korean food.'],
    ['11', 11, "He's never eaten Korean food."],
    ['06', 7, 'It will rain tomorrow.'],
    ['06', 12, 'I will never give up.'],
  ];
  for (const [unit, number, answer] of fair) {
    const { en, accepted } = sentence(unit, number);
    assert.equal(isCorrect(answer, en, accepted), true, `Unit${unit} #${number}: ${answer}`);
  }
});

test('near misses of the shipped sentences stay wrong', () => {
  const wrong = [
    ['01', 4, 'I do eat breakfast.'],
    ['03', 8, 'I take this.'],
    ['12', 14, 'Is there a bathroom in this build?'],
    ['11', 3, 'I never eaten sushi.'],
  ];
  for (const [unit, number, answer] of wrong) {
    const { en, accepted } = sentence(unit, number);
    assert.equal(isCorrect(answer, en, accepted), false, `Unit${unit} #${number}: ${answer}`);
  }
});
