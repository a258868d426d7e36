import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  normalize,
  isCorrect,
  hint,
  unitKey,
  parseDuration,
  formatDuration,
  parseAccuracy,
  scoreClass,
  summarize,
} from '../../src/js/logic.js';

function table(name, fn, cases) {
  test(name, () => {
    for (const [input, expected] of cases) {
      assert.deepEqual(fn(...input), expected, `${name}(${input.map((v) => JSON.stringify(v)).join(', ')})`);
    }
  });
}

table('normalize ignores case, punctuation, quote shapes and spacing', normalize, [
  [['  Hello,   WORLD!!  '], 'hello world'],
  [['It\u2019s'], "it's"],
  [['It\u00b4s'], "it's"],
  [['It\u02bcs'], "it's"],
  [['It`s'], "it's"],
  [['\uff21\uff22\uff23\uff1f'], 'abc'],
  [['\u201cHi\u201d'], 'hi'],
  [['"Hi," she said.'], 'hi she said'],
  [['Wait\u2026 what?'], 'wait what'],
  [['(a) [b] ~c; d: e'], 'a b c d e'],
  [['a\u3000b\u00a0c\tdone\n'], 'a b c done'],
  [['\ufeffHello'], 'hello'],
  [['well-known'], 'well-known'],
  [[null], ''],
  [[undefined], ''],
  [[42], '42'],
  [['...'], ''],
]);

table('isCorrect compares grading forms and refuses empty answers', isCorrect, [
  [['hello world', 'Hello, world!'], true],
  [['It\u2019s fine', "It's fine."], true],
  [['well known', 'well-known'], true],
  [['dont', "don't"], false],
  [['...', '...'], false],
  [['   ', ''], false],
  [['', ''], false],
  [['I go home', 'I go home.'], true],
  [['I went home', 'I go home.'], false],
]);

table('contractions grade the same as their spelled-out forms, both ways', isCorrect, [
  [['I do not eat breakfast.', "I don't eat breakfast."], true],
  [["I don't eat breakfast.", 'I do not eat breakfast.'], true],
  [['I am a high school student.', "I'm a high school student."], true],
  [['You are late.', "You're late."], true],
  [['I have been there.', "I've been there."], true],
  [['I will call you.', "I'll call you."], true],
  [['I cannot swim.', "I can't swim."], true],
  [['I can not swim.', "I can't swim."], true],
  [["I can't swim.", 'I cannot swim.'], true],
  [['It will not rain.', "It won't rain."], true],
  [['We shall not go.', "We shan't go."], true],
  [['She does not know.', "She doesn’t know."], true],
  [['It is cold.', "It's cold."], true],
  [['It has been a while.', "It's been a while."], true],
  [["It's Tom's book.", "It's Tom's book."], true],
  [["It is Tom's book.", "It's Tom's book."], true],
  [['There is a cat.', "There's a cat."], true],
  [['Where is the station?', "Where's the station?"], true],
  [['He has left.', "He's left."], true],
  [['I would like tea.', "I'd like tea."], true],
  [['I had gone.', "I'd gone."], true],
  [['Let us go.', "Let's go."], true],
  [["I'm not", 'I am not'], true],
  [['It is Tom is book.', "It's Tom's book."], false],
  [["It's Tom book.", "It's Tom's book."], false],
  [['Tom is here.', "Tom's here."], true],
  [['Its cold.', "It's cold."], false],
  [['I do eat breakfast.', "I don't eat breakfast."], false],
  [['I will swim.', "I won't swim."], false],
  [['I can swim.', "I can't swim."], false],
  [['It was cold.', "It's cold."], false],
  [['I could like tea.', "I'd like tea."], false],
  [['Let go.', "Let's go."], false],
  [["o'clock", 'o clock'], false],
]);

test('an accepted answer counts as right with the same leniency', () => {
  const accepted = ['My little sister walks to school.', 'My sister walks to school.'];
  const cases = [
    ['my little sister walks to school', true],
    ['My sister walks to school!', true],
    ['My younger sister walks to school.', true],
    ['My little brother walks to school.', false],
    ['...', false],
  ];
  for (const [input, expected] of cases) {
    assert.equal(isCorrect(input, 'My younger sister walks to school.', accepted), expected, input);
  }
  assert.equal(isCorrect("I'll take this.", 'I will take it.', ["I'll take this one."]), false);
  assert.equal(isCorrect('I will take this one', 'I will take it.', ["I'll take this one."]), true);
  for (const malformed of [undefined, null, 'I go.', {}]) {
    assert.equal(isCorrect('I go', 'I went.', malformed), false);
  }
});

table('hint keeps the first ASCII letter of each word', hint, [
  [['I go home.'], 'I g_ h___.'],
  [["It's 5 o'clock."], "I_'_ 5 o'_____."],
  [['école is fun'], 'éc___ i_ f__'],
  [['123 ... !'], '123 ... !'],
  [['안녕 하세요'], '안녕 하세요'],
  [['  Two  spaces\tand tab '], '  T__  s_____\ta__ t__ '],
  [['"Quoted," he said'], '"Q_____," h_ s___'],
  [[''], ''],
]);

test('hint keeps the answer length', () => {
  for (const answer of ['I go home.', "It's 5 o'clock.", 'école is fun', 'Ｆull width']) {
    assert.equal(hint(answer).length, answer.length);
  }
});

