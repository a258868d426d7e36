// The library's "오늘의 복습" button: how many sentences are due by the end
// of the learner's day (within the daily limit), redrawn whenever the review
// log changes; it starts the review. With nothing due, a note says so and
// when the next review falls.

import { $, esc, toast } from './ui.js';
import { on } from './state.js';
import { refreshReviews, todayReview, todaysReviewItems } from './reviews.js';
import { nextDueText } from './review-schedule.js';
import { endOfLearnerDay } from './learner-day.js';
import { startTodayReview } from './study.js';

let box = null;
let starting = false;
let dayTurn = null;

// The window may stay open across the turn of the day: the count is read
// again the moment the learner's day turns, whatever view is shown.
function armDayTurn() {
  clearTimeout(dayTurn);
  const now = Date.now();
  dayTurn = setTimeout(refreshReviews, endOfLearnerDay(now) + 1 - now);
}

function emptyNote() {
  if (todayReview.items.length > 0) return '오늘의 복습 한도를 채웠습니다. 남은 문장은 내일 이어서 복습합니다';
  const next = todayReview.nextDue === null ? '' : ` · 다음 복습: ${nextDueText(todayReview.nextDue, Date.now())}`;
  return `오늘 복습할 문장이 없습니다${next}`;
}

function render() {
  armDayTurn();
  const count = todaysReviewItems().length;
  const button = $('#btn-today-review', box);
  if (count > 0 && button) {
    // Updated in place, so a focused button keeps the focus.
    $('b', button).textContent = String(count);
    return;
  }
  if (count > 0) {
    box.innerHTML = `<button type="button" id="btn-today-review" class="btn review-btn">오늘의 복습 <b>${count}</b>문장</button>`;
    return;
  }
  box.innerHTML = `<p class="review-note">${esc(emptyNote())}</p>`;
}

async function start() {
  if (starting) return;
  starting = true;
  try {
    if (!(await startTodayReview())) toast('오늘 복습할 문장이 없습니다.', 'ok');
  } catch (err) {
    toast(`오늘의 복습을 불러오지 못했습니다: ${err?.message ?? err}`, 'bad');
  } finally {
    starting = false;
  }
}

export function initTodayReview() {
  box = $('#today-review');
  box.addEventListener('click', (e) => {
    if (e.target.closest('#btn-today-review')) start();
  });
  on('reviews', render);
  // The queue is read whole when the library comes into view (and not per
  // answer while a study runs).
  on('view', (name) => {
    if (name === 'library') refreshReviews();
  });
  render();
}
