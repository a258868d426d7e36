import { test } from "node:test";
import assert from "node:assert/strict";
import { describeImport, progressText } from "../../src/js/data.js";

const summary = (counts) => ({
  unitsAdded: 0,
  unitsUpdated: 0,
  images: 0,
  audio: 0,
  skipped: 0,
  ...counts,
});

test("describeImport lists non-zero counts in a fixed order and never the skipped entries", () => {
  const cases = [
    [{ unitsAdded: 2, audio: 10 }, "새 유닛 2개 · 음성 10개"],
    [{ unitsUpdated: 3, skipped: 5 }, "갱신된 유닛 3개"],
    [{ audio: 1, images: 4, unitsUpdated: 1, unitsAdded: 12 }, "새 유닛 12개 · 갱신된 유닛 1개 · 이미지 4개 · 음성 1개"],
    [{}, "변경된 내용 없음"],
    [{ skipped: 9 }, "변경된 내용 없음"],
  ];
  for (const [counts, phrase] of cases) {
    assert.equal(describeImport(summary(counts)), phrase, JSON.stringify(counts));
  }
  assert.equal(describeImport(null), "변경된 내용 없음");
});

test("progress text counts items", () => {
  assert.equal(progressText({ done: 0, total: 40 }), "파일 복사 중… 0 / 40");
  assert.equal(progressText({ done: 40, total: 40 }), "파일 복사 중… 40 / 40");
});