table('unitKey gives the canonical unit key', unitKey, [
  [['Unit01'], 'Unit01'],
  [['unit1'], 'Unit01'],
  [['Uni17'], 'Unit17'],
  [['UNIT 3'], 'Unit03'],
  [['un007'], 'Unit07'],
  [['Unit100'], 'Unit100'],
  [['Unit000'], 'Unit00'],
  [['  Unit05  '], 'Unit05'],
  [['\ufeffUnit5'], 'Unit05'],
  [['Unit1a'], 'Unit1a'],
  [['  Lesson 1 '], 'Lesson 1'],
  [['Units1'], 'Units1'],
  [['Unit'], 'Unit'],
  [[null], ''],
  [[undefined], ''],
  [[7], '7'],
]);

test('parseDuration reads hours, minutes, seconds, fraction and days', () => {
  const cases = [
    ['0:03:12.123456', 192.123456],
    ['1 day, 0:01:02.5', 86400 + 62.5],
    ['2 days, 1:00:00', 2 * 86400 + 3600],
    ['25:00:00.000000', 90000],
    ['0:99:99', 99 * 60 + 99],
    ['  0:00:05  ', 5],
    ['1:02', 0],
    ['', 0],
    ['0:001:00', 0],
    ['1 days,0:00:00', 0],
    ['0:00:01.', 0],
    [null, 0],
    [5, 0],
    ['-0:00:05', 0],
  ];
  for (const [input, expected] of cases) {
    const got = parseDuration(input);
    assert.ok(Math.abs(got - expected) < 1e-9, `parseDuration(${JSON.stringify(input)}) = ${got}, want ${expected}`);
  }
});

table('formatDuration writes Korean durations', formatDuration, [
  [[0], '0초'],
  [[0.4], '0초'],
  [[0.5], '1초'],
  [[59], '59초'],
  [[59.5], '1분 0초'],
  [[61], '1분 1초'],
  [[3600], '1시간 0분'],
  [[3725], '1시간 2분'],
  [[90061], '25시간 1분'],
  [[-5], '0초'],
  [[NaN], '0초'],
]);

table('parseAccuracy reads the leading number and clamps it', parseAccuracy, [
  [['83.33%'], 83.33],
  [['100.00%'], 100],
  [['-12.5%'], 0],
  [['150%'], 100],
  [['abc'], 0],
  [['%83'], 83],
  [['83%%'], 83],
  [['  7.5e1%'], 75],
  [['.5'], 0.5],
  [['5.'], 5],
  [['+40 points'], 40],
  [['1e999'], 0],
  [['9e'], 9],
  [[null], 0],
  [[66.67], 66.67],
]);

table('scoreClass thresholds are inclusive', scoreClass, [
  [[100], 'good'],
  [[90], 'good'],
  [[89.99], 'mid'],
  [[70], 'mid'],
  [[69.99], 'low'],
  [[0], 'low'],
  [[null], ''],
  [[undefined], ''],
]);

const record = (unit, acc, secs, date) => ({
  학습일: date,
  학습시간: secs,
  유닛명: unit,
  총문제수: '10',
  틀린문제수: '0',
  정답률: acc,
});

test('summarize of an empty history', () => {
  const summary = summarize([]);
  assert.deepEqual([...summary.byUnit], []);
  assert.equal(summary.count, 0);
  assert.equal(summary.totalSecs, 0);
  assert.equal(summary.avg, null);
  assert.equal(summary.last, null);
});

test('summarize folds spellings of one unit and keeps first-appearance order', () => {
  const history = [
    record('Unit02', '50.00%', '0:01:00.000000', '2025-03-01 10:00:00'),
    record('unit1', '80.00%', '0:00:30.500000', '2025-03-02 10:00:00'),
    record('Unit01', '95.00%', '1 day, 0:00:00', '2025-03-01 09:00:00'),
    record('Unit02', '-10%', '', '2025-03-05 08:00:00'),
  ];
  const summary = summarize(history);
  assert.deepEqual([...summary.byUnit.keys()], ['Unit02', 'Unit01']);
  assert.deepEqual(summary.byUnit.get('Unit01'), {
    count: 2,
    accSum: 175,
    best: 95,
    last: '2025-03-02 10:00:00',
    avg: 87.5,
  });
  assert.deepEqual(summary.byUnit.get('Unit02'), {
    count: 2,
    accSum: 50,
    best: 50,
    last: '2025-03-05 08:00:00',
    avg: 25,
  });
  assert.equal(summary.count, 4);
  assert.equal(summary.totalSecs, 60 + 30.5 + 86400);
  assert.equal(summary.avg, (50 + 80 + 95 + 0) / 4);
  assert.equal(summary.last, history[3]);
});

test('summarize keeps numeric-looking keys in history order', () => {
  const summary = summarize([record('Lesson', '10%'), record('5', '20%'), record('3', '30%')]);
  assert.deepEqual([...summary.byUnit.keys()], ['Lesson', '5', '3']);
});

test('summarize reads loose records leniently', () => {
  const summary = summarize([{ 유닛명: 'Unit03' }, { 유닛명: 'Unit03', 정답률: 70, 학습일: 20250101 }]);
  const entry = summary.byUnit.get('Unit03');
  assert.equal(entry.last, '20250101');
  assert.equal(entry.best, 70);
  assert.equal(entry.count, 2);
  assert.equal(summarize([{ 유닛명: 'Unit04', 정답률: '90%' }]).byUnit.get('Unit04').last, '');
});

test('summarize skips elements that are not records', () => {
  const last = record('Unit01', '60%', '0:00:10');
  const summary = summarize([null, 'text', 7, [], record('Unit01', '100%', '0:00:20'), last, null]);
  assert.equal(summary.count, 2);
  assert.equal(summary.avg, 80);
  assert.equal(summary.totalSecs, 30);
  assert.equal(summary.last, last);
  assert.equal(summary.byUnit.get('Unit01').count, 2);
});
