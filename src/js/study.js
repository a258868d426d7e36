// One study session on the study view: a Korean prompt at a time, three
// tries per sentence with the wrong words marked and a first-letter hint
// after the second miss, the model sentence and its recording after a
// correct answer or the third miss (compared with the last answer), then a
// summary. The same screen runs a unit, today's review across units, a
// drill of chosen sentences and the replay of a run's missed sentences.
// Only a full unit run is saved as a study record; every finished sentence
// of every run goes to the review log with its next review.

import { state, showView, reloadHistory } from './state.js';
import { invoke, fileSrc } from './api.js';
import { $, $$, toast, confirmDialog } from './ui.js';
import { hint } from './logic.js';
import { gradeAnswer } from './grading/grade-answer.js';
import { compileAhead } from './grading/answer-graph.js';
import { loadLexicon } from './grading/lexicon.js';
import { compareAnswer, markTyped } from './answer-diff.js';
import { play, stop } from './audio.js';
import { attemptOf, nextDueText, sentenceKey, upcomingDue } from './review-schedule.js';
import { recordAttempt, recordsSettled, reloadReviews, sentenceMemory, todayReview, todaysReviewItems } from './reviews.js';
import { acceptAnswer, attachLearnerAnswers } from './learner-answers.js';
import { interleave } from './review-order.js';
import { learnerDay } from './learner-day.js';
import {
  MAX_ATTEMPTS,
  frameHtml,
  counterHtml,
  questionHtml,
  feedbackHtml,
  summaryHtml,
  upcomingHtml,
  ringColour,
} from './study-markup.js';

const SOUND_PASS = 'assets/sounds/pass.mp3';
const SOUND_WRONG = 'assets/sounds/wrong.mp3';
const ADVANCE_MS = 400;

// At most one session exists, and only while the study view is shown.
let session = null;
// Set while the quit question is open, so that an automatic advance
// cannot finish (and save) a session the learner is about to leave.
let askingToQuit = false;
let view = null;
// An input-method composition is open in the answer field.
let composing = false;

const field = () => $('.answer', view);
const currentItem = () => session.items[session.index];
const recordingOf = (item) => fileSrc(item?.audio || '');
const keyOf = (item) => sentenceKey(item.unit, item.ko, item.en);

const REVIEW_HEADING = '오늘의 복습';
const REPLAY_TAG = '틀린 문장 복습';

// The cards a run starts from, by sentence: a unit run asks the log for its
// unit, the other runs bring theirs with their items. null means the log
// could not be read; the run then records nothing rather than overwrite
// what the learner built up with a fresh card.
async function unitCards(unit) {
  try {
    const rows = await sentenceMemory(unit.id);
    return new Map(rows.map((row) => [sentenceKey(unit.id, row.ko, row.en), row.card]));
  } catch (err) {
    toast(`복습 기록을 읽지 못해 이번 학습은 복습 기록에 남기지 않습니다: ${err?.message ?? err}`, 'bad');
    return null;
  }
}

const itemCards = (items) => new Map(items.filter((item) => item.card).map((item) => [keyOf(item), item.card]));

// run: kind ("unit", "review" or "drill", as the log names them), heading
// (id and title), items, cards (a promise of the map above), saves (a full
// unit run, kept in the study history) and tag (marks a replay). A run
// waits for the grading's word lists, loaded since start-up.
function begin(run) {
  loadLexicon().then(
    () => beginLoaded(run),
    (err) => toast(`채점에 쓰는 단어 목록을 불러오지 못했습니다: ${err?.message ?? err}`, 'bad'),
  );
}

function beginLoaded(run) {
  stop();
  session = {
    ...run,
    items: run.items.map(attachLearnerAnswers),
    index: 0,
    attempts: 0,
    typed: [],
    wrong: new Set(),
    phase: 'ask',
    started: performance.now(),
    wrongItems: [],
    recordFailed: false,
    // A revealed sentence waiting to be recorded (see recordRevealed).
    revealed: null,
    accepting: false,
  };
  showView('study');
  view.innerHTML = frameHtml(run.heading, run.tag);
  showQuestion();
  compileAhead(run.items);
}

export function startUnitStudy(unit) {
  const items = unit.sentences.map((sentence, i) => ({ ...sentence, unit: unit.id, no: i + 1 }));
  begin({ kind: 'unit', heading: unit, items, cards: unitCards(unit), saves: true, tag: '' });
}

