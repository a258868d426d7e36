// The library view: the searchable table of contents on the left, the selected
// unit's details (overview picture, sentences with recordings, lecture link,
// start button) on the right. Everything it draws is rebuilt from the page
// state; the only thing it keeps of its own is the small view state below.

import { state, on, unitById, showView } from './state.js';
import { fileSrc, openUrl } from './api.js';
import { esc, $, $$, toast, ICON_PLAY, ICON_STOP } from './ui.js';
import { scoreClass } from './logic.js';
import { play, stop } from './audio.js';
import { startUnitStudy } from './study.js';
import { forgetMastery, showMastery } from './sentence-mastery.js';
import { unitNo, visibleUnits } from './unit-search.js';
import { WindowedRows } from './windowed-rows.js';

const PAGE_STEP = 8;
// Home and End are moves far enough to be clamped to the first and last unit.
const FAR_STEP = 1_000_000;

const view = {
  filter: '',
  tab: 'overview',
  hideEn: false,
  playingIndex: -1,
};

let els = null;
// Only the rows on screen are in the list; a library of a thousand units
// then filters and scrolls as quickly as one of twelve.
let rowWindow = null;
// The height of one row before it can be measured (badge, two lines, padding).
const ROW_HEIGHT_GUESS = 56;

export function initLibrary() {
  els = {
    section: $('#view-library'),
    count: $('#unit-count'),
    search: $('#unit-search'),
    list: $('#unit-list'),
    detail: $('#detail'),
  };
  rowWindow = listWindow(els.list);
  listenToInput();
  on('library', onLibraryLoaded);
  on('history', onHistoryLoaded);
  on('view', onViewShown);
  on('reviews', onReviewsChanged);
  renderList();
  renderDetail();
}

export function selectUnit(key, { scroll = true } = {}) {
  if (!unitById(key)) return;
  state.selectedId = key;
  for (const row of rows()) row.classList.toggle('selected', row.dataset.id === key);
  if (scroll) rowWindow.reveal(shownUnits().findIndex((unit) => unit.id === key));
  renderDetail();
}

export function goToUnit(key) {
  showView('library');
  view.filter = '';
  els.search.value = '';
  renderList();
  selectUnit(key);
  els.list.focus({ preventScroll: true });
}

// ---- list ----

function rows() {
  return $$('.unit-row', els.list);
}

function summaryOf(id) {
  return state.summary.byUnit.get(id);
}

function shownUnits() {
  return visibleUnits(state.library.units, view.filter);
}

function listWindow(list) {
  const spacer = () => {
    const li = document.createElement('li');
    li.className = 'spacer';
    li.setAttribute('aria-hidden', 'true');
    return li;
  };
  const lead = spacer();
  const tail = spacer();
  return new WindowedRows({
    scroller: list,
    lead,
    tail,
    rowHeight: ROW_HEIGHT_GUESS,
    fill(html) {
      while (lead.nextSibling && lead.nextSibling !== tail) lead.nextSibling.remove();
      lead.insertAdjacentHTML('afterend', html);
    },
    firstRow: () => (lead.nextElementSibling === tail ? null : lead.nextElementSibling),
    rowHtml: rowMarkup,
  });
}

function renderList() {
  const units = state.library.units;
  els.count.textContent = units.length ? String(units.length) : '';
  const shown = shownUnits();
  const note = emptyNote(units, shown);
  if (note) {
    els.list.innerHTML = note;
    rowWindow.setItems([]);
    return;
  }
  if (!rowWindow.lead.isConnected) els.list.replaceChildren(rowWindow.lead, rowWindow.tail);
  rowWindow.setItems(shown);
}

function emptyNote(units, shown) {
  if (!units.length) {
    return '<li class="empty"><p>학습 데이터가 없습니다.</p>'
      + '<p>데이터 관리에서 학습 데이터를 추가해 주세요.</p></li>';
  }
  if (!shown.length) return `<li class="empty"><p>'${esc(view.filter)}' 검색 결과가 없습니다.</p></li>`;
  return '';
}

