import { test } from "node:test";
import assert from "node:assert/strict";
import { columnsFor, tileAfterKey } from "../../src/js/tile-map.js";

test("columns: as many 46px tiles with 6px gaps as the width holds, at least one", () => {
  for (const [width, cols] of [
    [0, 1],
    [45, 1],
    [46, 1],
    [97, 1],
    [98, 2],
    [1062, 20],
  ]) {
    assert.equal(columnsFor(width), cols, `${width}px`);
  }
});

test("keys move within a map of 23 tiles in rows of 10, stopping at the edges", () => {
  const map = { count: 23, cols: 10, pageRows: 2 };
  const cases = [
    ["ArrowRight", 4, 5],
    ["ArrowLeft", 4, 3],
    ["ArrowLeft", 0, 0],
    ["ArrowRight", 22, 22],
    ["ArrowDown", 4, 14],
    ["ArrowUp", 14, 4],
    // Up from the first row and down from the last keep the column.
    ["ArrowUp", 4, 4],
    ["ArrowDown", 21, 21],
    // Down into the short last row lands on its last tile when the column is empty there.
    ["ArrowDown", 18, 22],
    ["PageDown", 1, 21],
    ["PageDown", 5, 22],
    ["PageUp", 21, 1],
    ["Home", 17, 0],
    ["End", 3, 22],
    ["Enter", 3, null],
    ["a", 3, null],
  ];
  for (const [key, from, to] of cases) assert.equal(tileAfterKey(key, { ...map, index: from }), to, `${key} from ${from}`);
  assert.equal(tileAfterKey("End", { count: 0, cols: 10, pageRows: 2, index: 0 }), null);
});
