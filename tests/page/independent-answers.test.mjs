// Grades independent answer keys — fair and wrong answers written from the
// Korean prompts alone by teachers who never saw the shipped answers — and
// prints how many of each the grading gets wrong. The keys are never edited
// to suit the grading: a rejected fair answer is a gap in a unit's patterns
// or in the grading, and is mended there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { gradeAnswer } from '../../src/js/grading/grade-answer.js';

const readJson = (path) => JSON.parse(readFileSync(new URL(path, import.meta.url)));
const PATTERN_SYNTAX = /[[\]()|]/;

// A sentence as the page studies it: the unit source's answers split the
// way the archive builder splits them into literal answers and patterns.
function studyItem(unit, number) {
  const [, en, answers = []] = readJson(`../../data/units/${unit}.json`).sentences[number - 1];
  return {
    en,
    accepted: answers.filter((answer) => !PATTERN_SYNTAX.test(answer)),
    patterns: answers.filter((answer) => PATTERN_SYNTAX.test(answer)),
  };
}

function gradeKey(file) {
  const misses = { fair: [], wrong: [] };
  let fair = 0;
  let wrong = 0;
  for (const entry of readJson(`fixtures/${file}`)) {
    const item = studyItem(entry.unit, entry.sentence);
    const where = `${entry.unit} ${entry.sentence} (${entry.korean})`;
    for (const answer of entry.fair) {
      fair += 1;
      if (!gradeAnswer(item, answer).correct) misses.fair.push(`${where}: ${answer}`);
    }
    for (const answer of entry.wrong) {
      wrong += 1;
      if (gradeAnswer(item, answer).correct) misses.wrong.push(`${where}: ${answer}`);
    }
  }
  const percent = (count, total) => ((100 * count) / total).toFixed(1);
  console.log(
    `${file}: fair answers rejected ${misses.fair.length}/${fair} (${percent(misses.fair.length, fair)} %), ` +
      `wrong answers accepted ${misses.wrong.length}/${wrong} (${percent(misses.wrong.length, wrong)} %)`,
  );
  return { misses, fair };
}

for (const [file, fairRejectedAtMost] of [
  ['independent-answers.json', 0.05],
  ['independent-answers-course.json', 0.05],
]) {
  test(`independent key ${file}: no wrong answer passes, fair ones pass`, () => {
    const { misses, fair } = gradeKey(file);
    assert.deepEqual(misses.wrong, [], 'wrong answers graded right');
    assert.ok(
      misses.fair.length <= fair * fairRejectedAtMost,
      `fair answers graded wrong:\n${misses.fair.join('\n')}`,
    );
  });
}
