// The order of today's review. The host answers in due order, which is
// mostly unit order; met that way, a sentence cues the next one of its unit
// and the review measures the unit's flow rather than the sentence. The day's
// review is limited (the most overdue first, the rest carried to tomorrow),
// then mixed: shuffled with the learner day as the seed, so the same day
// always gives the same order, and arranged so that no two neighbours are
// consecutive sentences of one unit wherever the items allow it.

// A small, well-mixed 32-bit generator (mulberry32): enough for a shuffle and
// reproducible from one number.
function seeded(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function shuffled(items, seed) {
  const random = seeded(seed);
  const out = [...items];
  for (let i = out.length - 1; i > 0; i -= 1) {
    const j = Math.floor(random() * (i + 1));
    [out[i], out[j]] = [out[j], out[i]];
  }
  return out;
}

// Two sentences next to each other in one unit cue each other.
export const cueEachOther = (a, b) => Boolean(a && b) && a.unit === b.unit && Math.abs(a.no - b.no) === 1;

const fitsBetween = (item, before, after) => !cueEachOther(before, item) && !cueEachOther(item, after);

// Places `item` at the first gap of `out` where it cues neither neighbour;
// at the end when there is none (only then do two neighbours cue each other).
function placeAnywhere(out, item) {
  for (let i = 0; i <= out.length; i += 1) {
    if (fitsBetween(item, out[i - 1], out[i])) {
      out.splice(i, 0, item);
      return;
    }
  }
  out.push(item);
}

// Greedy: each next item is the first of the shuffled rest that does not cue
// the last one placed. The rare item left with no such partner (the tail of
// a one-unit review) goes into an earlier gap where it fits.
export function interleave(items, day) {
  const rest = shuffled(items, day);
  const out = [];
  while (rest.length) {
    const index = rest.findIndex((item) => !cueEachOther(out.at(-1), item));
    if (index >= 0) out.push(rest.splice(index, 1)[0]);
    else placeAnywhere(out, rest.shift());
  }
  return out;
}

// Today's share of the due items (earliest due, i.e. most overdue, first):
// what the daily limit leaves after the reviews already done today.
// `limit` 0 means no limit.
export function todaysShare(items, limit, reviewedToday) {
  if (!limit) return items;
  const left = Math.max(0, limit - reviewedToday);
  return [...items].sort((a, b) => a.due - b.due).slice(0, left);
}
