import { test } from "node:test";
import assert from "node:assert/strict";
import { patternSelection, refusalPlace } from "../../src/js/unit-refusal.js";

test("a refused save names the row and the cell it is about", () => {
  const cases = [
    [
      "답안 패턴이 올바르지 않습니다: 새 유닛 2번 3번째 패턴 6번째 글자 (괄호 짝이 맞지 않음)",
      { row: 1, col: "answers", pattern: 2, position: 6 },
    ],
    [
      // A unit key ending in digits, and a second finding that is not the first to show.
      "답안 패턴이 올바르지 않습니다: Unit12 1번 1번째 패턴 4번째 글자 (괄호 밖의 |), Unit12 5번 1번째 패턴 1번째 글자 (너무 김)",
      { row: 0, col: "answers", pattern: 0, position: 4 },
    ],
    ["3번째 줄: 영어 문장이 없습니다.", { row: 2, col: "en" }],
    ["1번째 줄: 한국어 문장이 없습니다.", { row: 0, col: "ko" }],
    ["4번째 줄: 같은 한국어 문장이 2번째 줄에도 있습니다.", { row: 3, col: "ko" }],
    ["유닛 제목을 써 주세요.", null],
    ["다른 작업이 데이터 폴더에 쓰고 있어 기다렸지만 끝나지 않았습니다.", null],
  ];
  for (const [message, place] of cases) assert.deepEqual(refusalPlace(message), place, message);
});

test("the faulty character of the named pattern is found in the answers cell", () => {
  // Literal answers, blank lines and a repeated pattern are not counted, as the host stores them.
  const cell = "I come.\n(Please) come.\n\n  (Please) come.\n  Come [here|there\n우리 [집|학교 가요";
  const start = cell.indexOf("[here");
  assert.deepEqual(patternSelection(cell, 1, 6), [start, start + 1]);
  // Positions count characters, not UTF-16 units.
  const korean = cell.indexOf("[집");
  assert.deepEqual(patternSelection(cell, 2, 4), [korean, korean + 1]);
  assert.equal(patternSelection(cell, 3, 1), null, "a pattern the cell no longer holds");
});