// Today's review is read again first, so that it holds every sentence
// answered until now with the card it was left with; the day's share of it
// is then mixed across units, the same way all day.
export async function startTodayReview() {
  await reloadReviews();
  const items = interleave(todaysReviewItems(), learnerDay(Date.now()));
  if (!items.length) return false;
  const heading = { id: REVIEW_HEADING, title: `${items.length}문장` };
  begin({ kind: 'review', heading, items, cards: Promise.resolve(itemCards(items)), saves: false, tag: '' });
  return true;
}

export function startDrill(title, items) {
  const heading = { id: title, title: `${items.length}문장` };
  begin({ kind: 'drill', heading, items, cards: Promise.resolve(itemCards(items)), saves: false, tag: '' });
}

// What a run was started with, to start it again: "처음부터 다시" repeats
// it (a unit run is saved again), and the replay of the missed sentences is
// a drill of them. Both go on from the cards this run left.
const runOf = ({ kind, heading, items, cards, saves, tag }) => ({ kind, heading, items, cards, saves, tag });

const restart = (current) => begin(runOf(current));

function replayMissed(current) {
  begin({ ...runOf(current), kind: 'drill', items: current.wrongItems, saves: false, tag: REPLAY_TAG });
}

function recordFailed(current, err) {
  if (current.recordFailed) return;
  current.recordFailed = true;
  toast(`복습 기록을 저장하지 못했습니다: ${err?.message ?? err}`, 'bad');
}

// One finished sentence into the review log. The card it leaves replaces
// the run's, so a sentence met again in this run (or its replay) goes on
// from it. A failure is told once per run and never stops the study.
function recordFinished(current, item, outcome) {
  const now = Date.now();
  current.cards = current.cards.then((cards) => {
    // The log could not be read at the start (already told): nothing is kept.
    if (!cards) {
      current.recordFailed = true;
      return cards;
    }
    try {
      const { attempt, card } = attemptOf(item, outcome, cards.get(keyOf(item)) ?? null, now);
      cards.set(keyOf(item), card);
      recordAttempt(current.kind, attempt).catch((err) => recordFailed(current, err));
    } catch (err) {
      // A card the scheduler cannot read.
      recordFailed(current, err);
    }
    return cards;
  });
}

// A revealed sentence is recorded only when the learner leaves it: "내 답도
// 맞아요" on the reveal then replaces its result instead of adding a second.
function recordRevealed(current) {
  if (!current.revealed) return;
  recordFinished(current, current.revealed.item, current.revealed.outcome);
  current.revealed = null;
}

function updateProgress() {
  const total = session.items.length;
  $('.study-count', view).innerHTML = session.phase === 'done' ? '' : counterHtml(session.index, total);
  const done = Math.min(session.index, total) / total;
  $('.study-progress-fill', view).style.width = `${done * 100}%`;
}

function showQuestion() {
  composing = false;
  session.shownAt = performance.now();
  updateProgress();
  $('.study-stage', view).innerHTML = questionHtml(currentItem());
  field().focus();
}

function showFeedback(kind, title, extra) {
  $('.feedback', view).innerHTML = feedbackHtml(kind, title, extra);
}

// Restarting the animation needs a reflow between taking the class away
// and putting it back.
function shake(input) {
  input.classList.remove('shake');
  void input.offsetWidth;
  input.classList.add('shake');
}

function lockAnswer(input) {
  input.readOnly = true;
  $('[data-act="submit"]', view).textContent = '다음 →';
}

function submit() {
  if (!session) return;
  if (session.phase === 'correct' || session.phase === 'reveal') {
    nextQuestion();
    return;
  }
  if (session.phase !== 'ask' || session.accepting) return;
  const input = field();
  if (input.value.trim() === '') {
    shake(input);
    return;
  }
  session.typed.push(input.value);
  const graded = gradeAnswer(currentItem(), input.value);
  if (graded.correct) answeredRight(input, { typos: graded.typos });
  else answeredWrong(input);
}

// `tries` is the try whose answer was right; the learner may count an
// earlier one as right after the miss (see acceptMine). A right answer
// with forgiven typos is recorded as such (`typo`), and the feedback
// names each slip.
function answeredRight(input, { tries = session.attempts + 1, typos = [], title = '정답입니다!' } = {}) {
  const item = currentItem();
  const typo = typos.length > 0;
  const answerMs = performance.now() - session.shownAt;
  recordFinished(session, item, { tries, hint: tries > 2, revealed: false, typed: session.typed, typo, answerMs });
  session.phase = 'correct';
  lockAnswer(input);
  input.classList.remove('wrong');
  input.classList.add('correct');
  showFeedback('ok', title, { answer: item.en, canListen: Boolean(item.audio), typos });
  const current = session;
  const index = session.index;
  play(SOUND_PASS, recordingOf(item)).then((finished) => {
    if (finished) setTimeout(() => advanceIfStill(current, index), ADVANCE_MS);
  });
}

