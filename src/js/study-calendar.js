// The study calendar of the statistics page: one cell a day for the last
// weeks, shaded by the sentences studied that day, and the current run of
// consecutive study days. Pure, with "today" passed in, so month and year
// ends can be checked with fixed dates.
//
// Days are counted as whole days since 1970-01-01 on the calendar itself (no
// clock, no time zone): records carry local dates, and a day number never
// meets a daylight-saving shift.

export const CALENDAR_WEEKS = 26;
const LEVELS = 4;
const WEEKDAYS = ["일", "월", "화", "수", "목", "금", "토"];
const DAY_MS = 86_400_000;
const DATE = /^\s*(\d{4})-(\d{2})-(\d{2})(?![0-9])/;
const WHOLE_NUMBER = /^\s*\d+\s*$/;

// The day number of a "YYYY-MM-DD…" text, or null when it names no real day
// (2026-02-30 and "어제" are both skipped).
export function dayNumber(text) {
  const match = typeof text === "string" ? DATE.exec(text) : null;
  if (!match) return null;
  const [year, month, day] = match.slice(1).map(Number);
  const time = Date.UTC(year, month - 1, day);
  const back = new Date(time);
  if (back.getUTCFullYear() !== year || back.getUTCMonth() !== month - 1 || back.getUTCDate() !== day) return null;
  return time / DAY_MS;
}

export function dateText(day) {
  return new Date(day * DAY_MS).toISOString().slice(0, 10);
}

// 0 is Sunday: 1970-01-01 was a Thursday.
const weekday = (day) => (((day + 4) % 7) + 7) % 7;

// Sentences a record adds to its day: its question count when that is a
// whole number, else none (the day still counts as studied).
function sentencesOf(record) {
  const total = record["총문제수"];
  const text = typeof total === "number" ? String(total) : total;
  return typeof text === "string" && WHOLE_NUMBER.test(text) ? Number(text) : 0;
}

// Day number → { sentences, sessions } over every record with a usable date.
function studyDays(history) {
  const days = new Map();
  for (const record of Array.isArray(history) ? history : []) {
    if (record === null || typeof record !== "object") continue;
    const day = dayNumber(record["학습일"]);
    if (day === null) continue;
    const entry = days.get(day) ?? { sentences: 0, sessions: 0 };
    entry.sentences += sentencesOf(record);
    entry.sessions += 1;
    days.set(day, entry);
  }
  return days;
}

// Consecutive study days up to today; a day not yet studied today does not
// break the run, which then ends yesterday.
function streakOf(days, today) {
  let day = days.has(today) ? today : today - 1;
  let streak = 0;
  while (days.has(day)) {
    streak += 1;
    day -= 1;
  }
  return streak;
}

// Shades 1..LEVELS relative to the busiest day shown; any study shows.
function levelOf(sentences, sessions, busiest) {
  if (!sessions) return 0;
  if (!sentences || !busiest) return 1;
  return Math.max(1, Math.ceil((sentences / busiest) * LEVELS));
}

function labelOf(day, entry) {
  const [year, month, date] = dateText(day).split("-").map(Number);
  const name = `${year}년 ${month}월 ${date}일 (${WEEKDAYS[weekday(day)]})`;
  return entry ? `${name} · ${entry.sentences}문장 · ${entry.sessions}회 학습` : `${name} · 학습 없음`;
}

// The cells from the Sunday `weeks` weeks back up to today, in date order
// (so a grid filled column by column, seven rows high, puts each weekday on
// its own row), and the current streak. `today` is a "YYYY-MM-DD" text.
export function studyCalendar(history, today, weeks = CALENDAR_WEEKS) {
  const todayNumber = dayNumber(today);
  if (todayNumber === null) throw new RangeError(`not a date: ${today}`);
  const days = studyDays(history);
  const first = todayNumber - weekday(todayNumber) - 7 * (weeks - 1);
  let busiest = 0;
  for (let day = first; day <= todayNumber; day += 1) busiest = Math.max(busiest, days.get(day)?.sentences ?? 0);
  const cells = [];
  for (let day = first; day <= todayNumber; day += 1) {
    const entry = days.get(day);
    cells.push({
      date: dateText(day),
      sentences: entry?.sentences ?? 0,
      sessions: entry?.sessions ?? 0,
      level: levelOf(entry?.sentences ?? 0, entry?.sessions ?? 0, busiest),
      today: day === todayNumber,
      label: labelOf(day, entry),
    });
  }
  return { cells, streak: streakOf(days, todayNumber) };
}

// The local date of a moment as "YYYY-MM-DD", the form records are kept in.
export function localDateText(moment = new Date()) {
  const pad = (n) => String(n).padStart(2, "0");
  return `${moment.getFullYear()}-${pad(moment.getMonth() + 1)}-${pad(moment.getDate())}`;
}
