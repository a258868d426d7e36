// The learner's own day. A study day runs from the day-start hour (04:00 by
// default, a setting) to the same hour of the next local calendar day, so an
// evening session that runs past midnight is still "today" and the day turns
// while the learner sleeps. Everything that counts days (the scheduler's
// elapsed days, "due today", the button count, "in 3 days") goes through
// here, and all of it is worked out with local calendar fields, so a day that
// gains or loses an hour to daylight saving still ends where it really ends.

export const DAY_MS = 24 * 60 * 60 * 1000;
export const DEFAULT_DAY_START_HOUR = 4;

let dayStartHour = DEFAULT_DAY_START_HOUR;

export function setDayStartHour(hour) {
  dayStartHour = hour;
}

export const currentDayStartHour = () => dayStartHour;

// The learner day holding `ms`, as a whole number: the days from 1970-01-01
// to its calendar date.
export function learnerDay(ms, hour = dayStartHour) {
  const at = new Date(ms);
  const day = Date.UTC(at.getFullYear(), at.getMonth(), at.getDate()) / DAY_MS;
  return at.getHours() < hour ? day - 1 : day;
}

// When learner day `day` starts, in ms: its date at the start hour, local time.
export function dayStartMs(day, hour = dayStartHour) {
  const date = new Date(day * DAY_MS);
  return new Date(date.getUTCFullYear(), date.getUTCMonth(), date.getUTCDate(), hour).getTime();
}

// The last millisecond of the learner day holding `now`: "due today" means due before it.
export const endOfLearnerDay = (now, hour = dayStartHour) => dayStartMs(learnerDay(now, hour) + 1, hour) - 1;

// Whole learner days from `from` to `to`.
export const learnerDaysBetween = (from, to, hour = dayStartHour) => learnerDay(to, hour) - learnerDay(from, hour);

// The scheduler counts elapsed days by UTC calendar date. It is handed times
// on a "learner clock" instead, whose UTC date is the learner day and whose
// time of day is the time since that day started, and its answers are turned
// back into real times. An interval of N days thus lands N learner days on, at
// the same time since the day's start, whatever daylight saving did between.
// The hour a long (25-hour) day has beyond 24 is folded onto its last
// millisecond, so a time never spills into the next learner day.
export function toLearnerClock(ms, hour = dayStartHour) {
  const day = learnerDay(ms, hour);
  return day * DAY_MS + Math.min(ms - dayStartMs(day, hour), DAY_MS - 1);
}

export function fromLearnerClock(clock, hour = dayStartHour) {
  const day = Math.floor(clock / DAY_MS);
  return dayStartMs(day, hour) + (clock - day * DAY_MS);
}
