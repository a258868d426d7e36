// The answers the learner counted as right ("내 답도 맞아요"). The host keeps
// them beside the review log, by sentence (unit, Korean and English); the page
// reads them once at start and after every change, and every study item
// carries its sentence's answers as `learnerAnswers`, which the grading takes
// as right answers. Every change ends in a "learner-answers" event.

import { invoke } from './api.js';
import { emit } from './state.js';
import { sentenceKey } from './review-schedule.js';

// The host's entries ({unit, korean, english, answer, addedAt}), oldest first.
let entries = [];
let bySentence = new Map();

// Sentence key → the answers kept for it, in the order they were kept.
export function answersBySentence(list) {
  const index = new Map();
  for (const entry of list) {
    const key = sentenceKey(entry.unit, entry.korean, entry.english);
    if (!index.has(key)) index.set(key, []);
    index.get(key).push(entry.answer);
  }
  return index;
}

// The item with its sentence's kept answers (a fresh array, never shared).
export const withLearnerAnswers = (item, index) => ({
  ...item,
  learnerAnswers: [...(index.get(sentenceKey(item.unit, item.ko, item.en)) ?? [])],
});

// Where an entry's sentence stands in the library now: its unit and number,
// or null when the sentence was edited or removed since.
export function placeOf(entry, units) {
  const unit = units.find((candidate) => candidate.id === entry.unit);
  const index = unit?.sentences.findIndex((s) => s.ko === entry.korean && s.en === entry.english) ?? -1;
  return index < 0 ? null : { unit: entry.unit, no: index + 1 };
}

export const learnerAnswerEntries = () => entries;

export const attachLearnerAnswers = (item) => withLearnerAnswers(item, bySentence);

function keep(list) {
  entries = list;
  bySentence = answersBySentence(list);
  emit('learner-answers');
}

export async function reloadLearnerAnswers() {
  keep(await invoke('get_learner_answers'));
}

const sentenceArgs = (item, answer) => ({ unit: item.unit, korean: item.ko, english: item.en, answer });

const sameEntry = (a, b) =>
  a.unit === b.unit && a.korean === b.korean && a.english === b.english && a.answer === b.answer;

// Keeps `answer` as right for the item's sentence; resolves with the host's entry.
export async function acceptAnswer(item, answer) {
  const entry = await invoke('accept_answer', sentenceArgs(item, answer));
  if (!entries.some((e) => sameEntry(e, entry))) keep([...entries, entry]);
  return entry;
}

// Forgets one of the host's entries; the answer is graded as before again.
export async function removeLearnerAnswer(entry) {
  const { unit, korean, english, answer } = entry;
  await invoke('remove_learner_answer', { unit, korean, english, answer });
  keep(entries.filter((e) => !sameEntry(e, entry)));
}
