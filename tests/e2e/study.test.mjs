// A study session through the real program with the keyboard alone: misses,
// the hint, the reveal, the automatic advance, the summary, the review of
// missed sentences and the one record that a full run leaves in the history.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import {
  WAIT_MS,
  finishHeldPlayback,
  holdPlayback,
  releasePlayback,
  startApp,
  watchPlayback,
  waitForSilence,
  waitForStillness,
  waitForToast,
  waitUntil,
} from './harness.mjs';
import { tempDir, writeDataFolder } from './fixtures.mjs';

const MARKUP = '<img src=x onerror="document.title=1">';
const UNIT = {
  id: 'Unit01',
  title: '일상 표현',
  video: 'https://example.com/lecture/1',
  sentences: [
    { ko: '나는 집에 간다.', en: 'I go home.' },
    { ko: '다섯 시다.', en: "It's 5 o'clock." },
    { ko: `${MARKUP} 안녕`, en: 'Hello, world!' },
  ],
};

let app;

// Under Xvfb, WebKitGTK now and then stops presenting frames once the page
// has nothing left to animate, and WebDriver's key actions and screenshots,
// which wait for the next frame, then wait for ever. A tiny endless spinner
// in a corner keeps frames coming; it is part of the test, not the page.
const KEEP_FRAMES_COMING = `
  const spinner = document.createElement('span');
  spinner.className = 'spinner';
  spinner.style.cssText = 'position: fixed; right: 2px; bottom: 2px; opacity: 0.02';
  document.body.append(spinner);`;

before(async () => {
  const dataDir = tempDir('tovek-study-');
  writeDataFolder(dataDir, { units: [UNIT], images: true, audio: true });
  app = await startApp({ dataDir });
  // Boot is over once the splash has faded and the list is drawn.
  await app.driver.wait(
    () => app.driver.executeScript("return document.querySelector('#splash.done + .app #unit-list .unit-row') !== null"),
    WAIT_MS,
    'the library after boot',
  );
  await app.driver.executeScript(KEEP_FRAMES_COMING);
  await watchPlayback(app.driver);
});

after(async () => {
  await app?.quit();
});

const driver = () => app.driver;
const $ = (css) => driver().findElement(By.css(css));
const text = async (css) => (await $(css)).getText();
const statusPath = () => join(app.dataDir, 'data', 'status.json');
const records = () => (existsSync(statusPath()) ? JSON.parse(readFileSync(statusPath(), 'utf8'))['학습결과'] : []);
const pressKey = (key) => driver().actions().sendKeys(key).perform();

const waitFor = (fn, message, timeout = WAIT_MS) => waitUntil(driver(), fn, message, timeout);

const studyShown = () => $('#view-study.active');
const counter = () => text('.study-count');
const feedbackTitle = () => text('.fb-title');
// Longer than the pause between the end of the sounds and the automatic advance.
const ADVANCE_MARGIN_MS = 1500;

async function answer(words) {
  const input = await $('input.answer');
  await input.clear();
  await input.sendKeys(words, Key.ENTER);
}

async function startFromLibrary() {
  await driver().executeScript("document.querySelector('#unit-list').focus()");
  await pressKey(Key.ENTER);
  await waitFor(studyShown, 'the study view opens');
  await waitFor(async () => (await counter()) === '1 / 3', 'first question');
}

