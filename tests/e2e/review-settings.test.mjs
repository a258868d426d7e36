// The learner's review settings and memory model through the real program: the settings panel
// is used from the keyboard and stored in data/settings.json, the daily limit shortens today's
// review, and the memory parameters are fitted in a worker by the WebAssembly optimiser (which
// the content policy must allow) and kept in the review log.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { callHost, startApp, textsOf, toastsShown, waitForLibraryKeepingFrames, waitForToast, waitUntil } from './harness.mjs';
import { tempDir, writeDataFolder } from './fixtures.mjs';

const UNITS = [
  {
    id: 'Unit01',
    title: '일상 표현',
    sentences: [
      { ko: '나는 집에 간다.', en: 'I go home.' },
      { ko: '비가 온다.', en: 'It is raining.' },
      { ko: '고마워요.', en: 'Thank you.' },
    ],
  },
];

const DAY = 86_400_000;
let app;

before(async () => {
  const dataDir = tempDir('tovek-review-settings-');
  writeDataFolder(dataDir, { units: UNITS });
  app = await startApp({ dataDir });
  await waitForLibraryKeepingFrames(app.driver);
});

after(async () => {
  await app?.quit();
});

const driver = () => app.driver;
const $ = (css) => driver().findElement(By.css(css));
const js = (script, ...args) => driver().executeScript(script, ...args);
const waitFor = (fn, message, timeout) => waitUntil(driver(), fn, message, timeout);
const texts = (css) => textsOf(driver(), css);
const settingsFile = () => join(app.dataDir, 'data', 'settings.json');
const reviewCount = () => js("return Number(document.querySelector('#btn-today-review b')?.textContent ?? 0)");

const attempt = (unit, no, ko, en, answeredAt, rating, due) => ({
  unit, no, ko, en, audio: '', answeredAt, tries: rating === 3 ? 1 : 2, hint: false, revealed: rating === 1,
  typed: [en], rating, card: { due, state: 2, last_review: answeredAt },
});

async function record(attempts) {
  const stored = await callHost(driver(), 'record_reviews', { run: { kind: 'unit', attempts } });
  assert.ok(stored.ok, stored.error);
}

async function showStats() {
  await (await $('.nav-item[data-view="stats"]')).click();
  await waitFor(() => $('#view-stats.active #review-settings-form'), 'the settings panel');
}

test('the settings panel saves from the keyboard, refuses what is out of range, and the daily limit applies', { timeout: 180000 }, async () => {
  const now = Date.now();
  await record(UNITS[0].sentences.map(({ ko, en }, i) => attempt('Unit01', i + 1, ko, en, now - 3 * DAY, 3, now - DAY + i)));
  await showStats();
  await waitFor(() => $('#memory-stats .memory-figures'), 'the memory figures');
  assert.deepEqual(await texts('#memory-stats .memory-figures b'), ['90%', '아직 없음']);

  // Out of range: told beside the field, which gets the focus; nothing is written.
  const retention = await $('#set-retention');
  await retention.clear();
  await retention.sendKeys('99', Key.ENTER);
  await waitFor(async () => (await $('#settings-status').getText()) !== '', 'the range message');
  assert.equal(await $('#settings-status').getText(), '기억 목표는 80에서 95 사이의 정수로 입력해 주세요.');
  assert.equal(await retention.getAttribute('aria-invalid'), 'true');
  assert.equal(await js("return document.activeElement.id"), 'set-retention');
  assert.equal(existsSync(settingsFile()), false);

  await retention.clear();
  await retention.sendKeys('85', Key.TAB);
  const limit = await js('return document.activeElement');
  assert.equal(await limit.getAttribute('id'), 'set-limit');
  await limit.clear();
  await limit.sendKeys('2', Key.TAB);
  // The day start is a select, changed with the arrow keys like any other.
  assert.equal(await js('return document.activeElement.id'), 'set-day-start');
  await driver().actions().sendKeys(Key.ARROW_DOWN).perform();
  await driver().actions().sendKeys(Key.TAB, Key.ENTER).perform();
  await waitFor(async () => (await $('#settings-status').getText()) === '설정을 저장했습니다.', 'saved');
  assert.deepEqual(JSON.parse(readFileSync(settingsFile(), 'utf8')), { desiredRetention: 0.85, dailyReviewLimit: 2, dayStartHour: 5 });
  await waitFor(async () => (await texts('#memory-stats .memory-figures b'))[0] === '85%', 'the new target');

  // Three sentences are due; the limit leaves two for today.
  await (await $('.nav-item[data-view="library"]')).click();
  await waitFor(async () => (await reviewCount()) === 2, 'the limited count');
});

test('the memory parameters are fitted in a worker and kept in the review log', { timeout: 300000 }, async () => {
  // Four hundred and more ratings: 90 sentences answered five times over two months.
  const start = Date.now() - 70 * DAY;
  const attempts = [];
  for (let s = 0; s < 90; s += 1) {
    [0, 1, 4, 11, 26].forEach((day, i) => {
      const rating = i === 0 ? 3 : (s * 7 + i * 3) % 10 < 2 ? 1 : (s + i) % 6 === 0 ? 2 : 3;
      const at = start + day * DAY + s * 60_000;
      attempts.push(attempt('Unit90', s + 1, `문장 ${s}`, `Sentence ${s}.`, at, rating, at + 30 * DAY));
    });
  }
  await record(attempts);
  await showStats();
  // The section is drawn again once the answers are read; a click before that can land where
  // the button was.
  await waitFor(() => $('#memory-stats .calibration-chart'), 'the section drawn with the answers');
  await (await $('#btn-refit')).click();
  await waitFor(
    // The toast log, not the toast on show: on a busy machine the toast can come and go between
    // two looks.
    async () => (await $('#refit-status').getText()).startsWith('맞추지 못했습니다') ||
      (await toastsShown(driver())).some(([kind, text]) => kind.includes('ok') && text === '기억 모델을 내 기록에 맞췄습니다.'),
    'the fit to finish',
    240000,
  );
  assert.equal(await js("return document.querySelector('#refit-status')?.textContent ?? ''"), '', 'no failure was reported');
  const stored = await callHost(driver(), 'get_fitted_parameters', {});
  assert.ok(stored.ok, stored.error);
  assert.equal(stored.value.ratings, 450 + 3);
  assert.equal(stored.value.fit.weights.length, 21);
  assert.ok(stored.value.fit.weights.every(Number.isFinite));
  // The calibration chart compares what was predicted with what followed.
  await waitFor(() => $('#memory-stats .calibration-chart'), 'the calibration chart');
  assert.ok((await texts('#memory-stats .calibration-table tbody tr')).length > 0);
});
