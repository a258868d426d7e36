// Start-up of the real program: where the first view lands, markup in the data
// kept as text, the cancelled reload keys, the limited context menu, the shared
// confirmation dialog, and screenshots of the library at two window widths.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { WAIT_MS, startApp, toastsShown } from './harness.mjs';
import { tempDir, writeDataFolder } from './fixtures.mjs';

const MARKUP = '<img src=x onerror="document.title=\'pwned\'">';
const MARKUP_EN = `<b>it's</b> & "quoted"`;

const UNITS = [
  {
    id: 'Unit01',
    title: '인사와 자기소개',
    video: 'https://example.com/lecture/1',
    sentences: [
      { ko: '안녕하세요, 만나서 반갑습니다.', en: 'Hello, nice to meet you.' },
      { ko: '저는 서울에 살아요.', en: 'I live in Seoul.' },
      { ko: '주말에는 보통 친구들과 영화를 보거나 공원을 산책해요.', en: 'On weekends I usually watch movies with friends or take a walk in the park.' },
    ],
  },
  { id: 'Unit02', title: MARKUP, video: '', sentences: [{ ko: `${MARKUP} 안녕`, en: MARKUP_EN }] },
  ...['하루 일과', '음식 주문하기', '길 묻고 답하기', '쇼핑과 가격', '날씨와 계절', '취미와 여가'].map((title, i) => ({
    id: `Unit0${i + 3}`,
    title,
    video: '',
    sentences: [{ ko: `${i + 3}번째 유닛의 문장입니다.`, en: `This is a sentence of unit ${i + 3}.` }],
  })),
  {
    id: 'Unit09',
    title: '여행 계획 세우기와 숙소 예약, 그리고 공항에서 생기는 여러 가지 상황',
    video: '',
    sentences: [{ ko: '비행기 표를 예약했어요.', en: 'I booked a plane ticket.' }],
  },
];

const splashDone = (driver) =>
  driver.wait(
    () => driver.executeScript("return document.querySelector('#splash').classList.contains('done')"),
    WAIT_MS,
    'the splash did not fade',
  );

// What the first screen shows once start-up has finished, with every toast it has shown
// (logged: a toast may be gone again by the time the splash has faded on a slow machine).
const landing = async (driver) => ({
  ...(await driver.executeScript(`return {
    view: document.querySelector('.view.active').id,
    nav: [...document.querySelectorAll('.nav-item.active')].map((b) => b.dataset.view),
    focused: document.activeElement.id,
    version: document.querySelector('#app-version').textContent,
  }`)),
  toasts: await toastsShown(driver),
});

test('an installed library opens with the unit list focused and data markup shown as text', async (t) => {
  const app = await startApp({ dataDir: writeDataFolder(tempDir(), { units: UNITS }) });
  t.after(() => app.quit());
  const { driver } = app;
  await splashDone(driver);

  assert.deepEqual(await landing(driver), {
    view: 'view-library',
    nav: ['library'],
    focused: 'unit-list',
    version: '20261022.2',
    toasts: [],
  });

  // The list keeps the keyboard: a move down selects the unit holding markup.
  await driver.actions().sendKeys(Key.ARROW_DOWN).perform();
  await driver.findElement(By.css('[data-tab="sentences"]')).click();
  const shown = await driver.executeScript(`return {
    rowTitle: document.querySelector('.unit-row.selected .unit-title').textContent,
    heading: document.querySelector('#detail h2').textContent,
    ko: document.querySelector('.sentence .ko').textContent,
    en: document.querySelector('.sentence .en').textContent,
    injected: document.querySelectorAll('img[src="x"], #detail b:not(.meta b), .sentence b').length,
    title: document.title,
  }`);
  assert.deepEqual(shown, {
    rowTitle: MARKUP,
    heading: MARKUP,
    ko: `${MARKUP} 안녕`,
    en: MARKUP_EN,
    injected: 0,
    title: 'Tovek English',
  });
});

test('without any units the data page opens and the library entry is not lit', async (t) => {
  const app = await startApp();
  t.after(() => app.quit());
  await splashDone(app.driver);
  const first = await landing(app.driver);
  assert.equal(first.view, 'view-data');
  assert.deepEqual(first.nav, ['data']);
  assert.deepEqual(first.toasts, []);
  await app.screenshot('boot-data-empty');
});

test('a library that cannot be read is reported on start and the data page opens', async (t) => {
  const dataDir = writeDataFolder(tempDir(), { units: UNITS.slice(0, 1) });
  writeFileSync(join(dataDir, 'data/toc.json'), '{"Unit01": {"제목": ');
  const app = await startApp({ dataDir });
  t.after(() => app.quit());
  await splashDone(app.driver);
  const first = await landing(app.driver);
  assert.equal(first.view, 'view-data');
  assert.equal(first.toasts.length, 1);
  const [kind, text] = first.toasts[0];
  assert.equal(kind, 'toast bad');
  assert.match(text, /^데이터를 불러오지 못했습니다: .*toc\.json/);
});

// The remaining checks share one running program on the sample library.
let app;
before(async () => {
  app = await startApp({ dataDir: writeDataFolder(tempDir(), { units: UNITS }) });
  await splashDone(app.driver);
});
after(() => app?.quit());

