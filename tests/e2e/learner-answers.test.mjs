// "내 답도 맞아요" through the real program: after a miss (by its shortcut) and
// on the reveal (by its button) the last answer counts as right, the attempt
// is rated as right at that try and logged once, the same answer is right on
// the next run, and the statistics list such answers with an undo.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { callHost, holdPlayback, startApp, textsOf, waitForLibraryKeepingFrames, waitForToast, waitUntil } from './harness.mjs';
import { tempDir, writeDataFolder } from './fixtures.mjs';
import { assertAccessible } from './axe.mjs';

const UNITS = [
  {
    id: 'Unit01',
    title: '여행',
    sentences: [
      { ko: '가방을 잃어버렸어요.', en: "I've lost my bag." },
      { ko: '고마워요.', en: 'Thank you.' },
    ],
  },
];

let app;

before(async () => {
  const dataDir = tempDir('tovek-mine-');
  writeDataFolder(dataDir, { units: UNITS });
  app = await startApp({ dataDir });
  await waitForLibraryKeepingFrames(app.driver);
  // Every sound is held, so Enter (never the automatic advance) moves on.
  await holdPlayback(app.driver);
});

after(async () => {
  await app?.quit();
});

const driver = () => app.driver;
const $ = (css) => driver().findElement(By.css(css));
const js = (script, ...args) => driver().executeScript(script, ...args);
const waitFor = (fn, message) => waitUntil(driver(), fn, message);
const pressKey = (key) => driver().actions().sendKeys(key).perform();
const counter = () => js("return document.querySelector('.study-count').textContent");
const feedbackTitle = () => js("return document.querySelector('.fb-title')?.textContent ?? ''");
const COUNTED = '내 답을 정답으로 인정했어요';

async function answer(words, title) {
  const input = await $('input.answer');
  await input.clear();
  await input.sendKeys(words, Key.ENTER);
  await waitFor(async () => (await feedbackTitle()) === title, `"${words}" gives "${title}"`);
}

async function host(cmd, args) {
  const answered = await callHost(driver(), cmd, args);
  assert.ok(answered.ok, answered.error);
  return answered.value;
}

const memoryOf = async (en) => (await host('get_sentence_memory', { unit: 'Unit01' })).find((row) => row.en === en);

test('a missed answer counted as right is right from then on, and rated at its try', { timeout: 180000 }, async () => {
  await js("document.querySelector('#unit-list').focus()");
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '1 / 2', 'the unit run');

  // After the first miss, by the shortcut from the answer field.
  await answer('I lost my bag.', '틀렸어요. 다시 입력해 보세요 (1/3)');
  const button = await $('[data-act="accept-mine"]');
  assert.equal(await button.getText(), '내 답도 맞아요');
  assert.equal(await button.getAttribute('aria-keyshortcuts'), 'Control+Enter');
  await app.screenshot('learner-answers-miss');
  await driver().actions().keyDown(Key.CONTROL).sendKeys(Key.ENTER).keyUp(Key.CONTROL).perform();
  await waitFor(async () => (await feedbackTitle()) === COUNTED, 'the answer counted as right');
  // Said where the feedback is announced, with the answer left in the field.
  assert.equal(await js("return document.querySelector('.fb-title').closest('[aria-live]')?.className"), 'feedback');
  assert.equal(await (await $('input.answer')).getAttribute('value'), 'I lost my bag.');
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '2 / 2', 'the second question');

  // On the reveal, by the button.
  await answer('Thanks a lot.', '틀렸어요. 다시 입력해 보세요 (1/3)');
  await answer('Many thanks.', '틀렸어요. 다시 입력해 보세요 (2/3)');
  await answer('Thanks so much.', '정답을 확인하고 따라 읽어 보세요');
  await assertAccessible(driver(), 'the reveal with the button');
  await (await $('[data-act="accept-mine"]')).click();
  await waitFor(async () => (await feedbackTitle()) === COUNTED, 'the revealed answer counted as right');
  await pressKey(Key.ENTER);
  await waitFor(() => $('.summary'), 'the summary');
  // Right at the first try is no miss; right at the third still is.
  assert.deepEqual((await textsOf(driver(), '.summary-figures b')).slice(0, 2), ['2', '1']);

  const kept = await host('get_learner_answers');
  assert.deepEqual(
    kept.map(({ unit, korean, english, answer: text }) => [unit, korean, english, text]),
    [
      ['Unit01', '가방을 잃어버렸어요.', "I've lost my bag.", 'I lost my bag.'],
      ['Unit01', '고마워요.', 'Thank you.', 'Thanks so much.'],
    ],
  );
  // Good at the first try; at the third, after the hint, Again all the same, logged once in
  // place of the reveal.
  await waitFor(async () => (await memoryOf('Thank you.'))?.attempts === 1, 'the reveal replaced');
  const bag = await memoryOf("I've lost my bag.");
  const thanks = await memoryOf('Thank you.');
  assert.deepEqual([bag.lastRating, bag.attempts, bag.misses], [3, 1, 0]);
  assert.deepEqual([thanks.lastRating, thanks.attempts, thanks.misses], [1, 1, 1]);

  // The next run grades the same answers right at once.
  await (await $('[data-act="again"]')).click();
  await waitFor(async () => (await counter()) === '1 / 2', 'the run again');
  await answer('i lost my bag', '정답입니다!');
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '2 / 2', 'the second question again');
  await answer('Thanks so much!', '정답입니다!');
  await pressKey(Key.ENTER);
  await waitFor(() => $('.summary'), 'the second summary');
  await pressKey(Key.ESCAPE);
  await waitFor(() => $('#view-library.active'), 'the library');
});

test('the statistics list the counted answers, and an undo makes one wrong again', { timeout: 120000 }, async () => {
  await (await $('.nav-item[data-view="stats"]')).click();
  await waitFor(() => $('#view-stats.active #learner-answers .mine-row'), 'the list of counted answers');
  assert.deepEqual(await textsOf(driver(), '#learner-answers .mine-answer'), ['I lost my bag.', 'Thanks so much.']);
  assert.deepEqual(await textsOf(driver(), '#learner-answers .hard-place'), ['Unit01 1번', 'Unit01 2번']);
  await js("document.querySelector('#view-stats').scrollTop = 1e6");
  await app.screenshot('learner-answers-stats');
  await assertAccessible(driver(), 'statistics with counted answers');

  const undo = await $('#learner-answers [data-undo="0"]');
  assert.equal(await undo.getAttribute('aria-label'), '되돌리기: I lost my bag.');
  await undo.click();
  await waitForToast(driver(), 'ok', '"I lost my bag."은(는) 이제 정답으로 보지 않습니다.', 'the undo toast');
  await waitFor(async () => (await textsOf(driver(), '#learner-answers .mine-answer')).length === 1, 'one answer left');
  // Focus stays in the list, on the row that took the removed one's place.
  assert.equal(await js('return document.activeElement.dataset.undo'), '0');
  assert.deepEqual((await host('get_learner_answers')).map((e) => e.answer), ['Thanks so much.']);

  await (await $('.nav-item[data-view="library"]')).click();
  await js("document.querySelector('#unit-list').focus()");
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '1 / 2', 'a new run');
  await answer('I lost my bag.', '틀렸어요. 다시 입력해 보세요 (1/3)');
});
