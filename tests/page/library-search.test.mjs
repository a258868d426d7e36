import { test } from 'node:test';
import assert from 'node:assert/strict';
import { unitNo, visibleUnits } from '../../src/js/unit-search.js';

test('unitNo shows the last three characters of the trailing digits, or of the key', () => {
  const cases = [
    ['Unit01', '01'],
    ['Unit123', '123'],
    ['Unit1234', '234'],
    ['Intro', 'tro'],
    ['Unit1a', 't1a'],
    ['A5', '5'],
    ['', ''],
  ];
  for (const [key, expected] of cases) assert.equal(unitNo(key), expected, key);
});

const units = [
  { id: 'Unit01', title: 'Greetings' },
  { id: 'Unit07', title: 'At the airport' },
  { id: 'Unit17', title: 'Shopping' },
  { id: 'Unit70', title: '교통 수단' },
  { id: 'Intro', title: 'How to study 7 days' },
  { id: 'Unit1234', title: '' },
];

const ids = (filter) => visibleUnits(units, filter).map((unit) => unit.id);

test('visibleUnits matches title, key or shown number, keeping library order', () => {
  const cases = [
    ['', units.map((unit) => unit.id)],
    ['   ', units.map((unit) => unit.id)],
    // Number 7 finds Unit07 by number, the others because their key or title contains 7.
    ['7', ['Unit07', 'Unit17', 'Unit70', 'Intro']],
    ['007', ['Unit07']],
    ['0', ['Unit01', 'Unit07', 'Unit70']],
    ['  GREET ', ['Unit01']],
    ['unit0', ['Unit01', 'Unit07']],
    ['교통', ['Unit70']],
    // Unit1234 shows 234, so 234 finds it by number and by key alike; 0234 only by number.
    ['0234', ['Unit1234']],
    ['1234', ['Unit1234']],
    ['tro', ['Intro']],
    ['zzz', []],
  ];
  for (const [filter, expected] of cases) assert.deepEqual(ids(filter), expected, JSON.stringify(filter));
});

test('a key without digits is never found by number', () => {
  assert.deepEqual(visibleUnits([{ id: '', title: '' }, { id: 'Intro', title: '' }], '0'), []);
});
