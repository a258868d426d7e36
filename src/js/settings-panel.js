// The review settings panel of the statistics view: desired retention, the
// daily review limit and the hour a new day starts. A plain form, so it works
// from the keyboard and every field has its label and its hint read out.

import { $, toast } from './ui.js';
import { on } from './state.js';
import { MAX_DAILY_LIMIT, RETENTION_RANGE, reviewSettings, saveReviewSettings } from './review-settings.js';

let box = null;

const percent = (fraction) => Math.round(fraction * 100);

const hourOptions = (selected) =>
  Array.from({ length: 24 }, (_, hour) => `<option value="${hour}"${hour === selected ? ' selected' : ''}>${hour}시</option>`).join('');

function formHtml() {
  const { desiredRetention, dailyReviewLimit, dayStartHour } = reviewSettings;
  return `
  <section class="card settings-card" aria-labelledby="settings-title">
    <h3 id="settings-title">복습 설정</h3>
    <form id="review-settings-form" class="settings-form" novalidate>
      <div class="field">
        <label for="set-retention">기억 목표 (%)</label>
        <input id="set-retention" name="retention" type="number" inputmode="numeric" required
          min="${percent(RETENTION_RANGE.min)}" max="${percent(RETENTION_RANGE.max)}" step="1"
          value="${percent(desiredRetention)}" aria-describedby="set-retention-hint" />
        <p id="set-retention-hint" class="note">복습할 때 기억하고 있을 확률의 목표입니다. 높일수록 더 자주 복습합니다 (80–95, 기본 90).</p>
      </div>
      <div class="field">
        <label for="set-limit">하루 복습 한도 (문장)</label>
        <input id="set-limit" name="limit" type="number" inputmode="numeric" required
          min="0" max="${MAX_DAILY_LIMIT}" step="1" value="${dailyReviewLimit}" aria-describedby="set-limit-hint" />
        <p id="set-limit-hint" class="note">0이면 한도가 없습니다. 한도를 넘는 문장은 가장 오래 밀린 것부터 다음 날로 넘어갑니다.</p>
      </div>
      <div class="field">
        <label for="set-day-start">하루가 시작되는 시각</label>
        <select id="set-day-start" name="dayStart" aria-describedby="set-day-start-hint">${hourOptions(dayStartHour)}</select>
        <p id="set-day-start-hint" class="note">이 시각 전의 학습은 전날 학습으로 셉니다 (기본 4시).</p>
      </div>
      <div class="settings-actions">
        <button type="submit" class="btn primary sm">설정 저장</button>
        <p id="settings-status" class="note" role="status" aria-live="polite"></p>
      </div>
    </form>
  </section>`;
}

// The form's values as the host takes them, or the message of the first
// field out of range (the field is then focused).
function readForm(form) {
  const retention = Number(form.retention.value);
  const limit = Number(form.limit.value);
  if (!Number.isInteger(retention) || retention < percent(RETENTION_RANGE.min) || retention > percent(RETENTION_RANGE.max)) {
    return { field: form.retention, message: '기억 목표는 80에서 95 사이의 정수로 입력해 주세요.' };
  }
  if (!Number.isInteger(limit) || limit < 0 || limit > MAX_DAILY_LIMIT) {
    return { field: form.limit, message: `하루 복습 한도는 0에서 ${MAX_DAILY_LIMIT} 사이의 정수로 입력해 주세요.` };
  }
  return { settings: { desiredRetention: retention / 100, dailyReviewLimit: limit, dayStartHour: Number(form.dayStart.value) } };
}

async function save(form) {
  const status = $('#settings-status', box);
  const read = readForm(form);
  for (const input of [form.retention, form.limit]) input.removeAttribute('aria-invalid');
  if (read.message) {
    read.field.setAttribute('aria-invalid', 'true');
    status.textContent = read.message;
    read.field.focus();
    return;
  }
  const button = $('button[type="submit"]', form);
  button.disabled = true;
  try {
    await saveReviewSettings(read.settings);
    status.textContent = '설정을 저장했습니다.';
  } catch (err) {
    status.textContent = '';
    toast(`설정을 저장하지 못했습니다: ${err?.message ?? err}`, 'bad');
  } finally {
    button.disabled = false;
  }
}

function render() {
  box.innerHTML = formHtml();
}

export function initSettingsPanel() {
  box = $('#review-settings');
  box.addEventListener('submit', (e) => {
    e.preventDefault();
    save(e.target);
  });
  on('view', (name) => {
    if (name === 'stats') render();
  });
  render();
}

