// The statistics view's list of the sentences missed most, across units,
// with a button that drills them. Drawn into its own part of the view when
// the view is shown, and again after every change of the review log.

import { $, esc, toast } from './ui.js';
import { state, on } from './state.js';
import { MISSED_SHOWN, missedSentences } from './reviews.js';
import { startDrill } from './study.js';

const VIEW = 'stats';
const TITLE = '자주 틀리는 문장';

let box = null;
// The list on show is stale once the log or the library changed.
let stale = true;
let latestRead = 0;

function rowHtml(item) {
  return `<li class="missed-row hard-row">
      <span class="hard-place"><b>${esc(item.unit)}</b> ${esc(item.no)}번</span>
      <span class="hard-ko">${esc(item.ko)}</span>
      <span class="hard-en en" lang="en">${esc(item.en)}</span>
      <span class="hard-misses">틀림 <b>${esc(item.misses)}</b>회</span>
    </li>`;
}

function listHtml(items) {
  if (!items.length) return '<p class="note">아직 틀린 문장이 없습니다. 복습 기록이 쌓이면 여기에 모입니다.</p>';
  return `<div class="hard-head"><button type="button" class="btn primary sm" id="btn-drill-missed">`
    + `${items.length}문장 다시 풀기</button></div>`
    + `<ol class="hard-list">${items.map(rowHtml).join('')}</ol>`;
}

async function render() {
  stale = false;
  const read = ++latestRead;
  let items;
  try {
    items = await missedSentences();
  } catch (err) {
    if (read === latestRead) box.innerHTML = sectionHtml(`<p class="note">복습 기록을 읽지 못했습니다: ${esc(err?.message ?? err)}</p>`);
    return;
  }
  if (read !== latestRead) return;
  box.innerHTML = sectionHtml(listHtml(items));
}

const sectionHtml = (body) => `
  <section class="card hard-card" aria-labelledby="hard-title">
    <h3 id="hard-title">${TITLE} <span>· 최근에 많이 틀린 순서로 최대 ${MISSED_SHOWN}문장</span></h3>
    ${body}
  </section>`;

function renderOrMark() {
  if (state.view === VIEW) render();
  else stale = true;
}

async function drill(button) {
  button.disabled = true;
  try {
    const items = await missedSentences();
    if (items.length) startDrill(TITLE, items);
    else render();
  } catch (err) {
    toast(`틀린 문장을 불러오지 못했습니다: ${err?.message ?? err}`, 'bad');
  } finally {
    button.disabled = false;
  }
}

export function initMissedSentences() {
  box = $('#missed-sentences');
  box.addEventListener('click', (e) => {
    const button = e.target.closest('#btn-drill-missed');
    if (button && !button.disabled) drill(button);
  });
  on('view', (name) => {
    if (name === VIEW && stale) render();
  });
  on('reviews', renderOrMark);
  on('library', renderOrMark);
}
