import { test } from 'node:test';
import assert from 'node:assert/strict';
import { dayNumber, localDateText, studyCalendar } from '../../src/js/study-calendar.js';

const record = (date, total = '30') => ({ 학습일: date, 총문제수: total, 유닛명: 'Unit01' });
const cellOf = (calendar, date) => calendar.cells.find((cell) => cell.date === date);

test('dayNumber reads real calendar days and refuses everything else', () => {
  assert.equal(dayNumber('1970-01-01 00:00:00'), 0);
  assert.equal(dayNumber('2024-02-29'), dayNumber('2024-03-01') - 1, 'a leap day');
  assert.equal(dayNumber('2027-01-01 00:10:00') - dayNumber('2026-12-31 23:50:00'), 1, 'across a year end');
  for (const odd of ['2026-02-29', '2026-13-01', '2026-00-10', '2026-04-31', '2026-1-5', '20261201', '어제', '', null, 20261201, ' 2026-12-011']) {
    assert.equal(dayNumber(odd), null, String(odd));
  }
});

test('the calendar spans 26 weeks from a Sunday to today, one cell a day across month and year ends', () => {
  // 2027-01-02 is a Saturday: the last column is a whole week.
  const { cells } = studyCalendar([], '2027-01-02');
  assert.equal(cells.length, 26 * 7);
  assert.equal(cells[0].date, '2026-07-05');
  assert.equal(cells.at(-1).date, '2027-01-02');
  assert.ok(cells.at(-1).today);
  assert.equal(cells.filter((cell) => cell.today).length, 1);
  const dates = cells.map((cell) => cell.date);
  assert.deepEqual(dates.slice(dates.indexOf('2026-12-30'), dates.indexOf('2026-12-30') + 4), ['2026-12-30', '2026-12-31', '2027-01-01', '2027-01-02']);
  assert.deepEqual(dates.slice(dates.indexOf('2026-08-30'), dates.indexOf('2026-08-30') + 3), ['2026-08-30', '2026-08-31', '2026-09-01']);
  // On a Sunday the last column holds today alone.
  const sunday = studyCalendar([], '2027-01-03').cells;
  assert.equal(sunday.length, 25 * 7 + 1);
  assert.equal(sunday[0].date, '2026-07-12');
  // A leap February.
  const leap = studyCalendar([], '2028-03-01').cells.map((cell) => cell.date);
  assert.ok(leap.includes('2028-02-29'));
  assert.throws(() => studyCalendar([], '2027-02-30'), RangeError);
});

test('each day sums its sentences and sessions, labelled and shaded; odd records are skipped', () => {
  const history = [
    record('2026-12-31 09:00:00', '30'),
    record('2026-12-31 21:00:00', '10'),
    record('2027-01-01 00:00:01', '20'),
    record('2027-01-02 08:00:00', 'abc'), // counts as a study, with no sentences
    record('2027-01-02', '-5'),
    record('2026-02-30 10:00:00'), // no such day
    record('언젠가'),
    record(undefined),
    null,
    7,
    ['2027-01-01'],
  ];
  const calendar = studyCalendar(history, '2027-01-02');
  assert.deepEqual(
    ['2026-12-30', '2026-12-31', '2027-01-01', '2027-01-02'].map((date) => {
      const { sentences, sessions, level, label } = cellOf(calendar, date);
      return [date, sentences, sessions, level, label];
    }),
    [
      ['2026-12-30', 0, 0, 0, '2026년 12월 30일 (수) · 학습 없음'],
      ['2026-12-31', 40, 2, 4, '2026년 12월 31일 (목) · 40문장 · 2회 학습'],
      ['2027-01-01', 20, 1, 2, '2027년 1월 1일 (금) · 20문장 · 1회 학습'],
      ['2027-01-02', 0, 2, 1, '2027년 1월 2일 (토) · 0문장 · 2회 학습'],
    ],
  );
  assert.equal(calendar.cells.reduce((sum, cell) => sum + cell.sessions, 0), 5);
  assert.equal(calendar.cells.filter((cell) => cell.level > 0).length, 3);
  // Numbers stored as numbers count too.
  assert.equal(cellOf(studyCalendar([record('2027-01-02', 12)], '2027-01-02'), '2027-01-02').sentences, 12);
});

test('the streak counts back from today, or from yesterday while today is still unstudied', () => {
  const days = (...dates) => dates.map((date) => record(`${date} 10:00:00`));
  const cases = [
    ['nothing', [], '2027-01-02', 0],
    ['today only', days('2027-01-02'), '2027-01-02', 1],
    ['across the year end', days('2026-12-30', '2026-12-31', '2027-01-01', '2027-01-02'), '2027-01-02', 4],
    ['not yet today', days('2026-12-31', '2027-01-01'), '2027-01-02', 2],
    ['broken yesterday', days('2026-12-31', '2027-01-02'), '2027-01-02', 1],
    ['ended two days ago', days('2026-12-30', '2026-12-31'), '2027-01-02', 0],
    ['across a month end', days('2026-02-27', '2026-02-28', '2026-03-01'), '2026-03-01', 3],
    ['longer than the calendar', Array.from({ length: 400 }, (_, i) => record(new Date(Date.UTC(2026, 0, 1) + i * 86400000).toISOString().slice(0, 10))), '2027-02-04', 400],
    ['a later record does not count', days('2027-01-01', '2027-01-05'), '2027-01-02', 1],
  ];
  for (const [name, history, today, streak] of cases) assert.equal(studyCalendar(history, today).streak, streak, name);
});

test('localDateText gives the local calendar date', () => {
  assert.equal(localDateText(new Date(2027, 0, 2, 23, 59)), '2027-01-02');
  assert.equal(localDateText(new Date(2026, 11, 31, 0, 0)), '2026-12-31');
});
