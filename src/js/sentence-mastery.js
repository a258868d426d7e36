// How well each sentence of the unit on show is known, written into the
// sentence rows of the library's detail pane: new, learning, due or known,
// with the number of misses, in words (the colour only repeats them).

import { $, $$ } from './ui.js';
import { sentenceMemory } from './reviews.js';
import { masteryOf, sentenceKey } from './review-schedule.js';
import { endOfLearnerDay } from './learner-day.js';

// The last answer read, kept until the review log changes, so that
// switching tabs or coming back from a study draws at once.
let memory = { unitId: null, rows: null, fresh: false };
let latestRead = 0;

export function forgetMastery() {
  memory.fresh = false;
}

function fill(pane, unit, rows) {
  // The pane may show another unit by the time an answer arrives.
  const list = $('.sentences', pane);
  if (!list || list.dataset.unit !== unit.id) return;
  const endOfToday = endOfLearnerDay(Date.now());
  for (const row of $$('.sentence', list)) {
    const sentence = unit.sentences[Number(row.dataset.index)];
    const slot = $('.mastery', row);
    if (!sentence || !slot) continue;
    const mastery = masteryOf(rows.get(sentenceKey(unit.id, sentence.ko, sentence.en)), endOfToday);
    slot.className = `mastery ${mastery.level}`;
    slot.textContent = mastery.text;
  }
}

export async function showMastery(pane, unit) {
  const known = memory.unitId === unit.id && memory.rows;
  if (known) fill(pane, unit, memory.rows);
  if (known && memory.fresh) return;
  const read = ++latestRead;
  let answer;
  try {
    answer = await sentenceMemory(unit.id);
  } catch (err) {
    // The rows then say nothing rather than something wrong.
    console.error(err);
    return;
  }
  if (read !== latestRead) return;
  const rows = new Map(answer.map((row) => [sentenceKey(unit.id, row.ko, row.en), row]));
  memory = { unitId: unit.id, rows, fresh: true };
  fill(pane, unit, rows);
}
