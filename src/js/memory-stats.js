// The statistics view's account of the learner's memory: the retention the
// schedule aims at beside the one the log shows, a small calibration chart
// (the recall the parameters in use predicted against the recall that
// followed), which parameters are in use, and a button that fits them again.

import { $, esc, toast } from './ui.js';
import { on, state } from './state.js';
import { currentDayStartHour } from './learner-day.js';
import { MIN_RATINGS_TO_FIT } from './memory-fit.js';
import { fitMemory, inWorker, ratingHistory } from './memory-model.js';
import { fitInUse, memoryModel, reviewSettings } from './review-settings.js';

const VIEW = 'stats';
const RECENT_MS = 30 * 24 * 60 * 60 * 1000;
const CHART = 150;

let box = null;
let stale = true;
let latestRead = 0;

const pct = (x) => `${Math.round(x * 100)}%`;
const dateText = (ms) => new Date(ms).toLocaleDateString('ko-KR');

function modelText() {
  const { fit, ratings } = memoryModel;
  if (fitInUse()) return `내 기록에 맞춘 값 (${dateText(fit.fittedAt)}, 평가 ${fit.ratings}개)`;
  if (fit) return `기본값 (${dateText(fit.fittedAt)}에 맞춘 값이 기본값보다 나을 것이 없었습니다)`;
  if (ratings < MIN_RATINGS_TO_FIT) return `기본값 (평가가 ${MIN_RATINGS_TO_FIT}개 쌓이면 내 기록에 맞춥니다: 지금 ${ratings}개)`;
  return '기본값 (곧 내 기록에 맞춥니다)';
}

// Predicted recall across, observed recall up; the diagonal is a perfect
// prediction, and each bin is a dot whose size follows its answers.
function chartSvg(bins) {
  const at = (v) => (v * (CHART - 20) + 10).toFixed(1);
  const up = (v) => (CHART - 10 - v * (CHART - 20)).toFixed(1);
  const most = Math.max(...bins.map((b) => b.count));
  const dots = bins
    .map((b) => `<circle cx="${at(b.predicted)}" cy="${up(b.observed)}" r="${(3 + 4 * Math.sqrt(b.count / most)).toFixed(1)}" />`)
    .join('');
  const label = bins.map((b) => `예측 ${pct(b.predicted)}일 때 실제 ${pct(b.observed)}`).join(', ');
  return `<svg class="calibration-chart" viewBox="0 0 ${CHART} ${CHART}" width="${CHART}" height="${CHART}" role="img" aria-label="보정 그래프: ${esc(label)}">
      <rect x="10" y="10" width="${CHART - 20}" height="${CHART - 20}" class="frame" />
      <line x1="${at(0)}" y1="${up(0)}" x2="${at(1)}" y2="${up(1)}" class="ideal" />
      ${dots}
    </svg>`;
}

function tableHtml(bins) {
  const rows = bins
    .map((b) => `<tr><td>${pct(b.low)}–${pct(b.high)}</td><td class="num">${pct(b.predicted)}</td><td class="num">${pct(b.observed)}</td><td class="num">${b.count}</td></tr>`)
    .join('');
  return `<table class="records calibration-table"><caption>예측한 기억률과 실제 기억률</caption>
      <thead><tr><th scope="col">예측 구간</th><th scope="col">예측</th><th scope="col">실제</th><th scope="col">답</th></tr></thead>
      <tbody>${rows}</tbody></table>`;
}

function bodyHtml({ recent, bins }) {
  const measured = recent.retention === null ? '아직 없음' : `${pct(recent.retention)} <small>(${recent.answers}회)</small>`;
  const chart = bins.length
    ? `<div class="calibration">${chartSvg(bins)}${tableHtml(bins)}</div>`
    : '<p class="note">하루 이상 간격을 두고 복습한 답이 쌓이면 예측과 실제를 비교해 보여 드립니다.</p>';
  return `<div class="memory-figures">
      <div><span>기억 목표</span><b>${pct(reviewSettings.desiredRetention)}</b></div>
      <div><span>실제 기억률 (최근 30일)</span><b>${measured}</b></div>
    </div>
    <p class="note">일정 계산: ${esc(modelText())}</p>
    ${chart}
    <div class="hard-head"><button type="button" class="btn sm" id="btn-refit">내 기록에 다시 맞추기</button></div>
    <p id="refit-status" class="note" role="status" aria-live="polite"></p>`;
}

const sectionHtml = (body) => `
  <section class="card memory-card" aria-labelledby="memory-title">
    <h3 id="memory-title">기억 모델</h3>
    ${body}
  </section>`;

// The log replayed under the parameters in use, in a worker: a long log
// takes longer than a frame.
async function memoryAccount() {
  const history = await ratingHistory();
  const weights = fitInUse() ? memoryModel.fit.weights : null;
  return inWorker({ task: 'account', history, hour: currentDayStartHour(), weights, since: Date.now() - RECENT_MS });
}

async function render() {
  stale = false;
  const read = ++latestRead;
  let account;
  try {
    account = await memoryAccount();
  } catch (err) {
    if (read === latestRead) box.innerHTML = sectionHtml(`<p class="note">기억 모델을 계산하지 못했습니다: ${esc(err?.message ?? err)}</p>`);
    return;
  }
  if (read !== latestRead) return;
  box.innerHTML = sectionHtml(bodyHtml(account));
  showRefitState();
}

// A fit asked for here, and what it left to say: kept apart from the section,
// which a review or a setting may draw again while the fit runs.
let refitting = false;
let refitNote = '';

function showRefitState() {
  const button = $('#btn-refit', box);
  const status = $('#refit-status', box);
  if (button) button.disabled = refitting;
  if (status) status.textContent = refitNote;
}

async function refit() {
  refitting = true;
  refitNote = '내 기록에 맞추는 중…';
  showRefitState();
  try {
    await fitMemory();
    refitNote = '';
    toast('기억 모델을 내 기록에 맞췄습니다.', 'ok');
    render();
  } catch (err) {
    refitNote = `맞추지 못했습니다: ${err?.message ?? err}`;
  } finally {
    refitting = false;
    showRefitState();
  }
}

function renderOrMark() {
  if (state.view === VIEW) render();
  else stale = true;
}

export function initMemoryStats() {
  box = $('#memory-stats');
  box.addEventListener('click', (e) => {
    if (e.target.closest('#btn-refit') && !refitting) refit();
  });
  on('view', (name) => {
    if (name === VIEW && stale) render();
  });
  on('reviews', renderOrMark);
  on('review-settings', renderOrMark);
  on('memory-model', renderOrMark);
}
