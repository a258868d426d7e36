// The library's "오늘의 복습" button: how many sentences are due by the end
// of today, redrawn whenever the review log changes; it starts the review.
// With nothing due, a note says so and when the next review falls.

import { $, esc, toast } from './ui.js';
import { on } from './state.js';
import { refreshReviews, todayReview } from './reviews.js';
import { nextDueText } from './review-schedule.js';
import { startTodayReview } from './study.js';

let box = null;
let starting = false;

function render() {
  const count = todayReview.items.length;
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
  const next = todayReview.nextDue === null ? '' : ` · 다음 복습: ${nextDueText(todayReview.nextDue, Date.now())}`;
  box.innerHTML = `<p class="review-note">오늘 복습할 문장이 없습니다${esc(next)}</p>`;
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
  // "Today" moves on at midnight while the window may stay open: the count
  // is read again whenever the library comes back into view.
  on('view', (name) => {
    if (name === 'library') refreshReviews();
  });
  render();
}
