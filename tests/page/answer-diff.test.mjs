import { test } from 'node:test';
import assert from 'node:assert/strict';
import { compareAnswer, markTyped } from '../../src/js/answer-diff.js';

// Segments as text: [wrong], {missing}, plain otherwise.
const shown = (segments) =>
  segments.map(({ text, kind }) => ({ same: text, del: `[${text}]`, ins: `{${text}}` })[kind]).join(' ');

test('the comparison marks wrong typed words and missing model words in place', () => {
  const cases = [
    ['I goes home', 'I go home.', 'I [goes] {go} home'],
    ['I go', 'I go home.', 'I go {home.}'],
    ['I really go home', 'I go home.', 'I [really] go home'],
    ['Where you are going?', 'Where are you going?', 'Where [you] are {you} going?'],
    ['', 'I go home.', '{I} {go} {home.}'],
    ['a b c', 'x y', '[a] [b] [c] {x} {y}'],
  ];
  for (const [typed, model, expected] of cases) assert.equal(shown(compareAnswer(typed, model)), expected, typed);
});

test('the comparison never marks what grading ignores', () => {
  const cases = [
    ['i  DO NOT eat breakfast!!', "I don't eat breakfast.", 'i DO NOT eat breakfast!!'],
    ['It\u2019s  cold', "It's cold.", 'It\u2019s cold'],
    ['"Hello" , world', 'Hello, world.', '"Hello" , world'],
    ['I cannot swim', "I can't swim.", 'I cannot swim'],
  ];
  for (const [typed, model, expected] of cases) assert.equal(shown(compareAnswer(typed, model)), expected, typed);
});

test('a contraction partly typed is marked, a possessive is not expanded', () => {
  assert.equal(shown(compareAnswer('I do eat breakfast', "I don't eat breakfast.")), 'I do {don\'t} eat breakfast');
  assert.equal(shown(compareAnswer('It is Tom is book', "It's Tom's book.")), "It is Tom [is] {Tom's} book");
  assert.equal(shown(compareAnswer('It has too expensive.', "It's too expensive.")), "It [has] {It's} too expensive.");
});

test('marks before the reveal leave the missing words out and follow the closest right answer', () => {
  const item = { en: 'My younger sister walks to school.', accepted: ['My little sister walks to school.'] };
  assert.deepEqual(markTyped('My little sister walk to school', item), {
    pieces: [
      { text: 'My', kind: 'same' },
      { text: 'little', kind: 'same' },
      { text: 'sister', kind: 'same' },
      { text: 'walk', kind: 'del' },
      { text: 'to', kind: 'same' },
      { text: 'school', kind: 'same' },
    ],
    missing: true,
  });
  assert.equal(shown(markTyped('My sister walks to school', item).pieces), 'My sister walks to school');
  assert.equal(markTyped('My sister walks to school', item).missing, true);
  assert.equal(shown(markTyped('My big sister walks', { en: item.en, accepted: null }).pieces), 'My [big] sister walks');
});

test('marks follow the nearest way through a pattern and leave forgiven typos and variants alone', () => {
  const item = { en: 'Can I borrow your pen?', patterns: ['[Can|Could|May] I borrow your pen (please)?'] };
  const cases = [
    ['Could I borow you pen please', 'Could I borow [you] pen please', true],
    ['May I borrow your pencil?', 'May I borrow your [pencil?]', true],
    ['Could I lend your pen?', 'Could I [lend] your pen?', true],
    ['Can I borrow your pen please now', 'Can I borrow your pen please [now]', false],
  ];
  for (const [typed, marked, missing] of cases) {
    const result = markTyped(typed, item);
    assert.equal(shown(result.pieces), marked, typed);
    assert.equal(result.missing, missing, typed);
  }
  assert.equal(shown(markTyped('My favourite colour is blew', { en: 'My favorite color is blue.' }).pieces), 'My favourite colour is [blew]');
});

test('an answer far longer than any sentence is marked whole instead of aligned', () => {
  const pasted = Array.from({ length: 5000 }, (_, i) => `word${i % 7}`).join(' ');
  const item = { en: 'I go home.', patterns: ['[I|We] [go|walk] (back) home (now)'] };
  const marked = markTyped(pasted, item);
  assert.equal(marked.pieces.length, 5000);
  assert.ok(marked.pieces.every((piece) => piece.kind === 'del'));
  assert.equal(marked.missing, true);
  assert.equal(shown(compareAnswer(`${pasted} home`, 'I go home.')).endsWith('[home] {I} {go} {home.}'), true);
});