function rowMarkup(unit, index) {
  const entry = summaryOf(unit.id);
  const selected = unit.id === state.selectedId ? ' selected' : '';
  const studied = entry ? ` · ${entry.count}회 학습` : '';
  const badge = entry
    ? `<span class="score ${scoreClass(entry.best)}" title="최고 정답률">${percent(entry.best)}</span>`
    : '';
  // Screen readers learn the row's place in the whole list, not in the window.
  const place = `aria-setsize="${shownUnits().length}" aria-posinset="${index + 1}"`;
  return `<li ${place}><button type="button" class="unit-row${selected}" data-id="${esc(unit.id)}" tabindex="-1">`
    + `<span class="unit-no">${esc(unitNo(unit.id))}</span>`
    + '<span class="unit-text">'
    + `<strong class="unit-title">${esc(unit.title || unit.id)}</strong>`
    + `<small class="unit-sub">${esc(unit.id)} · ${unit.sentences.length}문장${studied}</small>`
    + `</span>${badge}</button></li>`;
}

function percent(value) {
  // Math.round rounds halves up, which is the rounding the badges promise.
  return `${Math.round(value)}%`;
}

// ---- detail pane ----

function selectedUnit() {
  return state.selectedId === null ? undefined : unitById(state.selectedId);
}

function renderDetail() {
  detailStale = false;
  stop();
  view.playingIndex = -1;
  const unit = selectedUnit();
  els.detail.innerHTML = unit
    ? headMarkup(unit) + toolbarMarkup() + bodyMarkup(unit)
    : '<div class="empty">왼쪽 목록에서 유닛을 선택하세요.</div>';
  showUnitMastery();
}

function showUnitMastery() {
  const unit = selectedUnit();
  if (unit && view.tab === 'sentences') showMastery(els.detail, unit);
}

function headMarkup(unit) {
  const noVideo = unit.video ? '' : ' disabled';
  const noSentences = unit.sentences.length ? '' : ' disabled';
  return '<header class="detail-head"><div class="detail-title">'
    + `<div class="eyebrow">${esc(unit.id)}</div>`
    + `<h2>${esc(unit.title || unit.id)}</h2>`
    + `<div class="meta">${metaMarkup(unit)}</div></div>`
    + '<div class="actions">'
    + `<button type="button" id="btn-video" class="btn" title="강의 영상을 브라우저로 엽니다"${noVideo}>`
    + '<span class="ico ico-lecture" aria-hidden="true"></span>강의 영상</button>'
    + `<button type="button" id="btn-start" class="btn primary" title="Enter"${noSentences}>학습 시작</button>`
    + '</div></header>';
}

function metaMarkup(unit) {
  const parts = [`문장 <b>${unit.sentences.length}</b>개`];
  const entry = summaryOf(unit.id);
  if (entry) {
    parts.push(
      `학습 <b>${entry.count}</b>회`,
      `최고 정답률 <b>${percent(entry.best)}</b>`,
      `마지막 학습 <b>${esc(String(entry.last).slice(0, 10))}</b>`,
    );
  } else {
    parts.push('아직 학습하지 않았습니다');
  }
  return parts.map((part) => `<span>${part}</span>`).join('');
}

function toolbarMarkup() {
  const tab = (name, label) => {
    const active = view.tab === name;
    return `<button type="button" class="tab${active ? ' active' : ''}" role="tab" `
      + `aria-selected="${active}" data-tab="${name}">${label}</button>`;
  };
  const toolsHidden = view.tab === 'sentences' ? '' : ' hidden';
  return '<div class="toolbar">'
    + `<div class="tabs" role="tablist">${tab('overview', '학습개요')}${tab('sentences', '문장보기')}</div>`
    + `<div class="tool-group${toolsHidden}">`
    + `<label class="toggle"><input type="checkbox" id="hide-en"${view.hideEn ? ' checked' : ''}>`
    + '<span>영어 가리기</span></label>'
    + `<button type="button" id="btn-play-all" class="btn sm">${ICON_PLAY}<span>전체 듣기</span></button>`
    + '</div></div>';
}

function bodyMarkup(unit) {
  const content = view.tab === 'sentences' ? sentencesMarkup(unit) : overviewMarkup(unit);
  return `<div class="detail-body${view.hideEn ? ' hide-en' : ''}">${content}</div>`;
}

