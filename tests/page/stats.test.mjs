import { test } from "node:test";
import assert from "node:assert/strict";
import { summarize } from "../../src/js/logic.js";
import {
  keyFigures,
  lastStudyText,
  missCount,
  recordRow,
  tableRecords,
  tileLabel,
  unitTile,
} from "../../src/js/stats-model.js";

const UNITS = [
  { id: "Unit01", title: "인사하기" },
  { id: "Unit02", title: "길 묻기" },
  { id: "Unit03", title: "쇼핑" },
];

function record(unit, acc, extra = {}) {
  return {
    "학습일": "2026-01-01 10:00:00",
    "학습시간": "0:03:12.000000",
    "유닛명": unit,
    "총문제수": "10",
    "틀린문제수": "1",
    "정답률": acc,
    ...extra,
  };
}

test("miss count is capped by the question count unless that count is unusable", () => {
  const cases = [
    [{ "총문제수": "10", "틀린문제수": "3" }, 3],
    [{ "총문제수": "10", "틀린문제수": "12" }, 10],
    [{ "총문제수": "0", "틀린문제수": "4" }, 4],
    [{ "총문제수": "abc", "틀린문제수": "4" }, 4],
    [{ "총문제수": "", "틀린문제수": "4" }, 4],
    [{ "틀린문제수": "4" }, 4],
    [{ "총문제수": "10", "틀린문제수": "x" }, 0],
    [{ "총문제수": "10", "틀린문제수": "" }, 0],
    [{ "총문제수": "10", "틀린문제수": "3abc" }, 0],
    [{ "총문제수": "10", "틀린문제수": "0x5" }, 0],
    [{ "총문제수": "10", "틀린문제수": "-2" }, -2],
    [{ "총문제수": "10", "틀린문제수": "2.5" }, 2.5],
    [{ "총문제수": 8, "틀린문제수": 9 }, 8],
    [{ "총문제수": "10", "틀린문제수": null }, 0],
    [{ "총문제수": "10", "틀린문제수": { n: 3 } }, 0],
  ];
  for (const [rec, expected] of cases) {
    assert.equal(missCount(rec), expected, JSON.stringify(rec));
  }
});

// Every row the table can show, as the table makes them one at a time.
const rowsOf = (history, units) => tableRecords(history).map((record) => recordRow(record, units));

test("rows are newest first, titled from the library, and badges follow the unrounded accuracy", () => {
  const history = [
    record("Unit01", "100.00%", { "학습일": "2026-01-01 09:00:00" }),
    record("unit 2", "89.60%", { "학습일": "2026-01-02 09:00:00", "학습시간": "1:02:05.500000" }),
  ];
  const rows = rowsOf(history, UNITS);
  assert.deepEqual(
    rows.map((r) => [r.date, r.unit, r.title, r.accuracy, r.scoreClass, r.duration]),
    [
      ["2026-01-02 09:00:00", "Unit02", "길 묻기", "90%", "mid", "1시간 2분"],
      ["2026-01-01 09:00:00", "Unit01", "인사하기", "100%", "good", "3분 12초"],
    ],
  );
  // The history given in stays in study order.
  assert.equal(history[0]["유닛명"], "Unit01");
});

test("odd records give empty cells and zeros, and non-records are left out", () => {
  const history = [
    null,
    42,
    "text",
    ["Unit01"],
    { "유닛명": "Unit09", "학습일": { y: 2026 }, "정답률": "abc", "학습시간": 5 },
    {},
  ];
  const rows = rowsOf(history, UNITS);
  assert.equal(rows.length, 2);
  assert.deepEqual(rows[0], {
    date: "",
    unit: "",
    title: "",
    total: "",
    wrong: 0,
    accuracy: "0%",
    scoreClass: "low",
    duration: "0초",
  });
  // A unit no longer in the library is listed with an empty title.
  assert.equal(rows[1].unit, "Unit09");
  assert.equal(rows[1].title, "");
  assert.deepEqual(rowsOf({ "학습결과": [] }, UNITS), []);
  // A unit name that is not text shows as an empty cell, in the table and the heading line.
  const odd = [{ "유닛명": { id: 1 }, "학습일": "2026-01-01 09:00:00" }];
  assert.equal(rowsOf(odd, UNITS)[0].unit, "");
  assert.equal(lastStudyText(summarize(odd)), "마지막 학습: 2026-01-01 09:00:00 · ");
});

test("key figures of an empty history", () => {
  const figures = keyFigures(summarize([]), UNITS);
  assert.deepEqual(figures, {
    count: 0,
    studied: 0,
    unitTotal: 3,
    mastered: 0,
    totalTime: "0초",
    average: "-",
  });
  assert.equal(lastStudyText(summarize([])), "아직 학습 기록이 없습니다.");
});

test("key figures count studied and mastered library units, and every record", () => {
  const history = [
    record("Unit01", "90.00%", { "학습시간": "0:01:00.000000" }),
    record("Unit02", "60.00%", { "학습시간": "0:02:00.000000" }),
    record("Unit02", "89.99%", { "학습시간": "0:00:30.000000" }),
    // A unit removed from the library still counts in the totals.
    record("Unit77", "100.00%", { "학습일": "2026-03-01 08:00:00", "학습시간": "0:00:15.000000" }),
  ];
  const summary = summarize(history);
  assert.deepEqual(keyFigures(summary, UNITS), {
    count: 4,
    studied: 2,
    unitTotal: 3,
    mastered: 1,
    totalTime: "3분 45초",
    average: "85%",
  });
  assert.equal(lastStudyText(summary), "마지막 학습: 2026-03-01 08:00:00 · Unit77");
});

test("tiles: label, colour by best accuracy and tooltip, one per library unit", () => {
  const summary = summarize([
    record("Unit01", "90.00%"),
    record("Unit01", "50.00%"),
    record("Unit02", "69.99%"),
    record("Unit77", "100.00%"),
  ]);
  assert.deepEqual(UNITS.map((unit) => unitTile(summary, unit)), [
    {
      id: "Unit01",
      label: "01",
      scoreClass: "good",
      tooltip: "Unit01 인사하기\n2회 학습 · 최고 90% · 평균 70%",
    },
    { id: "Unit02", label: "02", scoreClass: "low", tooltip: "Unit02 길 묻기\n1회 학습 · 최고 70% · 평균 70%" },
    { id: "Unit03", label: "03", scoreClass: "", tooltip: "Unit03 쇼핑\n미학습" },
  ]);
});

test("tile labels drop a leading Unit only", () => {
  const cases = [
    ["Unit07", "07"],
    ["Unit100", "100"],
    ["Lesson 1", "Lesson 1"],
    ["unit5", "unit5"],
    ["Unit", "Unit"],
  ];
  for (const [id, label] of cases) assert.equal(tileLabel(id), label, id);
});
