// Matching of the library's search field against units. Pure functions, so
// that the rules (by title, by key, or by the number shown in the list) can be
// checked without a page.

const DIGITS = /^[0-9]+$/;

// The number badge of a unit: the digits at the end of its key (or the whole
// key when it has none), cut to the last three characters so the badge keeps
// its size ("Unit1234" shows "234", "Intro" shows "tro").
export function unitNo(key) {
  const trailing = /[0-9]+$/.exec(key);
  return (trailing ? trailing[0] : key).slice(-3);
}

// What a query is compared with, worked out once per library: each keystroke
// then costs a scan of ready-made lower-case texts.
const searchTexts = new WeakMap();

function textsOf(units) {
  let texts = searchTexts.get(units);
  if (!texts) {
    texts = units.map((unit) => {
      const no = unitNo(unit.id);
      return {
        title: unit.title.toLowerCase(),
        id: unit.id.toLowerCase(),
        number: DIGITS.test(no) ? Number(no) : null,
      };
    });
    searchTexts.set(units, texts);
  }
  return texts;
}

// The last answer, given again while neither the library nor the query
// changed (every arrow key asks for the visible units).
let last = { units: null, q: null, shown: null };

// The units that the search text lets through, in library order. A query of
// digits alone also finds the unit by its shown number, so "7" and "007" both
// find Unit07.
export function visibleUnits(units, filter) {
  const q = filter.trim().toLowerCase();
  if (!q) return units;
  if (last.units === units && last.q === q) return last.shown;
  const wanted = DIGITS.test(q) ? Number(q) : null;
  const texts = textsOf(units);
  const shown = units.filter((_, i) => matches(texts[i], q, wanted));
  last = { units, q, shown };
  return shown;
}

function matches(text, q, wanted) {
  return text.title.includes(q) || text.id.includes(q) || (wanted !== null && text.number === wanted);
}