const NO_PICTURE = '이 유닛의 학습개요 이미지가 아직 없습니다.';

function overviewMarkup(unit) {
  if (!unit.image) return `<div class="sheet missing">${NO_PICTURE}</div>`;
  return `<div class="sheet"><img src="${esc(fileSrc(unit.image))}" `
    + `alt="${esc(unit.id)} 학습개요" draggable="false"></div>`;
}

function sentencesMarkup(unit) {
  if (!unit.sentences.length) return '<div class="sheet missing">이 유닛에는 문장 데이터가 없습니다.</div>';
  return `<ol class="sentences" data-unit="${esc(unit.id)}">${unit.sentences.map(sentenceMarkup).join('')}</ol>`;
}

function sentenceMarkup(sentence, i) {
  const button = sentence.audio
    ? `<button type="button" class="icon-btn" data-play="${i}" title="듣기" aria-label="듣기">${ICON_PLAY}</button>`
    : `<button type="button" class="icon-btn" data-play="${i}" title="음성 파일 없음" aria-label="음성 파일 없음" disabled>${ICON_PLAY}</button>`;
  return `<li class="sentence" data-index="${i}">`
    + `<span class="num">${i + 1}</span>`
    + `<span class="ko">${esc(sentence.ko)}</span>`
    + `<span class="en" lang="en">${esc(sentence.en)}</span>`
    + '<span class="mastery"></span>'
    + `${button}</li>`;
}

// ---- sentence playback ----

function sentenceItems() {
  return $$('.sentence', els.detail);
}

function markPlaying(index) {
  view.playingIndex = index;
  for (const item of sentenceItems()) {
    const playing = Number(item.dataset.index) === index;
    item.classList.toggle('playing', playing);
    const button = $('.icon-btn', item);
    if (button) button.innerHTML = playing ? ICON_STOP : ICON_PLAY;
  }
}

function stopPlayback() {
  stop();
  markPlaying(-1);
}

// A learner who turned animations off gets the row in view at once instead of a glide.
const scrollBehavior = () => (matchMedia('(prefers-reduced-motion: reduce)').matches ? 'auto' : 'smooth');

async function playSentences(unit, indexes) {
  for (const i of indexes) {
    markPlaying(i);
    sentenceItems()[i]?.scrollIntoView({ block: 'nearest', behavior: scrollBehavior() });
    // A false answer means someone else stopped or replaced this playback;
    // the marks are then theirs to set.
    if (!(await play(fileSrc(unit.sentences[i].audio)))) return;
  }
  markPlaying(-1);
}

function playAll(unit) {
  if (view.playingIndex >= 0) {
    stopPlayback();
    return;
  }
  const withAudio = unit.sentences.flatMap((sentence, i) => (sentence.audio ? [i] : []));
  playSentences(unit, withAudio);
}

function toggleSentence(unit, index) {
  if (!unit.sentences[index]?.audio) return;
  if (view.playingIndex === index) stopPlayback();
  else playSentences(unit, [index]);
}

// ---- actions ----

function moveSelection(step) {
  const units = shownUnits();
  if (!units.length) return;
  const i = units.findIndex((unit) => unit.id === state.selectedId);
  const target = i < 0 ? 0 : Math.min(Math.max(i + step, 0), units.length - 1);
  selectUnit(units[target].id);
}

function start() {
  const unit = selectedUnit();
  if (unit?.sentences.length) startUnitStudy(unit);
}

function applyFilter(text) {
  view.filter = text;
  renderList();
  const units = shownUnits();
  if (units.length && !units.some((unit) => unit.id === state.selectedId)) selectUnit(units[0].id);
}

async function openVideo(unit) {
  try {
    await openUrl(unit.video);
  } catch {
    toast('강의 영상을 열지 못했습니다.', 'bad');
  }
}

// ---- input ----

const LIST_MOVES = {
  ArrowDown: 1,
  ArrowUp: -1,
  PageDown: PAGE_STEP,
  PageUp: -PAGE_STEP,
  End: FAR_STEP,
  Home: -FAR_STEP,
};

