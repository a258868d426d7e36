// Grading and feedback through the real program: a spelled-out contraction
// and an accepted answer from the table of contents count as right, a typo
// is forgiven and named; a miss
// marks the wrong typed words without giving the missing ones away; the
// reveal compares the last answer with the model; the keyboard flow stays.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { startApp, waitForLibraryKeepingFrames, waitUntil } from './harness.mjs';
import { tempDir, writeDataFolder } from './fixtures.mjs';

const UNIT = {
  id: 'Unit01',
  title: '일과',
  sentences: [
    { ko: '저는 아침을 먹지 않아요.', en: "I don't eat breakfast." },
    { ko: '제 여동생은 학교에 걸어서 가요.', en: 'My younger sister walks to school.' },
    { ko: '나는 집에 간다.', en: 'I go home.' },
  ],
};
const ACCEPTED = { 2: ['My little sister walks to school.'], 3: 7, x: ['No.'] };

let app;

before(async () => {
  const dataDir = tempDir('tovek-feedback-');
  writeDataFolder(dataDir, { units: [UNIT] });
  const tocPath = join(dataDir, 'data', 'toc.json');
  const toc = JSON.parse(readFileSync(tocPath, 'utf8'));
  toc.Unit01['허용답안'] = ACCEPTED;
  writeFileSync(tocPath, JSON.stringify(toc, null, 2));
  app = await startApp({ dataDir });
  await waitForLibraryKeepingFrames(app.driver);
});

after(async () => {
  await app?.quit();
});

const driver = () => app.driver;
const $ = (css) => driver().findElement(By.css(css));
const text = async (css) => (await $(css)).getText();
const pressKey = (key) => driver().actions().sendKeys(key).perform();
const waitFor = (fn, message, timeout = 8000) => waitUntil(driver(), fn, message, timeout);
const counter = () => text('.study-count');
const feedbackTitle = () => text('.fb-title');
// The marked words as shown, and as a screen reader reads them.
const marks = (css) =>
  driver().executeScript(
    `return [...document.querySelectorAll(arguments[0])].map((mark) =>
       [mark.lastChild.textContent, mark.querySelector('.mark-meaning').textContent]);`,
    css,
  );

async function answer(words) {
  const input = await $('input.answer');
  await input.clear();
  await input.sendKeys(words, Key.ENTER);
}

async function nextAfterCorrect(expectedCounter) {
  await waitFor(async () => (await feedbackTitle()) === '정답입니다!', `correct before ${expectedCounter}`);
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === expectedCounter, `question ${expectedCounter}`);
}

test('fair answers count and misses show what differs', { timeout: 120000 }, async () => {
  await driver().executeScript("document.querySelector('#unit-list').focus()");
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '1 / 3', 'first question');

  // A spelled-out contraction is right.
  await answer('I do not eat breakfast');
  await nextAfterCorrect('2 / 3');

  // A miss near the accepted answer marks only the wrong word, and says
  // that something is missing without saying what.
  await answer('My little sister walk to school');
  await waitFor(async () => (await feedbackTitle()) === '틀렸어요. 다시 입력해 보세요 (1/3)', 'first miss');
  assert.deepEqual(await marks('.fb-compare del'), [['walk', '틀린 단어: ']]);
  assert.equal((await driver().findElements(By.css('.fb-compare ins'))).length, 0);
  assert.equal(await text('.fb-missing'), '빠진 단어가 있어요');
  assert.equal(await driver().executeScript("return document.activeElement.classList.contains('answer')"), true);

  // The accepted answer itself is right, and a slip in a long word is
  // forgiven and named in the spoken feedback.
  await answer('my little sister walks to shcool!');
  await waitFor(async () => (await feedbackTitle()) === '정답입니다!', 'right with a typo');
  assert.equal(await text('.feedback .fb-typo'), '오타: shcool → school');
  await app.screenshot('feedback-typo');
  await nextAfterCorrect('3 / 3');

  // Two misses: the hint comes with the marks; then the reveal compares
  // the last answer with the model sentence in full.
  await answer('I goes home');
  await waitFor(async () => (await feedbackTitle()).endsWith('(1/3)'), 'miss one');
  await answer('I going house');
  await waitFor(async () => (await feedbackTitle()).endsWith('(2/3)'), 'miss two');
  assert.equal(await text('.fb-hint'), 'I g_ h___.');
  assert.deepEqual(await marks('.fb-compare del'), [['going', '틀린 단어: '], ['house', '틀린 단어: ']]);
  await answer('I goes HOME');
  await waitFor(async () => (await feedbackTitle()) === '정답을 확인하고 따라 읽어 보세요', 'reveal');
  assert.equal(await text('.fb-answer'), 'I go home.');
  assert.deepEqual(await marks('.fb-compare del'), [['goes', '틀린 단어: ']]);
  assert.deepEqual(await marks('.fb-compare ins'), [['go', '빠진 단어: ']]);
  assert.equal(
    await driver().executeScript("return document.querySelector('.fb-compare .en').textContent"),
    'I 틀린 단어: goes 빠진 단어: go HOME',
  );
  await app.screenshot('feedback-reveal');

  // Enter still moves on from the reveal.
  await pressKey(Key.ENTER);
  await waitFor(() => $('.summary'), 'summary');
  assert.equal(await text('.summary-figures div:nth-child(2) b'), '2');
});
