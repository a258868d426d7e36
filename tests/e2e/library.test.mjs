// The library view through the real program: the list with its scores, search,
// keyboard selection, the detail pane with its tabs and sentence playback, the
// lecture link, and markup in the data shown as plain text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, unlinkSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import {
  WAIT_MS,
  finishHeldPlayback,
  holdPlayback,
  releasePlayback,
  startApp,
  waitForToast,
  waitUntil,
} from './harness.mjs';
import { tempDir, writeDataFolder } from './fixtures.mjs';

const MARKUP = '<img src=x onerror="document.title=\'pwned\'">';
const MARKUP_EN = '<b>bold</b> & "quotes" it\'s';
const LECTURE = 'https://example.com/lecture/1?part=a&b=2';

const lesson = (n, title) => ({
  id: `Unit${String(n).padStart(2, '0')}`,
  title,
  video: '',
  sentences: [{ ko: `${n}번 문장입니다.`, en: `This is sentence ${n}.` }],
});

const UNITS = [
  {
    id: 'Unit01',
    title: 'Greetings',
    video: LECTURE,
    sentences: [
      { ko: '안녕하세요.', en: 'Hello.' },
      { ko: '만나서 반가워요.', en: 'Nice to meet you.' },
      { ko: '잘 지내요?', en: 'How are you?' },
    ],
  },
  {
    id: 'Unit02',
    title: MARKUP,
    video: 'javascript:document.title="pwned"',
    sentences: [{ ko: `${MARKUP} 안녕`, en: MARKUP_EN }],
  },
  lesson(3, 'At the airport'),
  lesson(4, 'Shopping'),
  lesson(5, 'Weather'),
  lesson(6, 'Hobbies'),
  lesson(7, 'Family'),
  lesson(8, 'Food'),
  lesson(9, '7 wonders of the world'),
  lesson(10, 'Directions'),
  lesson(11, 'Health'),
  lesson(12, 'Work'),
  { id: 'Unit13', title: 'Coming soon', video: '', sentences: [] },
  // Its media files are not named after a unit number, so it has no picture and no recordings.
  { id: 'Intro', title: 'Before you start', video: '', sentences: [{ ko: '시작합니다.', en: "Let's begin." }] },
];
const ALL_IDS = UNITS.map((unit) => unit.id);

const record = (unit, day, accuracy) => ({
  학습일: `2026-12-0${day} 10:00:00`,
  학습시간: '0:03:12.000000',
  유닛명: unit,
  총문제수: '3',
  틀린문제수: '0',
  정답률: accuracy,
});

const HISTORY = [
  record('Unit01', 2, '95.00%'),
  record('unit1', 1, '72.50%'),
  record('Unit03', 1, '45.50%'),
  record('Unit07', 3, '70.00%'),
];

let app;
let openedFile;