// The learner may have moved on, replayed or quit while the sounds played.
function advanceIfStill(current, index) {
  if (session !== current || askingToQuit) return;
  if (session.phase === 'correct' && session.index === index) nextQuestion();
}

function answeredWrong(input) {
  const item = currentItem();
  session.wrong.add(session.index);
  session.attempts += 1;
  $$('.attempts .dot', view).forEach((dot, i) => dot.classList.toggle('used', i < session.attempts));
  input.classList.add('wrong');
  if (session.attempts >= MAX_ATTEMPTS) {
    session.revealed = { item, outcome: { tries: MAX_ATTEMPTS, hint: true, revealed: true, typed: session.typed } };
    session.phase = 'reveal';
    lockAnswer(input);
    showFeedback('reveal', '정답을 확인하고 따라 읽어 보세요', {
      answer: item.en,
      canListen: Boolean(item.audio),
      compared: { pieces: compareAnswer(input.value, item.en), missing: false },
      canAccept: true,
    });
    play(SOUND_WRONG, recordingOf(item));
    return;
  }
  shake(input);
  input.select();
  const hintText = session.attempts === 2 ? hint(item.en) : undefined;
  showFeedback('bad', `틀렸어요. 다시 입력해 보세요 (${session.attempts}/${MAX_ATTEMPTS})`, {
    hintText,
    compared: markTyped(input.value, item),
    canAccept: true,
  });
  play(SOUND_WRONG);
}

// After a miss, or on the reveal, the learner's last answer can be counted as
// right ("내 답도 맞아요"): kept for the sentence from now on, and this try
// graded as if it had been right. The learner stays where they are when the
// host cannot keep it.
const canAcceptMine = (s) => !s.accepting && s.attempts > 0 && (s.phase === 'ask' || s.phase === 'reveal');

async function acceptMine() {
  if (!session || !canAcceptMine(session)) return;
  const current = session;
  const item = currentItem();
  const answer = current.typed.at(-1);
  const tries = current.attempts;
  current.accepting = true;
  const button = $('[data-act="accept-mine"]', view);
  if (button) button.disabled = true;
  try {
    await acceptAnswer(item, answer);
  } catch (err) {
    if (button) button.disabled = false;
    toast(`내 답을 정답으로 남기지 못했습니다: ${err?.message ?? err}`, 'bad');
    return;
  } finally {
    current.accepting = false;
  }
  for (const each of current.items) Object.assign(each, attachLearnerAnswers(each));
  // The learner may have moved on or left while the host answered.
  if (session !== current || currentItem() !== item) return;
  countAsRight(answer, tries);
}

function countAsRight(answer, tries) {
  session.revealed = null;
  // A sentence right at the first try is no miss of the run.
  if (tries === 1) session.wrong.delete(session.index);
  const input = field();
  input.value = answer;
  answeredRight(input, { tries, title: '내 답을 정답으로 인정했어요' });
  input.focus();
}

function nextQuestion() {
  stop();
  recordRevealed(session);
  session.index += 1;
  session.attempts = 0;
  session.typed = [];
  session.phase = 'ask';
  if (session.index >= session.items.length) finish();
  else showQuestion();
}

async function saveRun(current, total, wrong, seconds) {
  try {
    await invoke('save_result', { result: { unit: current.heading.id, total, wrong, durationSecs: seconds } });
    reloadHistory().catch((err) => toast(`학습 기록을 불러오지 못했습니다: ${err?.message ?? err}`, 'bad'));
    return true;
  } catch (err) {
    toast(`학습 결과를 저장하지 못했습니다: ${err?.message ?? err}`, 'bad');
    return false;
  }
}

async function finish() {
  const current = session;
  current.phase = 'done';
  updateProgress();
  const total = current.items.length;
  const wrong = current.wrong.size;
  // Multiplying first keeps whole percentages exact (9 of 10 is 90, not
  // 89.99…), which matters at the colour thresholds.
  const accuracy = ((total - wrong) * 100) / total;
  const seconds = (performance.now() - current.started) / 1000;
  const saved = current.saves ? await saveRun(current, total, wrong, seconds) : false;
  if (session !== current) return;
  current.wrongItems = current.items.filter((_, i) => current.wrong.has(i));
  showSummary({
    ...current,
    unit: current.heading,
    review: !current.saves,
    total,
    wrong,
    accuracy,
    seconds,
    saved,
    missed: current.wrongItems,
  });
  const upcoming = await upcomingReview(current);
  if (session === current) $('.summary-figures', view)?.insertAdjacentHTML('afterend', upcomingHtml(upcoming));
}

