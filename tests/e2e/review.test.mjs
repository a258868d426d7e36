// Spaced repetition through the real program: a unit run fills the review
// log sentence by sentence, today's review counts and runs what is due,
// each sentence shows how well it is known, the most missed sentences can
// be drilled, and the history reset clears the log too.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import {
  callHost,
  holdPlayback,
  startApp,
  textsOf,
  toastsShown,
  waitForLibraryKeepingFrames,
  waitForToast,
  waitUntil,
} from './harness.mjs';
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
  { id: 'Unit02', title: '여행', sentences: [{ ko: '역이 어디예요?', en: 'Where is the station?' }] },
];

let app;

before(async () => {
  const dataDir = tempDir('tovek-review-');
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
const texts = (css) => textsOf(driver(), css);
const pressKey = (key) => driver().actions().sendKeys(key).perform();
const counter = () => js("return document.querySelector('.study-count').textContent");
const feedbackTitle = () => js("return document.querySelector('.fb-title')?.textContent ?? ''");
const statusText = () => {
  const file = join(app.dataDir, 'data', 'status.json');
  return existsSync(file) ? readFileSync(file, 'utf8') : '';
};
const savedRuns = () => (JSON.parse(statusText() || '{}')['학습결과'] ?? []).length;
// The count on the library's button, whichever view is on show; 0 when the note replaces it.
const reviewCount = () => js("return Number(document.querySelector('#btn-today-review b')?.textContent ?? 0)");

async function answer(words) {
  const input = await $('input.answer');
  await input.clear();
  await input.sendKeys(words, Key.ENTER);
}

async function answerRight(words) {
  await answer(words);
  await waitFor(async () => (await feedbackTitle()) === '정답입니다!', `"${words}" is right`);
}

async function miss(times) {
  for (let i = 1; i <= times; i += 1) {
    await answer(`wrong ${i}`);
    const title = i === 3 ? '정답을 확인하고 따라 읽어 보세요' : `틀렸어요. 다시 입력해 보세요 (${i}/3)`;
    await waitFor(async () => (await feedbackTitle()) === title, `miss ${i}`);
  }
}

async function next(expected) {
  await pressKey(Key.ENTER);
  if (expected) await waitFor(async () => (await counter()) === expected, `question ${expected}`);
  else await waitFor(() => $('.summary'), 'the summary');
}

async function showLibrary() {
  await pressKey(Key.ESCAPE);
  await waitFor(() => $('#view-library.active'), 'the library');
}

const memoryOf = async (unit) => {
  const answered = await callHost(driver(), 'get_sentence_memory', { unit });
  assert.ok(answered.ok, answered.error);
  return Object.fromEntries(answered.value.map((row) => [row.en, row]));
};

test('a unit run is logged per sentence, counted when the library shows, and today\'s review runs what is due', { timeout: 180000 }, async () => {
  assert.deepEqual(await texts('#today-review'), ['오늘 복습할 문장이 없습니다']);

  await js("document.querySelector('#unit-list').focus()");
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '1 / 3', 'the unit run');
  await answerRight('I go home');
  await next('2 / 3');
  await miss(3);
  // A revealed sentence is logged once the learner moves on (until then "내 답도 맞아요" may
  // still count the answer as right); the button counts it when the library shows.
  await next('3 / 3');
  await miss(1);
  await answerRight('thank you');
  await next();

  await waitFor(() => $('.summary-next'), 'the next review on the summary');
  assert.match(await (await $('.summary-next')).getText(), /^다음 복습: (\d+분 후|지금)$/);
  const saved = statusText();
  assert.equal(savedRuns(), 1, 'the unit run is saved once');

  // Good, Again, Hard: the misses count the last two.
  const memory = await memoryOf('Unit01');
  assert.deepEqual(
    UNITS[0].sentences.map(({ en }) => [memory[en].lastRating, memory[en].attempts, memory[en].misses]),
    [[3, 1, 0], [1, 1, 1], [2, 1, 1]],
  );
  assert.equal(typeof memory['It is raining.'].due, 'number');

  await showLibrary();
  assert.equal(await reviewCount(), 3);
  assert.equal(await (await $('#btn-today-review')).getText(), '오늘의 복습 3문장');
  // Every sentence shows how well it is known, in words.
  await (await $('.tab[data-tab="sentences"]')).click();
  await waitFor(async () => (await texts('.sentence .mastery')).every(Boolean), 'the mastery of each sentence');
  assert.deepEqual(await texts('.sentence .mastery'), ['복습할 때', '복습할 때 · 틀림 1회', '복습할 때 · 틀림 1회']);
  await app.screenshot('review-library');

  // Today's review, graded like a unit run. Its order is mixed (the same all day), so each
  // prompt is answered by what it asks; three neighbouring sentences of one unit cannot all be
  // kept apart, and all three still come.
  await (await $('#btn-today-review')).click();
  await waitFor(async () => (await counter()) === '1 / 3', 'the review run');
  assert.equal(await (await $('.study-title')).getText(), '오늘의 복습 · 3문장');
  const asked = [];
  for (const position of ['2 / 3', '3 / 3', undefined]) {
    const prompt = await (await $('.q-ko')).getText();
    asked.push(prompt);
    if (prompt === '비가 온다.') {
      await miss(2);
      assert.equal(await (await $('.fb-hint')).getText(), 'I_ i_ r______.');
      await answerRight("it's raining");
    } else {
      await answerRight(prompt === '고마워요.' ? 'Thank you!' : 'i go home.');
    }
    await next(position);
  }
  assert.deepEqual([...asked].sort(), ['고마워요.', '나는 집에 간다.', '비가 온다.']);
  await waitFor(() => $('.summary-next'), 'the review summary');
  assert.match(await (await $('.summary-next')).getText(), /^3문장을 복습했습니다 · 다음 복습: .+$/);
  await app.screenshot('review-summary');
  assert.equal(await (await $('.summary-unit .tag')).getText(), '복습은 학습 기록에 저장되지 않습니다');
  assert.equal(statusText(), saved, 'a review leaves status.json alone');

  const reviewed = await memoryOf('Unit01');
  assert.deepEqual(
    UNITS[0].sentences.map(({ en }) => [reviewed[en].lastRating, reviewed[en].attempts, reviewed[en].misses]),
    // Right only after the hint is Again: remembered it was not.
    [[3, 2, 0], [1, 2, 2], [3, 2, 1]],
  );
  // The review went on from each sentence's stored card, not from a fresh one.
  assert.deepEqual(UNITS[0].sentences.map(({ en }) => reviewed[en].card.reps), [2, 2, 2]);
  await showLibrary();
});

test('the statistics list the most missed sentences and drill them', { timeout: 120000 }, async () => {
  await (await $('.nav-item[data-view="stats"]')).click();
  await waitFor(() => $('#missed-sentences .hard-row'), 'the most missed list');
  assert.deepEqual(await texts('#missed-sentences .hard-ko'), ['비가 온다.', '고마워요.']);
  assert.deepEqual(await texts('#missed-sentences .hard-misses'), ['틀림 2회', '틀림 1회']);
  await app.screenshot('review-most-missed');

  await (await $('#btn-drill-missed')).click();
  await waitFor(async () => (await counter()) === '1 / 2', 'the drill');
  assert.equal(await (await $('.study-title')).getText(), '자주 틀리는 문장 · 2문장');
  await miss(3);
  await next('2 / 2');
  await answerRight('Thank you.');
  await next();
  await waitFor(() => $('.summary'), 'the drill summary');
  assert.equal(savedRuns(), 1, 'a drill leaves status.json alone');
  assert.equal((await memoryOf('Unit01'))['It is raining.'].misses, 3);
  await showLibrary();
});

test('the history reset clears the review log and every view of it', { timeout: 120000 }, async () => {
  assert.ok((await reviewCount()) > 0);
  await (await $('.nav-item[data-view="stats"]')).click();
  await waitFor(() => $('#view-stats.active #btn-reset-history'), 'the statistics');
  await (await $('#btn-reset-history')).click();
  await waitFor(() => js("return document.querySelector('#confirm').open"), 'asked');
  await (await $('#confirm-ok')).click();
  await waitForToast(driver(), 'ok', '학습 기록과 복습 기록을 초기화했습니다. (백업 파일 저장됨)', 'the reset toast');

  await waitFor(async () => (await texts('#missed-sentences .note'))[0]?.startsWith('아직 틀린 문장이 없습니다'), 'the list empties');
  await waitFor(async () => (await reviewCount()) === 0, 'the count clears');
  assert.deepEqual(await texts('#today-review .review-note'), ['오늘 복습할 문장이 없습니다']);
  assert.deepEqual(await memoryOf('Unit01'), {});
  assert.equal(readdirSync(join(app.dataDir, 'data')).filter((name) => /^reviews\.backup-.*\.sqlite3$/.test(name)).length, 1);

  await (await $('.nav-item[data-view="library"]')).click();
  await waitFor(async () => (await texts('.sentence .mastery')).join() === '새 문장,새 문장,새 문장', 'every sentence is new again');

  // A run left before its end leaves answers in the log and none in the history: the reset
  // is offered all the same, and its answer still tells of the backup.
  await js("document.querySelector('#unit-list').focus()");
  await pressKey(Key.ENTER);
  await waitFor(async () => (await counter()) === '1 / 3', 'a unit run');
  await answerRight('I go home.');
  await waitFor(async () => Object.keys(await memoryOf('Unit01')).length === 1, 'the answer is logged');
  await next('2 / 3');
  await pressKey(Key.ESCAPE);
  await waitFor(() => js("return document.querySelector('#confirm').open"), 'asked to quit');
  // The question tells the truth: the finished sentence is kept, the run's record is not.
  assert.equal(
    await (await $('#confirm-body')).getText(),
    '지금까지 끝낸 1문장은 복습 기록에 저장되어 다음 복습 일정에 반영됩니다. 지금 풀던 문장은 저장되지 않습니다. ' +
      '유닛을 끝까지 마치지 않았으므로 학습 기록(정답률·학습 시간)에는 남지 않습니다.',
  );
  await (await $('#confirm-ok')).click();
  await (await $('.nav-item[data-view="stats"]')).click();
  await waitFor(() => $('#view-stats.active #btn-reset-history'), 'the statistics again');
  assert.equal(await js("return document.querySelector('#view-stats .page-head p').textContent"), '아직 학습 기록이 없습니다.');
  assert.equal(await (await $('#btn-reset-history')).isEnabled(), true);
  await (await $('#btn-reset-history')).click();
  await waitFor(() => js("return document.querySelector('#confirm').open"), 'asked to reset');
  await (await $('#confirm-ok')).click();
  const resetToasts = async () =>
    (await toastsShown(driver())).filter(([, text]) => text === '학습 기록과 복습 기록을 초기화했습니다. (백업 파일 저장됨)');
  await waitFor(async () => (await resetToasts()).length === 2, 'the second reset toast');
  await waitFor(async () => !(await (await $('#btn-reset-history')).isEnabled()), 'nothing left to reset');
  assert.equal(await reviewCount(), 0);
  await (await $('.nav-item[data-view="library"]')).click();
  await waitFor(() => $('#view-library.active'), 'the library');
});

// Another program holding the log's write lock (readers still read): every
// record then fails after the host's busy timeout.
async function holdWriteLock(file) {
  const locker = spawn('python3', ['-c', `import sqlite3, sys
db = sqlite3.connect(sys.argv[1], isolation_level=None)
db.execute('BEGIN IMMEDIATE')
print('locked', flush=True)
sys.stdin.read()`, file], { stdio: ['pipe', 'pipe', 'inherit'] });
  const [line] = await once(locker.stdout, 'data');
  assert.equal(String(line).trim(), 'locked');
  return async () => {
    locker.stdin.end();
    await once(locker, 'exit');
  };
}

test('records that cannot be stored are told once and never stop the study', { timeout: 180000 }, async () => {
  const log = join(app.dataDir, 'data', 'reviews.sqlite3');
  assert.ok(existsSync(log));
  const before = savedRuns();
  const release = await holdWriteLock(log);
  try {
    await js("document.querySelector('#unit-list').focus()");
    await pressKey(Key.ENTER);
    await waitFor(async () => (await counter()) === '1 / 3', 'the unit run');
    await answerRight('I go home.');
    await next('2 / 3');
    await answerRight('It is raining.');
    await next('3 / 3');
    await answerRight('Thank you.');
    await next();
    // The summary is there at once; its review line waits for the three records to fail.
    await waitUntil(
      driver(),
      async () => (await texts('.summary-next'))[0] === '복습 기록에 남기지 못해 다음 복습을 알 수 없습니다',
      'the records have failed',
      90000,
    );
  } finally {
    await release();
  }
  const failures = (await toastsShown(driver())).filter(([, text]) => text.startsWith('복습 기록을 저장하지 못했습니다: '));
  assert.equal(failures.length, 1, JSON.stringify(failures));
  assert.equal(savedRuns(), before + 1, 'the run itself is saved');
  assert.deepEqual(await memoryOf('Unit01'), {});
  await showLibrary();
});