test('a full run: misses, hint, reveal, automatic advance, summary and one saved record', { timeout: 120000 }, async () => {
  await startFromLibrary();
  assert.equal(await text('.q-ko'), '나는 집에 간다.');

  // Blanks only use no attempt.
  await answer('   ');
  assert.equal((await driver().findElements(By.css('.fb'))).length, 0);
  assert.equal((await driver().findElements(By.css('.dot.used'))).length, 0);

  await answer('I went home');
  await waitFor(async () => (await feedbackTitle()) === '틀렸어요. 다시 입력해 보세요 (1/3)', 'first miss');
  assert.equal((await driver().findElements(By.css('.fb-hint'))).length, 0, 'no hint after the first miss');

  await answer('I gone home');
  await waitFor(async () => (await feedbackTitle()) === '틀렸어요. 다시 입력해 보세요 (2/3)', 'second miss');
  assert.equal(await text('.fb-hint'), 'I g_ h___.');
  assert.equal((await driver().findElements(By.css('.dot.used'))).length, 2);
  // The miss keeps the typed text, selected, so typing replaces it.
  assert.deepEqual(
    await driver().executeScript(`const input = document.activeElement;
      return [input.classList.contains('answer'), input.value, input.selectionStart, input.selectionEnd];`),
    [true, 'I gone home', 0, 11],
  );
  await waitForStillness(driver(), 'input.answer'); // the shake settles
  await app.screenshot('study-hint');

  await answer('no idea');
  await waitFor(async () => (await feedbackTitle()) === '정답을 확인하고 따라 읽어 보세요', 'reveal');
  assert.equal(await text('.fb-answer'), 'I go home.');
  assert.equal(await text('[data-act="submit"]'), '다음 →');
  assert.equal(await (await $('input.answer')).getAttribute('readonly'), 'true');
  // The reveal waits for the learner, also once its sounds are over.
  await releasePlayback(driver());
  await waitForSilence(driver());
  await driver().sleep(ADVANCE_MARGIN_MS);
  assert.equal(await counter(), '1 / 3');
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '2 / 3', 'second question after Enter');

  // Case, quote shape and punctuation do not count; the advance comes by itself once the
  // sounds, held while the feedback is checked, have played.
  await holdPlayback(driver());
  await answer('it’s 5 O’CLOCK');
  await waitFor(async () => (await feedbackTitle()) === '정답입니다!', 'correct');
  assert.match(await (await $('input.answer')).getAttribute('class'), /\bcorrect\b/);
  assert.equal(await counter(), '2 / 3');
  await releasePlayback(driver());
  await waitFor(async () => (await counter()) === '3 / 3', 'automatic advance');

  // Markup in a sentence is shown as text.
  assert.equal(await text('.q-ko'), `${MARKUP} 안녕`);
  assert.equal((await driver().findElements(By.css('.q-ko img'))).length, 0);

  // Enter that converts a Korean syllable must not submit.
  const input = await $('input.answer');
  await input.sendKeys('hello world');
  await driver().executeScript(`
    const input = document.querySelector('input.answer');
    input.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true }));
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
    input.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true }));
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', isComposing: true, bubbles: true, cancelable: true }));
  `);
  assert.equal((await driver().findElements(By.css('.fb'))).length, 0, 'no grading during composition');

  // Enter during the pass sound (held) moves on at once, and no second advance follows.
  await holdPlayback(driver());
  await input.sendKeys(Key.ENTER);
  await waitFor(async () => (await feedbackTitle()) === '정답입니다!', 'third correct');
  await pressKey(Key.ENTER);
  await waitFor(() => $('.summary'), 'summary at once');
  assert.equal(await counter(), '');

  assert.equal(await text('.ring-inner b'), '67%');
  const ring = await driver().executeScript(`
    const ring = document.querySelector('.ring');
    return [ring.style.getPropertyValue('--p'), ring.style.getPropertyValue('--ring-color')];`);
  assert.deepEqual(ring, ['66.7', 'var(--bad)']);
  assert.equal(await text('.summary-head'), '학습 완료');
  await waitFor(async () => (await text('.summary-unit .tag')) === '학습 기록에 저장됨', 'saved tag');
  const figures = await driver().executeScript(
    "return [...document.querySelectorAll('.summary-figures b')].map((b) => b.textContent)",
  );
  assert.deepEqual(figures.slice(0, 2), ['3', '1']);
  assert.match(figures[2], /^\d+초$|^\d+분 \d+초$/);
  assert.deepEqual(
    await driver().executeScript("return [...document.querySelectorAll('.missed-no')].map((n) => n.textContent)"),
    ['1'],
  );
  assert.equal(await driver().executeScript('return document.activeElement.dataset.act'), 'review');
  await app.screenshot('study-summary');

  await releasePlayback(driver());
  await waitForSilence(driver());
  await driver().sleep(ADVANCE_MARGIN_MS);
  assert.ok(await $('.summary'), 'no late advance replaces the summary');
  const saved = records();
  assert.equal(saved.length, 1);
  assert.deepEqual(Object.keys(saved[0]), ['학습일', '학습시간', '유닛명', '총문제수', '틀린문제수', '정답률']);
  assert.equal(saved[0]['유닛명'], 'Unit01');
  assert.equal(saved[0]['총문제수'], '3');
  assert.equal(saved[0]['틀린문제수'], '1');
  assert.equal(saved[0]['정답률'], '66.67%');

  // The review keeps the sentence's place in the unit and is never saved. Its sounds are held
  // so Enter, not the automatic advance, ends each run.
  await holdPlayback(driver());
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '1 / 1', 'review starts');
  assert.match(await text('.study-title'), /틀린 문장 복습/);
  assert.equal(await text('.q-ko'), '나는 집에 간다.');
  await answer('i go home');
  await pressKey(Key.ENTER);
  await waitFor(() => $('.summary'), 'review summary');
  assert.equal(await text('.summary-head'), '완벽해요!');
  assert.equal(await text('.summary-unit .tag'), '복습은 학습 기록에 저장되지 않습니다');
  assert.equal((await driver().findElements(By.css('.missed, [data-act="review"]'))).length, 0);
  assert.equal(await driver().executeScript('return document.activeElement.dataset.act'), 'library');

  // "처음부터 다시" repeats the review, not the whole unit.
  await $('[data-act="again"]').click();
  await waitFor(async () => (await counter()) === '1 / 1', 'review repeated');
  await answer('I go home');
  await pressKey(Key.ENTER);
  await waitFor(() => $('.summary'), 'second review summary');
  await releasePlayback(driver());
  await driver().sleep(500);
  assert.equal(records().length, 1, 'reviews leave the history alone');

  // On the summary Escape leaves without asking.
  await pressKey(Key.ESCAPE);
  await waitFor(() => $('#view-library.active'), 'library after Escape');
  assert.equal(await driver().executeScript("return document.querySelector('#confirm').open"), false);
  assert.notEqual(await driver().getTitle(), '1', 'nothing from the data ran');
});

