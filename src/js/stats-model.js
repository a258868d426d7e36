// What the statistics page shows, worked out from the history, its summary
// and the library without touching the screen, so every rule can be checked
// on its own. The history file may have been edited by hand: odd values give
// empty cells or zeros, never an exception.

import { formatDuration, parseAccuracy, parseDuration, scoreClass, unitKey } from "./logic.js";

const MASTERED_ACCURACY = 90;

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

const isRecord = (value) => value !== null && typeof value === "object" && !Array.isArray(value);

// A stored value as it is shown in a cell: texts and numbers as written,
// anything else (objects, null, missing) as an empty cell.
function storedText(value) {
  return typeof value === "string" || typeof value === "number" ? String(value) : "";
}

// The whole stored text read as a decimal number, or null when it is not one
// (so "", "12abc" and "0x10" do not pass for numbers).
function decimalValue(value) {
  const text = storedText(value).trim();
  return DECIMAL.test(text) ? Number(text) : null;
}

// The unit key of a record; a name that is not text (only a hand-edited file
// has one) gives an empty cell rather than "[object Object]".
const unitOf = (record) => unitKey(storedText(record["유닛명"]));

// Misses as the table shows them: never more than the questions asked, but a
// record without a usable question count keeps its stored misses.
export function missCount(record) {
  const wrong = decimalValue(record["틀린문제수"]) ?? 0;
  const total = decimalValue(record["총문제수"]);
  return total ? Math.min(wrong, total) : wrong;
}

// Unit key → title, built once per library: the table of ten thousand
// records looks a title up per row. The first unit of a key wins, as in the
// library's own lookup.
const titleMaps = new WeakMap();

function titlesOf(units) {
  let titles = titleMaps.get(units);
  if (!titles) {
    titles = new Map();
    for (const unit of units) if (!titles.has(unit.id)) titles.set(unit.id, unit.title ?? "");
    titleMaps.set(units, titles);
  }
  return titles;
}

// The records the table lists, newest first. Elements that are not records
// can only come from a hand-edited file; they stay in the file but are not
// listed. Rows are made from them one at a time as they scroll into view.
export function tableRecords(history) {
  return Array.isArray(history) ? history.filter(isRecord).reverse() : [];
}

// One table row of a record.
export function recordRow(record, units) {
  const unit = unitOf(record);
  const accuracy = parseAccuracy(record["정답률"]);
  return {
    date: storedText(record["학습일"]),
    unit,
    title: titlesOf(units).get(unit) ?? "",
    total: storedText(record["총문제수"]),
    wrong: missCount(record),
    accuracy: `${Math.round(accuracy)}%`,
    // The colour follows the unrounded value: 89.6% reads 90% but is not yet "good".
    scoreClass: scoreClass(accuracy),
    duration: formatDuration(parseDuration(record["학습시간"])),
  };
}

// The heading line under "학습 현황".
export function lastStudyText(summary) {
  const last = summary.last;
  if (!isRecord(last)) return "아직 학습 기록이 없습니다.";
  return `마지막 학습: ${storedText(last["학습일"])} · ${unitOf(last)}`;
}

export function keyFigures(summary, units) {
  const entries = units.map((unit) => summary.byUnit.get(unit.id));
  return {
    count: summary.count,
    studied: entries.filter(Boolean).length,
    unitTotal: units.length,
    mastered: entries.filter((entry) => (entry?.best ?? 0) >= MASTERED_ACCURACY).length,
    totalTime: formatDuration(summary.totalSecs),
    average: summary.avg === null ? "-" : `${Math.round(summary.avg)}%`,
  };
}

// Unit07 is labelled 07; an id without the prefix is shown whole.
export function tileLabel(id) {
  return id.startsWith("Unit") && id.length > 4 ? id.slice(4) : id;
}

// The tile of one library unit; drawn only while it is on screen.
export function unitTile(summary, unit) {
  const entry = summary.byUnit.get(unit.id);
  const figures = entry
    ? `${entry.count}회 학습 · 최고 ${Math.round(entry.best)}% · 평균 ${Math.round(entry.avg)}%`
    : "미학습";
  return {
    id: unit.id,
    label: tileLabel(unit.id),
    scoreClass: entry ? scoreClass(entry.best) : "",
    tooltip: `${unit.id} ${unit.title ?? ""}\n${figures}`,
  };
}
