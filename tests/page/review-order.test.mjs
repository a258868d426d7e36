import { test } from 'node:test';
import assert from 'node:assert/strict';
import { cueEachOther, interleave, todaysShare } from '../../src/js/review-order.js';

const sentence = (unit, no, due = 0) => ({ unit: `Unit${String(unit).padStart(2, '0')}`, no, due });
const names = (items) => items.map((item) => `${item.unit}/${item.no}`);
const cues = (items) => items.slice(1).filter((item, i) => cueEachOther(items[i], item)).length;

// Due order is unit order: whole units back to back, as after a break.
const unitsInOrder = (units, per) =>
  Array.from({ length: units * per }, (_, i) => sentence(Math.floor(i / per) + 1, (i % per) + 1, i));

test('today\'s review mixes units with no two neighbours consecutive sentences of one unit', () => {
  const cases = [
    ['twelve units of thirty', unitsInOrder(12, 30)],
    ['two units of four', unitsInOrder(2, 4)],
    ['one unit of four', unitsInOrder(1, 4)],
    ['one unit of five', unitsInOrder(1, 5)],
    ['one unit, every other sentence', [1, 3, 5, 7].map((no) => sentence(1, no))],
  ];
  for (const [name, items] of cases) {
    for (const day of [20_000, 20_001, 20_437]) {
      const order = interleave(items, day);
      assert.deepEqual([...names(order)].sort(), [...names(items)].sort(), `${name}: the same sentences`);
      assert.equal(cues(order), 0, `${name}, day ${day}: ${names(order)}`);
    }
  }
  // Where it cannot be helped (two neighbours and nothing else), both still come.
  assert.equal(interleave(unitsInOrder(1, 2), 20_000).length, 2);
  assert.deepEqual(interleave([], 20_000), []);
});

test('the order is the same all day and changes from one day to the next', () => {
  const items = unitsInOrder(12, 30);
  assert.deepEqual(names(interleave(items, 20_000)), names(interleave([...items], 20_000)));
  assert.notDeepEqual(names(interleave(items, 20_000)), names(interleave(items, 20_001)));
  // Mixed, not merely shifted: most neighbours come from different units.
  const order = interleave(items, 20_000);
  const sameUnit = order.slice(1).filter((item, i) => item.unit === order[i].unit).length;
  assert.ok(sameUnit < order.length * 0.2, `${sameUnit} neighbours share a unit`);
});

test('the daily limit keeps the most overdue and leaves the rest for tomorrow', () => {
  const items = [sentence(1, 1, 50), sentence(1, 2, 10), sentence(2, 1, 30), sentence(2, 2, 20)];
  const cases = [
    [0, 0, ['Unit01/1', 'Unit01/2', 'Unit02/1', 'Unit02/2']],
    [2, 0, ['Unit01/2', 'Unit02/2']],
    [3, 1, ['Unit01/2', 'Unit02/2']],
    [3, 3, []],
    [3, 7, []],
    [10, 0, ['Unit01/2', 'Unit02/2', 'Unit02/1', 'Unit01/1']],
  ];
  for (const [limit, reviewed, expected] of cases) {
    assert.deepEqual(names(todaysShare(items, limit, reviewed)), expected, `limit ${limit}, reviewed ${reviewed}`);
  }
});