test('Escape asks only once something was answered, and quitting saves nothing', { timeout: 60000 }, async () => {
  const before = records().length;

  await startFromLibrary();
  await pressKey(Key.ESCAPE);
  await waitFor(() => $('#view-library.active'), 'untouched session leaves at once');

  await startFromLibrary();
  await answer('wrong');
  await waitFor(async () => (await feedbackTitle()).includes('(1/3)'), 'a miss');
  await pressKey(Key.ESCAPE);
  await waitFor(() => driver().executeScript("return document.querySelector('#confirm').open"), 'asks');
  assert.equal(await text('#confirm-title'), '학습을 그만둘까요?');
  assert.equal(await text('#confirm-ok'), '그만하기');
  await pressKey(Key.ESCAPE);
  await waitFor(async () => !(await driver().executeScript("return document.querySelector('#confirm').open")), 'cancelled');
  assert.ok(await studyShown());
  assert.equal(await driver().executeScript("return document.activeElement.classList.contains('answer')"), true);

  // A click in the sidebar goes through the same question.
  await $('.nav-item[data-view="stats"]').click();
  await waitFor(() => driver().executeScript("return document.querySelector('#confirm').open"), 'asks on navigation');
  await $('#confirm-ok').click();
  await waitFor(() => $('#view-library.active'), 'left to the library');
  assert.equal(records().length, before, 'quitting saves nothing');
});

test('a run that cannot be saved says so and still shows its summary', { timeout: 60000 }, async () => {
  // A folder where the history file belongs makes the host's write fail.
  const kept = `${statusPath()}.kept`;
  renameSync(statusPath(), kept);
  mkdirSync(join(statusPath(), 'blocker'), { recursive: true });
  try {
    await startFromLibrary();
    // Held sounds keep each question from moving on by itself before Enter does it.
    await holdPlayback(driver());
    for (const words of ['I go home', "it's 5 o'clock", 'hello world']) {
      await answer(words);
      await waitFor(async () => (await feedbackTitle()) === '정답입니다!', `correct: ${words}`);
      await pressKey(Key.ENTER);
    }
    await waitFor(() => $('.summary'), 'summary after a failed save');
    await releasePlayback(driver());
    await waitForToast(driver(), 'bad', /^학습 결과를 저장하지 못했습니다: /, 'failure toast');
    assert.equal(await text('.summary-head'), '완벽해요!');
    assert.equal((await driver().findElements(By.css('.summary-unit .tag'))).length, 0, 'no saved tag');
    assert.equal(await driver().executeScript('return document.activeElement.dataset.act'), 'library');
    await pressKey(Key.ESCAPE);
    await waitFor(() => $('#view-library.active'), 'back in the library');
  } finally {
    rmSync(statusPath(), { recursive: true, force: true });
    renameSync(kept, statusPath());
  }
});

test('replaying the recording during the pass sound cancels the automatic advance', { timeout: 60000 }, async () => {
  await startFromLibrary();
  // The pass sound is held so the replay surely comes during it.
  await holdPlayback(driver());
  await answer('I go home');
  await waitFor(async () => (await feedbackTitle()) === '정답입니다!', 'correct');
  await $('.fb [data-act="listen"]').click();
  // Once the replay has played, the advance would have come within the margin.
  await finishHeldPlayback(driver());
  await releasePlayback(driver());
  await waitForSilence(driver());
  await driver().sleep(ADVANCE_MARGIN_MS);
  assert.equal(await counter(), '1 / 3');
  assert.equal(await feedbackTitle(), '정답입니다!');
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '2 / 3', 'Enter still moves on');
  await pressKey(Key.ESCAPE);
  await waitFor(() => driver().executeScript("return document.querySelector('#confirm').open"), 'asks');
  await $('#confirm-ok').click();
  await waitFor(() => $('#view-library.active'), 'back in the library');
});