function listenToInput() {
  els.search.addEventListener('input', () => applyFilter(els.search.value));
  els.search.addEventListener('keydown', onSearchKey);
  els.list.addEventListener('click', onListClick);
  els.list.addEventListener('dblclick', onListDoubleClick);
  els.list.addEventListener('keydown', onListKey);
  els.detail.addEventListener('click', onDetailClick);
  els.detail.addEventListener('dblclick', onDetailDoubleClick);
  els.detail.addEventListener('change', onDetailChange);
  // Load errors do not bubble, so the pane listens in the capture phase.
  els.detail.addEventListener('error', onPictureError, true);
  document.addEventListener('keydown', onPageKey);
}

function onSearchKey(event) {
  // Korean is typed through an input method that commits on Enter: keys that
  // belong to a composition are not ours.
  if (event.isComposing) return;
  if (event.key === 'ArrowDown') {
    event.preventDefault();
    els.list.focus();
    moveSelection(1);
  } else if (event.key === 'Enter') {
    event.preventDefault();
    start();
  } else if (event.key === 'Escape') {
    event.preventDefault();
    els.search.value = '';
    applyFilter('');
  }
}

function onListKey(event) {
  const step = LIST_MOVES[event.key];
  if (step !== undefined) {
    event.preventDefault();
    moveSelection(step);
  } else if (event.key === 'Enter') {
    event.preventDefault();
    start();
  }
}

function onListClick(event) {
  const row = event.target.closest('.unit-row');
  if (!row) return;
  selectUnit(row.dataset.id, { scroll: false });
  els.list.focus({ preventScroll: true });
}

function onListDoubleClick(event) {
  if (event.target.closest('.unit-row')) start();
}

function onDetailClick(event) {
  const unit = selectedUnit();
  if (!unit) return;
  const target = event.target.closest('[data-tab], [data-play], #btn-start, #btn-video, #btn-play-all');
  if (!target || target.disabled) return;
  if (target.dataset.tab) {
    view.tab = target.dataset.tab;
    renderDetail();
  } else if (target.dataset.play !== undefined) {
    toggleSentence(unit, Number(target.dataset.play));
  } else if (target.id === 'btn-start') {
    start();
  } else if (target.id === 'btn-video') {
    if (unit.video) openVideo(unit);
  } else {
    playAll(unit);
  }
}

function onDetailDoubleClick(event) {
  const unit = selectedUnit();
  const item = event.target.closest('.sentence');
  if (!unit || !item) return;
  const index = Number(item.dataset.index);
  if (unit.sentences[index]?.audio) playSentences(unit, [index]);
}

function onDetailChange(event) {
  if (event.target.id !== 'hide-en') return;
  view.hideEn = event.target.checked;
  $('.detail-body', els.detail)?.classList.toggle('hide-en', view.hideEn);
}

// A picture removed or damaged since the library was read would show as a
// broken image; the pane says plainly that there is none instead.
function onPictureError(event) {
  const sheet = event.target.closest?.('.sheet');
  if (event.target.tagName !== 'IMG' || !sheet) return;
  sheet.classList.add('missing');
  sheet.textContent = NO_PICTURE;
}

function onPageKey(event) {
  if (state.view !== 'library') return;
  if (!(event.ctrlKey || event.metaKey) || event.key.toLowerCase() !== 'f') return;
  event.preventDefault();
  els.search.select();
  els.search.focus();
}

function onLibraryLoaded() {
  renderList();
  renderDetail();
}

// A detail that changed while another view was shown is redrawn when the
// library comes back; an unchanged one is kept, so that coming back costs
// no more than showing it.
let detailStale = false;

function onHistoryLoaded() {
  renderList();
  if (state.view === 'library') renderDetail();
  else detailStale = true;
}

function onReviewsChanged() {
  forgetMastery();
  if (state.view === 'library') showUnitMastery();
  else detailStale = true;
}

function onViewShown(name) {
  if (name === 'library') {
    if (detailStale) renderDetail();
    // Coming back from another screen leaves the focus on something hidden;
    // give it to the list so the arrow keys work at once.
    if (!els.section.contains(document.activeElement)) els.list.focus({ preventScroll: true });
  } else if (name !== 'study') {
    stopPlayback();
  }
}