// When the next review falls, read once every answer of this run is stored
// (a slow log never holds the summary back).
async function upcomingReview(current) {
  const cards = await current.cards;
  await recordsSettled();
  if (!cards || current.recordFailed) return { failed: true };
  try {
    await reloadReviews();
  } catch {
    return { failed: true };
  }
  const due = upcomingDue(todayReview.items, todayReview.nextDue);
  return { reviewed: current.kind === 'review' ? current.items.length : 0, dueText: nextDueText(due, Date.now()) };
}

function showSummary(figures) {
  const stage = $('.study-stage', view);
  stage.innerHTML = summaryHtml(figures);
  const ring = $('.ring', stage);
  ring.style.setProperty('--p', figures.accuracy.toFixed(1));
  ring.style.setProperty('--ring-color', ringColour(figures.accuracy));
  // The summary opens at its top (the ring), not scrolled to the button.
  ($('[data-act="review"]', stage) ?? $('[data-act="library"]', stage)).focus({ preventScroll: true });
  stage.scrollTop = 0;
}

const inProgress = (s) => s.phase !== 'done' && (s.index > 0 || s.attempts > 0);

// What leaving keeps and what it does not, as it is: every finished sentence
// is already in the review log (unless storing it failed), the sentence on
// show is not, and an unfinished unit run leaves no study record.
function quitText(current) {
  const finished = current.index + (current.phase === 'ask' ? 0 : 1);
  const kept = current.recordFailed
    ? '복습 기록을 저장하지 못해 이번에 푼 문장은 남지 않습니다.'
    : `지금까지 끝낸 ${finished}문장은 복습 기록에 저장되어 다음 복습 일정에 반영됩니다.`;
  const unfinished = current.phase === 'ask' ? ' 지금 풀던 문장은 저장되지 않습니다.' : '';
  const record = current.saves ? ' 유닛을 끝까지 마치지 않았으므로 학습 기록(정답률·학습 시간)에는 남지 않습니다.' : '';
  return finished > 0 || current.recordFailed ? kept + unfinished + record : `아직 끝낸 문장이 없어 저장되는 것이 없습니다.${record}`;
}

async function quit() {
  if (session && inProgress(session)) {
    askingToQuit = true;
    const leave = await confirmDialog('학습을 그만둘까요?', quitText(session), '그만하기');
    askingToQuit = false;
    if (!leave) {
      field()?.focus();
      return;
    }
  }
  stop();
  if (session) recordRevealed(session);
  session = null;
  showView('library');
}

function listen(button) {
  if (button.dataset.act === 'listen') play(recordingOf(currentItem()));
  else play(recordingOf(session.wrongItems[Number(button.dataset.i)]));
}

const ACTIONS = {
  quit,
  library: quit,
  submit,
  listen,
  'play-wrong': listen,
  'accept-mine': acceptMine,
  again: () => restart(session),
  review: () => replayMissed(session),
};

function onClick(e) {
  const target = e.target.closest('[data-act]');
  if (!target || !session || target.disabled) return;
  ACTIONS[target.dataset.act]?.(target);
}

// Korean input converts the composed syllable on Enter; that Enter must not
// also submit. WebKit reports such a key as keyCode 229, sometimes after
// compositionend, so all three signs are checked.
function onFieldKey(e) {
  if (e.key !== 'Enter' || e.ctrlKey || !e.target.classList.contains('answer')) return;
  if (composing || e.isComposing || e.keyCode === 229) return;
  e.preventDefault();
  submit();
}

function onFieldInput(e) {
  if (session?.phase === 'ask' && e.target.classList.contains('answer')) e.target.classList.remove('wrong');
}

function onDocumentKey(e) {
  if (state.view !== 'study' || !session || document.querySelector('dialog[open]')) return;
  if (e.key === 'Escape') {
    e.preventDefault();
    quit();
  } else if (e.key === 'Enter' && e.ctrlKey) {
    if (composing || e.isComposing || e.keyCode === 229) return;
    e.preventDefault();
    acceptMine();
  } else if (e.key === 'Enter' && !e.target.classList?.contains('answer')) {
    if (session.phase !== 'correct' && session.phase !== 'reveal') return;
    e.preventDefault();
    nextQuestion();
  }
}

export function initStudy() {
  view = $('#view-study');
  view.addEventListener('click', onClick);
  view.addEventListener('keydown', onFieldKey);
  view.addEventListener('input', onFieldInput);
  view.addEventListener('compositionstart', () => (composing = true));
  view.addEventListener('compositionend', () => (composing = false));
  document.addEventListener('keydown', onDocumentKey);
}