test('F5 and Ctrl+R are cancelled everywhere while ordinary typing goes through', async () => {
  const { driver } = app;
  await driver.executeScript(`
    window.__keys = [];
    window.__sameDocument = true;
    // Registered last and on the window, so it sees what the page's own handlers decided.
    window.addEventListener('keydown', (e) => window.__keys.push([e.key, e.defaultPrevented]));`);

  await driver.actions().sendKeys(Key.F5).perform();
  await driver.actions().keyDown(Key.CONTROL).sendKeys('r').keyUp(Key.CONTROL).perform();
  await driver.actions().keyDown(Key.CONTROL).keyDown(Key.SHIFT).sendKeys('R').keyUp(Key.SHIFT).keyUp(Key.CONTROL).perform();
  const search = await driver.findElement(By.id('unit-search'));
  await search.click();
  await search.sendKeys('r');

  const seen = await driver.executeScript(
    "return window.__keys.filter(([key]) => !['Control', 'Shift'].includes(key))",
  );
  assert.deepEqual(seen, [
    ['F5', true],
    ['r', true],
    ['R', true],
    ['r', false],
  ]);
  assert.equal(await search.getAttribute('value'), 'r');
  await search.sendKeys(Key.ESCAPE);
  assert.equal(await driver.executeScript('return window.__sameDocument'), true);
});

test('the context menu opens only on typed text, English sentences and paths', async () => {
  const { driver } = app;
  await driver.findElement(By.css('[data-tab="sentences"]')).click();
  // dispatchEvent answers false when a handler cancelled the menu.
  const menuAllowed = (selector) =>
    driver.executeScript(
      `const el = document.querySelector(arguments[0]);
       return el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true }));`,
      selector,
    );
  const cases = [
    ['#unit-search', true],
    ['.sentence .en', true],
    ['.sentence .ko', false],
    ['.unit-row', false],
    ['.sidebar', false],
  ];
  for (const [selector, allowed] of cases) assert.equal(await menuAllowed(selector), allowed, selector);

  await driver.findElement(By.css('.nav-item[data-view="data"]')).click();
  assert.equal(await menuAllowed('#view-data .path'), true, 'data folder path');
  assert.equal(await menuAllowed('#view-data h2'), false, 'data page heading');
  await driver.findElement(By.css('.nav-item[data-view="library"]')).click();
});

// Opens the shared dialog through the page's own module; answer() waits for how it closed.
function openConfirm(driver, ...args) {
  return driver.executeAsyncScript(
    `const [args, done] = arguments;
     import('./js/ui.js').then(({ confirmDialog }) => {
       window.__answer = undefined;
       confirmDialog(...args).then((ok) => { window.__answer = ok; });
       done();
     });`,
    args,
  );
}

async function answer(driver) {
  await driver.wait(() => driver.executeScript('return window.__answer !== undefined'), WAIT_MS);
  return driver.executeScript('return window.__answer');
}

test('the confirmation dialog answers true only for its OK button; Escape and cancel answer false', async () => {
  const { driver } = app;
  await openConfirm(driver, '학습 기록을 초기화할까요?', `첫 줄 ${MARKUP}\n둘째 줄`, '초기화', true);
  const dialog = await driver.executeScript(`const d = document.querySelector('#confirm');
    return { open: d.open, body: document.querySelector('#confirm-body').textContent,
             ok: document.querySelector('#confirm-ok').className, label: document.querySelector('#confirm-ok').textContent,
             focused: document.activeElement.id, injected: d.querySelectorAll('img').length }`);
  assert.deepEqual(dialog, {
    open: true,
    body: `첫 줄 ${MARKUP}\n둘째 줄`,
    ok: 'btn danger',
    label: '초기화',
    focused: 'confirm-ok',
    injected: 0,
  });
  await app.screenshot('boot-confirm');
  await driver.actions().sendKeys(Key.ESCAPE).perform();
  assert.equal(await answer(driver), false);

  await openConfirm(driver, '학습을 그만둘까요?', '본문');
  assert.equal(await driver.findElement(By.id('confirm-ok')).getAttribute('class'), 'btn primary');
  assert.equal(await driver.findElement(By.id('confirm-ok')).getText(), '확인');
  await driver.findElement(By.id('confirm-ok')).click();
  assert.equal(await answer(driver), true);

  await openConfirm(driver, '학습을 그만둘까요?', '본문');
  await driver.findElement(By.css('#confirm button[value="cancel"]')).click();
  assert.equal(await answer(driver), false);
  assert.equal(await driver.executeScript("return document.querySelector('#confirm').open"), false);
});

test('the library looks finished at 1280 x 800 and switches to the narrow layout at 1150 px', async () => {
  const { driver } = app;
  const window = driver.manage().window();
  const layout = () =>
    driver.executeScript(`const row = document.querySelector('.sentence');
      return {
        width: innerWidth,
        pane: getComputedStyle(document.querySelector('.unit-pane')).width,
        columns: row && getComputedStyle(row).gridTemplateColumns.split(' ').length,
      }`);
  // The window's frame adds to the page's size; size the page, not the frame.
  const frame = (await window.getRect()).width - (await layout()).width;
  const resize = async (width) => {
    await window.setRect({ width: width + frame, height: 800 });
    await driver.wait(async () => (await layout()).width === width, WAIT_MS, `page width ${width}`);
  };
  await driver.executeScript("document.querySelector('.unit-row[data-id=\"Unit01\"]').click()");
  await driver.findElement(By.css('[data-tab="sentences"]')).click();

  await resize(1280);
  // Number, Korean, English, mastery and the play button side by side.
  assert.deepEqual(await layout(), { width: 1280, pane: '360px', columns: 5 });
  await app.screenshot('boot-library-sentences-1280');
  await driver.findElement(By.css('[data-tab="overview"]')).click();
  await app.screenshot('boot-library-1280');

  await driver.findElement(By.css('[data-tab="sentences"]')).click();
  await resize(1150);
  assert.deepEqual(await layout(), { width: 1150, pane: '300px', columns: 3 });
  await app.screenshot('boot-library-sentences-narrow');

  await resize(1151);
  assert.deepEqual(await layout(), { width: 1151, pane: '360px', columns: 5 });
});