// A stand-in web browser for the lecture link: the desktop's default handler for
// https is a script that writes the address it was given to a file.
function fakeBrowser(root) {
  const xdgData = join(root, 'xdg-data');
  const xdgConfig = join(root, 'xdg-config');
  mkdirSync(join(xdgData, 'applications'), { recursive: true });
  mkdirSync(xdgConfig, { recursive: true });
  openedFile = join(root, 'opened.txt');
  const script = join(root, 'browser.sh');
  // Written aside and renamed, so the test never reads a half-written file.
  writeFileSync(script, `#!/bin/sh\nprintf '%s' "$1" > '${openedFile}.part' && mv '${openedFile}.part' '${openedFile}'\n`);
  chmodSync(script, 0o755);
  writeFileSync(
    join(xdgData, 'applications', 'fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${script} %u\n`
      + 'MimeType=x-scheme-handler/http;x-scheme-handler/https;\n',
  );
  writeFileSync(
    join(xdgConfig, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=fake-browser.desktop\nx-scheme-handler/https=fake-browser.desktop\n',
  );
  return { XDG_DATA_HOME: xdgData, XDG_CONFIG_HOME: xdgConfig };
}

before(async () => {
  const root = tempDir('tovek-library-');
  const dataDir = join(root, 'data-folder');
  writeDataFolder(dataDir, { units: UNITS, images: true, audio: true });
  writeFileSync(join(dataDir, 'data', 'status.json'), JSON.stringify({ 학습결과: HISTORY }, null, 2));
  app = await startApp({ dataDir, env: fakeBrowser(root) });
  await app.driver.wait(until.elementLocated(By.css('#unit-list .unit-row')), WAIT_MS);
  await app.driver.wait(until.elementLocated(By.css('#splash.done')), WAIT_MS);
});

after(async () => {
  await app?.quit();
});

const driver = () => app.driver;
const $ = (css) => driver().findElement(By.css(css));
const count = async (css) => (await driver().findElements(By.css(css))).length;
const text = async (css) => (await $(css)).getText();
const js = (body, ...args) => driver().executeScript(body, ...args);
const pressKey = (...keys) => driver().actions().sendKeys(...keys).perform();
const ctrl = (key) => driver().actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();

const selectedId = () => js("return document.querySelector('.unit-row.selected')?.dataset.id ?? null");
const rowIds = () => js("return [...document.querySelectorAll('.unit-row')].map((row) => row.dataset.id)");
const texts = (css) => js('return [...document.querySelectorAll(arguments[0])].map((el) => el.textContent)', css);
const activeId = () => js('return document.activeElement?.id ?? null');
const playingIndexes = () => js(
  "return [...document.querySelectorAll('.sentence.playing')].map((item) => Number(item.dataset.index))",
);
const showsStopIcon = (i) => js(
  'return Boolean(document.querySelector(`.sentence[data-index="${arguments[0]}"] .icon-btn svg rect`))',
  i,
);

const waitFor = (fn, message, timeout = WAIT_MS) => waitUntil(driver(), fn, message, timeout);

async function clickRow(id) {
  if ((await count(`.unit-row[data-id="${id}"]`)) === 0) await search('');
  await (await $(`.unit-row[data-id="${id}"]`)).click();
  await waitFor(async () => (await selectedId()) === id, `${id} selected`);
}

// Empties the search through its own Escape key, then types the text.
async function search(words) {
  await (await $('#unit-search')).click();
  await pressKey(Key.ESCAPE);
  if (words) await pressKey(words);
}

async function showTab(name) {
  await (await $(`.tab[data-tab="${name}"]`)).click();
  await waitFor(async () => (await $('.tab.active')).getAttribute('data-tab').then((tab) => tab === name), name);
}

async function showSentences(id) {
  await clickRow(id);
  await showTab('sentences');
}

test('boot: the list with numbers and score badges, the first unit in detail, the list focused', async () => {
  assert.equal(await activeId(), 'unit-list');
  assert.equal(await text('#unit-count'), String(UNITS.length));
  assert.deepEqual(await rowIds(), ALL_IDS);
  assert.deepEqual(await texts('.unit-no'), ['01', '02', '03', '04', '05', '06', '07', '08', '09', '10', '11', '12', '13', 'tro']);
  assert.equal(await selectedId(), 'Unit01');

  // Two records of unit1 and Unit01 fold into one unit; the best counts, rounded halves up.
  const badges = await js(`return [...document.querySelectorAll('.unit-row')]
    .map((row) => { const b = row.querySelector('.score'); return b ? [row.dataset.id, b.className, b.textContent, b.title] : null; })
    .filter(Boolean)`);
  assert.deepEqual(badges, [
    ['Unit01', 'score good', '95%', '최고 정답률'],
    ['Unit03', 'score low', '46%', '최고 정답률'],
    ['Unit07', 'score mid', '70%', '최고 정답률'],
  ]);
  const subs = await texts('.unit-sub');
  assert.equal(subs[0], 'Unit01 · 3문장 · 2회 학습');
  assert.equal(subs[3], 'Unit04 · 1문장');
  assert.equal(subs[12], 'Unit13 · 0문장');

  assert.equal(await text('.detail-head .eyebrow'), 'Unit01');
  assert.equal(await text('.detail-head h2'), 'Greetings');
  assert.deepEqual(await texts('.meta span'), ['문장 3개', '학습 2회', '최고 정답률 95%', '마지막 학습 2026-12-02']);
  assert.equal(await (await $('#btn-start')).isEnabled(), true);
  assert.equal(await (await $('#btn-video')).isEnabled(), true);
  assert.equal(await $('.tab.active').then((tab) => tab.getText()), '학습개요');
  assert.match(await (await $('.tool-group')).getAttribute('class'), /\bhidden\b/);
  await waitFor(
    () => js("const img = document.querySelector('.sheet img'); return img.complete && img.naturalWidth > 0"),
    'the overview picture loads',
  );
  assert.equal(await (await $('.sheet img')).getAttribute('alt'), 'Unit01 학습개요');

  await app.screenshot('library');
});

test('keyboard selection: arrows, PageUp/PageDown, Home/End, and Enter on a unit without sentences', async () => {
  await clickRow('Unit01');
  assert.equal(await activeId(), 'unit-list', 'a click on a row focuses the list');
  const steps = [
    [Key.ARROW_UP, 'Unit01'],
    [Key.ARROW_DOWN, 'Unit02'],
    [Key.PAGE_DOWN, 'Unit10'],
    [Key.PAGE_DOWN, 'Intro'],
    [Key.PAGE_UP, 'Unit06'],
    [Key.END, 'Intro'],
    [Key.ARROW_DOWN, 'Intro'],
    [Key.HOME, 'Unit01'],
    [Key.ARROW_DOWN, 'Unit02'],
  ];
  for (const [key, expected] of steps) {
    await pressKey(key);
    assert.equal(await selectedId(), expected);
    assert.equal(await text('.detail-head .eyebrow'), expected, 'the detail pane follows');
  }
  assert.equal(await js("return document.querySelectorAll('.unit-row.selected').length"), 1);

  // A unit without sentences cannot be started, from the button, Enter or a double-click.
  await clickRow('Unit13');
  assert.equal(await (await $('#btn-start')).isEnabled(), false);
  assert.equal(await (await $('#btn-video')).isEnabled(), false);
  assert.deepEqual(await texts('.meta span'), ['문장 0개', '아직 학습하지 않았습니다']);
  await pressKey(Key.ENTER);
  await driver().actions().doubleClick(await $('.unit-row[data-id="Unit13"]')).perform();
  await driver().sleep(300);
  assert.equal(await count('#view-library.active'), 1);
  await showTab('sentences');
  assert.equal(await text('.detail-body .sheet.missing'), '이 유닛에는 문장 데이터가 없습니다.');
  await showTab('overview');

  // Enter on a unit with sentences starts its study; an untouched session leaves on Escape.
  await clickRow('Unit04');
  await pressKey(Key.ENTER);
  await waitFor(() => $('#view-study.active'), 'the study view opens');
  assert.match(await text('#view-study'), /Shopping/);
  await pressKey(Key.ESCAPE);
  await waitFor(() => $('#view-library.active'), 'back in the library');
  assert.equal(await selectedId(), 'Unit04');
  assert.equal(await activeId(), 'unit-list', 'the list has the keyboard again');
});

test('search by title, key or number; no result; Escape; Ctrl+F', async () => {
  await clickRow('Unit01');

  // Hiding the selected unit selects the first visible one and shows it.
  await search('7');
  assert.deepEqual(await rowIds(), ['Unit07', 'Unit09']);
  assert.equal(await selectedId(), 'Unit07');
  assert.equal(await text('.detail-head .eyebrow'), 'Unit07');
  assert.equal(await text('#unit-count'), String(UNITS.length), 'the count is of all units');

  await search('007');
  assert.deepEqual(await rowIds(), ['Unit07']);
  await search('  WONDERS ');
  assert.deepEqual(await rowIds(), ['Unit09']);
  await search('unit1');
  assert.deepEqual(await rowIds(), ['Unit10', 'Unit11', 'Unit12', 'Unit13']);
  await search('   ');
  assert.deepEqual(await rowIds(), ALL_IDS);
  await search('tro');
  assert.deepEqual(await rowIds(), ['Intro']);

  // ArrowDown in the field moves into the list.
  await search('Unit0');
  await clickRow('Unit05');
  await (await $('#unit-search')).click();
  await pressKey(Key.ARROW_DOWN);
  assert.equal(await activeId(), 'unit-list');
  assert.equal(await selectedId(), 'Unit06');

  // No result: the message repeats the text as typed (as text), the selection stays.
  await search('zz<b>x</b>');
  assert.deepEqual(await texts('#unit-list li.empty'), ["'zz<b>x</b>' 검색 결과가 없습니다."]);
  assert.equal(await count('#unit-list b'), 0);
  assert.equal(await text('.detail-head .eyebrow'), 'Unit06');

  // Moves do nothing without visible units; Enter in the field still starts the selected unit.
  await pressKey(Key.ARROW_DOWN);
  assert.equal(await text('.detail-head .eyebrow'), 'Unit06');
  await (await $('#unit-search')).click();
  await pressKey(Key.ENTER);
  await waitFor(() => $('#view-study.active'), 'Enter in the search field starts the study');
  assert.match(await text('#view-study'), /Hobbies/);
  await pressKey(Key.ESCAPE);
  await waitFor(() => $('#view-library.active'), 'back in the library');
  assert.equal(await (await $('#unit-search')).getAttribute('value'), 'zz<b>x</b>', 'the search is kept');

  // Escape in the field empties it and shows every unit again.
  await (await $('#unit-search')).click();
  await pressKey(Key.ESCAPE);
  assert.equal(await js("return document.querySelector('#unit-search').value"), '');
  assert.deepEqual(await rowIds(), ALL_IDS);

  // Ctrl+F from the list selects the field's text and gives it the keyboard.
  await pressKey('Greet');
  await js("document.querySelector('#unit-list').focus()");
  await ctrl('f');
  assert.equal(await activeId(), 'unit-search');
  assert.deepEqual(await js('const s = document.activeElement; return [s.selectionStart, s.selectionEnd]'), [0, 5]);
  await pressKey(Key.ESCAPE);
});

test('markup in titles and sentences stays text, and a javascript: lecture link is refused', async () => {
  await clickRow('Unit02');
  assert.equal(await js("return document.querySelector('.unit-row[data-id=\"Unit02\"] .unit-title').textContent"), MARKUP);
  assert.equal(await text('.detail-head h2'), MARKUP);
  await showTab('sentences');
  assert.equal(await text('.sentence .ko'), `${MARKUP} 안녕`);
  assert.equal(await js("return document.querySelector('.sentence .en').textContent"), MARKUP_EN);
  assert.equal(await count('#unit-list img, #detail img, #detail b:not(.meta b), .sentence i'), 0);

  await (await $('#btn-video')).click();
  await waitForToast(driver(), 'bad', '강의 영상을 열지 못했습니다.', 'the refused link is reported');
  assert.notEqual(await driver().getTitle(), 'pwned', 'nothing from the data ran');
  await showTab('overview');
});

test('the lecture link goes to the default browser', async () => {
  await clickRow('Unit01');
  await (await $('#btn-video')).click();
  await waitFor(() => existsSync(openedFile), 'the browser was started');
  assert.equal(readFileSync(openedFile, 'utf8'), LECTURE);
});

test('sentences tab: play marks, stopping, play-all, hide-English', async () => {
  await showSentences('Unit01');
  assert.deepEqual(await texts('.sentence .num'), ['1', '2', '3']);
  assert.deepEqual(await texts('.sentence .ko'), ['안녕하세요.', '만나서 반가워요.', '잘 지내요?']);
  assert.equal(await count('.sentence .icon-btn[title="듣기"]:not(:disabled)'), 3);
  assert.doesNotMatch(await (await $('.tool-group')).getAttribute('class'), /\bhidden\b/);

  // One sentence plays with a stop mark and clears its mark when it ends. The recordings are
  // held while their marks are checked, so a short one cannot end under the checks.
  await holdPlayback(driver());
  await (await $('[data-play="1"]')).click();
  assert.deepEqual(await playingIndexes(), [1]);
  assert.equal(await showsStopIcon(1), true);
  assert.equal(await showsStopIcon(0), false);
  await app.screenshot('library-sentences');
  await finishHeldPlayback(driver());
  await waitFor(async () => (await playingIndexes()).length === 0, 'the recording ends');
  assert.equal(await showsStopIcon(1), false);

  // Its own button stops it; "전체 듣기" while one plays also only stops.
  await (await $('[data-play="0"]')).click();
  await (await $('[data-play="0"]')).click();
  assert.deepEqual(await playingIndexes(), []);
  await (await $('[data-play="2"]')).click();
  await (await $('#btn-play-all')).click();
  assert.deepEqual(await playingIndexes(), []);

  // Play-all walks through the sentences in order; pressing it again stops.
  assert.equal(await text('#btn-play-all'), '전체 듣기');
  await (await $('#btn-play-all')).click();
  assert.deepEqual(await playingIndexes(), [0]);
  await finishHeldPlayback(driver());
  await waitFor(async () => (await playingIndexes())[0] === 1, 'the second sentence follows');
  await (await $('#btn-play-all')).click();
  assert.deepEqual(await playingIndexes(), []);
  await driver().sleep(700);
  assert.deepEqual(await playingIndexes(), [], 'nothing starts again after a stop');

  // Switching tabs ends playback; double-click on a sentence plays it.
  await driver().actions().doubleClick(await $('.sentence[data-index="2"] .ko')).perform();
  assert.deepEqual(await playingIndexes(), [2]);
  await showTab('overview');
  await showTab('sentences');
  assert.deepEqual(await playingIndexes(), []);
  await releasePlayback(driver());

  // Hide-English blurs the English, without a redraw, and stays on for the next unit.
  await (await $('label.toggle')).click();
  assert.match(await (await $('.detail-body')).getAttribute('class'), /\bhide-en\b/);
  assert.match(await js("return getComputedStyle(document.querySelector('.sentence[data-index=\"2\"] .en')).filter"), /blur/);
  await js("document.querySelector('#unit-list').focus()");
  await pressKey(Key.ARROW_DOWN);
  assert.equal(await text('.detail-head .eyebrow'), 'Unit02');
  assert.equal(await (await $('.tab.active')).getAttribute('data-tab'), 'sentences');
  assert.equal(await (await $('#hide-en')).isSelected(), true);
  assert.match(await (await $('.detail-body')).getAttribute('class'), /\bhide-en\b/);
  await (await $('label.toggle')).click();
  assert.doesNotMatch(await (await $('.detail-body')).getAttribute('class'), /\bhide-en\b/);

  // Without recordings or picture: a disabled button and the missing-picture note.
  await showSentences('Intro');
  const button = await $('[data-play="0"]');
  assert.equal(await button.isEnabled(), false);
  assert.equal(await button.getAttribute('title'), '음성 파일 없음');
  await showTab('overview');
  assert.equal(await text('.sheet.missing'), '이 유닛의 학습개요 이미지가 아직 없습니다.');

  // A picture removed after the library was read gives the same note, not a broken image.
  unlinkSync(join(app.dataDir, 'images', 'Unit05.png'));
  await clickRow('Unit05');
  await waitFor(async () => (await count('.sheet.missing img')) === 0 && (await count('.sheet.missing')) === 1, 'missing note');
  assert.equal(await text('.sheet.missing'), '이 유닛의 학습개요 이미지가 아직 없습니다.');
});

test('another view stops playback and ignores Ctrl+F; a statistics tile comes back through goToUnit', async () => {
  await showSentences('Unit01');
  await search('zzz');
  await holdPlayback(driver());
  await (await $('[data-play="0"]')).click();
  assert.deepEqual(await playingIndexes(), [0]);

  await (await $('.nav-item[data-view="stats"]')).click();
  await waitFor(() => $('#view-stats.active'), 'the statistics view');
  assert.deepEqual(await playingIndexes(), []);
  await releasePlayback(driver());
  await ctrl('f');
  assert.notEqual(await activeId(), 'unit-search');

  await (await $('#view-stats [data-unit="Unit07"]')).click();
  await waitFor(() => $('#view-library.active'), 'back in the library');
  assert.equal(await js("return document.querySelector('#unit-search').value"), '');
  assert.deepEqual(await rowIds(), ALL_IDS);
  assert.equal(await selectedId(), 'Unit07');
  assert.equal(await text('.detail-head .eyebrow'), 'Unit07');
  assert.equal(await activeId(), 'unit-list');
  await showTab('overview');
});

test('an empty library shows its two-line note, an empty count and no unit', async () => {
  const empty = await startApp();
  try {
    const d = empty.driver;
    await d.wait(until.elementLocated(By.css('#splash.done')), WAIT_MS);
    await (await d.findElement(By.css('.nav-item[data-view="library"]'))).click();
    await d.wait(until.elementLocated(By.css('#view-library.active')), WAIT_MS);
    const note = await d.executeScript(
      "return [...document.querySelectorAll('#unit-list li.empty p')].map((p) => p.textContent)",
    );
    assert.deepEqual(note, ['학습 데이터가 없습니다.', '데이터 관리에서 학습 데이터를 추가해 주세요.']);
    assert.equal(await d.executeScript("return document.querySelector('#unit-count').textContent"), '');
    assert.equal(await (await d.findElement(By.css('#detail .empty'))).getText(), '왼쪽 목록에서 유닛을 선택하세요.');
    // Keys in an empty list change nothing.
    await d.executeScript("document.querySelector('#unit-list').focus()");
    await d.actions().sendKeys(Key.ARROW_DOWN, Key.END, Key.ENTER).perform();
    assert.equal((await d.findElements(By.css('#view-library.active'))).length, 1);
  } finally {
    await empty.quit();
  }
});
