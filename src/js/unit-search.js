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

// The units that the search text lets through, in library order. A query of
// digits alone also finds the unit by its shown number, so "7" and "007" both
// find Unit07.
export function visibleUnits(units, filter) {
  const q = filter.trim().toLowerCase();
  if (!q) return units;
  const wanted = DIGITS.test(q) ? Number(q) : null;
  return units.filter((unit) => matches(unit, q, wanted));
}

function matches(unit, q, wanted) {
  if (unit.title.toLowerCase().includes(q)) return true;
  if (unit.id.toLowerCase().includes(q)) return true;
  if (wanted === null) return false;
  const no = unitNo(unit.id);
  return DIGITS.test(no) && Number(no) === wanted;
}
