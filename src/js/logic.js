// The arithmetic of the study screens: the grading form of a text, hints,
// unit keys and the reading of study records. Pure functions only, so they run the same in
// the page and under Node's test runner.

// White space as the grading and record formats define it. Spelled out
// instead of \s so that a newer Unicode table cannot change what counts.
const WS = '\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';
const WS_RUN = new RegExp(`[${WS}]+`, 'g');
const NON_WS_RUN = new RegExp(`[^${WS}]+`, 'g');
const WS_ENDS = new RegExp(`^[${WS}]+|[${WS}]+$`, 'g');

// "un", "uni" or "unit", then the number; any leading zeros go except the
// last digit, so "Unit000" still has the number 0.
const UNIT_ID = new RegExp(`^[${WS}]*un(?:it|i)?[${WS}]*0*(\\d+)[${WS}]*$`, 'i');

const DURATION = /^(?:(\d+) days?, )?(\d+):(\d{1,2}):(\d{1,2})(?:\.(\d+))?$/;
const LEADING_NUMBER = new RegExp(`^[${WS}]*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)`);

const toText = (value) => (value === null || value === undefined ? '' : String(value));
const trimWs = (text) => text.replace(WS_ENDS, '');

export function normalize(value) {
  return trimWs(
    toText(value)
      // The acute accent must become an apostrophe before NFKC, which
      // would otherwise turn it into a space and a combining mark.
      .replace(/\u00b4/g, "'")
      .normalize('NFKC')
      .toLowerCase()
      .replace(/[\u2018\u2019\u02bc\u0060]/g, "'")
      .replace(/[\u201c\u201d]/g, '"')
      .replace(/[.,!?;:"()[\]~\u2026]/g, ' ')
      .replace(WS_RUN, ' '),
  );
}

// The words of a text as written: its runs without white space.
export const shownWords = (value) => toText(value).split(WS_RUN).filter((shown) => shown !== '');

// Grading lives in grading/; the study screens' callers find it here too.
export { isCorrect } from './grading/grade-answer.js';

// Keeps the first ASCII letter of every word and blanks the later ones, so
// the hint has the answer's length, case and punctuation.
export function hint(answer) {
  return toText(answer).replace(NON_WS_RUN, (word) => {
    let seenLetter = false;
    return word.replace(/[A-Za-z]/g, (letter) => {
      if (seenLetter) return '_';
      seenLetter = true;
      return letter;
    });
  });
}

export function unitKey(raw) {
  const text = toText(raw);
  const match = UNIT_ID.exec(text);
  return match ? `Unit${match[1].padStart(2, '0')}` : trimWs(text);
}

// Reads "H:MM:SS.ffffff", optionally after "N day(s), "; anything else is 0.
export function parseDuration(value) {
  const match = DURATION.exec(trimWs(toText(value)));
  if (!match) return 0;
  const [, days = '0', hours, minutes, seconds, fraction] = match;
  return (
    Number(days) * 86400 +
    Number(hours) * 3600 +
    Number(minutes) * 60 +
    Number(seconds) +
    (fraction ? Number(`0.${fraction}`) : 0)
  );
}

export function formatDuration(secs) {
  const value = Number(secs);
  const s = Number.isFinite(value) ? Math.max(0, Math.round(value)) : 0;
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const r = s % 60;
  if (h !== 0) return `${h}시간 ${m}분`;
  if (m !== 0) return `${m}분 ${r}초`;
  return `${r}초`;
}

// Older history files hold negative or oversized percentages; they are
// clamped rather than rejected.
export function parseAccuracy(value) {
  const match = LEADING_NUMBER.exec(toText(value).replace('%', ''));
  const number = match ? Number(match[1]) : 0;
  if (!Number.isFinite(number)) return 0;
  return Math.min(100, Math.max(0, number));
}

export function scoreClass(acc) {
  if (acc === null || acc === undefined) return '';
  if (acc >= 90) return 'good';
  if (acc >= 70) return 'mid';
  return 'low';
}

const isRecord = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

function addToUnit(byUnit, record, acc) {
  const id = unitKey(record['유닛명']);
  let entry = byUnit.get(id);
  if (!entry) {
    entry = { count: 0, accSum: 0, best: 0, last: '', avg: 0 };
    byUnit.set(id, entry);
  }
  entry.count += 1;
  entry.accSum += acc;
  entry.best = Math.max(entry.best, acc);
  const studied = toText(record['학습일']);
  if (studied > entry.last) entry.last = studied;
}

// Folds the history into per-unit figures. `byUnit` is a Map because unit
// keys without a number (say "5") would be reordered as object keys.
// Elements that are not objects can only come from a hand-edited file;
// they are skipped, so they change no count or average.
export function summarize(history) {
  const records = Array.isArray(history) ? history.filter(isRecord) : [];
  const byUnit = new Map();
  let totalSecs = 0;
  let accTotal = 0;
  for (const record of records) {
    const acc = parseAccuracy(record['정답률']);
    totalSecs += parseDuration(record['학습시간']);
    accTotal += acc;
    addToUnit(byUnit, record, acc);
  }
  for (const entry of byUnit.values()) entry.avg = entry.accSum / entry.count;
  const count = records.length;
  return {
    byUnit,
    count,
    totalSecs,
    avg: count ? accTotal / count : null,
    last: count ? records[count - 1] : null,
  };
}
