import { test } from 'node:test';
import assert from 'node:assert/strict';
import { scrollToReveal, windowRange } from '../../src/js/windowed-rows.js';

// Rows of 50px starting 10px into the content, a 500px viewport (ten rows).
const at = (scrollTop, count = 10000) =>
  windowRange({ scrollTop, viewport: 500, origin: 10, rowHeight: 50, count, overscan: 4, step: 4 });

test('windowRange covers the rows on screen plus a margin, in steps, within the list', () => {
  const cases = [
    ['top', at(0), { start: 0, end: 16 }],
    ['one row down: the same window', at(50), { start: 0, end: 16 }],
    ['a screen down', at(510), { start: 4, end: 24 }],
    ['deep down', at(250_010), { start: 4996, end: 5016 }],
    ['the end', at(10 + 10000 * 50 - 500), { start: 9984, end: 10000 }],
    ['a short list', at(0, 3), { start: 0, end: 3 }],
    ['no rows', at(0, 0), { start: 0, end: 0 }],
    // After a filter the old position lies past the end until layout moves it back.
    ['past the end of fewer rows', at(400_000, 30), { start: 16, end: 30 }],
    ['hidden: no viewport yet', windowRange({ scrollTop: 0, viewport: 0, origin: 0, rowHeight: 50, count: 100, overscan: 4, step: 4 }), { start: 0, end: 4 }],
  ];
  for (const [name, range, expected] of cases) assert.deepEqual(range, expected, name);
  for (let scrollTop = 0; scrollTop < 20_000; scrollTop += 37) {
    const { start, end } = at(scrollTop);
    const firstShown = Math.floor((scrollTop - 10) / 50);
    const lastShown = Math.ceil((scrollTop - 10 + 500) / 50);
    assert.ok(start <= Math.max(firstShown, 0) && end >= lastShown, `every row on screen is drawn at ${scrollTop}`);
  }
});

test('scrollToReveal moves to the nearest edge only when the row is not wholly shown', () => {
  const reveal = (index, scrollTop) => scrollToReveal({ index, scrollTop, viewport: 500, origin: 10, rowHeight: 50 });
  assert.equal(reveal(3, 0), null);
  assert.equal(reveal(9, 0), 10 + 10 * 50 - 500, 'below: its bottom at the bottom edge');
  assert.equal(reveal(2, 400), 110, 'above: its top at the top edge');
  assert.equal(reveal(9999, 0), 10 + 10000 * 50 - 500, 'the last row');
  assert.equal(reveal(0, 300), 10);
});
