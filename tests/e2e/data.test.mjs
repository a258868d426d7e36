// The data page through the real program, with the real GTK file dialog driven like a person
// would (xdotool types the path into the dialog), and the first start with a shipped archive.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { copyFileSync, rmSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { By, Key } from 'selenium-webdriver';
import {
  OUT_DIR,
  SHIPPED_ARCHIVE_PATH as shippedArchivePath,
  WAIT_MS,
  startApp,
  statesSeen,
  textsOf,
  toastsShown,
  waitForStillness,
  waitForToast,
  waitUntil,
  watchStates,
} from './harness.mjs';
import { makeZip, tempDir, writeDataFolder } from './fixtures.mjs';

const run = promisify(execFile);
const DIALOG_TITLE = '학습 데이터 ZIP 파일 선택';
const NOT_LEARNING_DATA = '학습 데이터 형식의 ZIP 파일이 아닙니다.\n(data/toc.json, data/units.json 이 필요합니다)';

const sentences = (unit, n) =>
  Array.from({ length: n }, (_, i) => ({ ko: `${unit} 문장 ${i + 1}`, en: `Sentence ${i + 1}.` }));

// Archives are built once per run; `bulk` units have enough recordings for an import that
// lasts long enough to be seen (and photographed) while it runs.
function archive(name, units, options = {}) {
  const dir = path.join(tempDir('tovek-pack-'), name);
  writeDataFolder(dir, { units, ...options });
  return makeZip(dir);
}

function helpers(app) {
  const driver = app.driver;
  const $ = (css) => driver.findElement(By.css(css));
  const texts = (css) => textsOf(driver, css);
  const waitFor = (fn, message, timeout = WAIT_MS) => waitUntil(driver, fn, message, timeout);
  const counts = () => texts('#view-data .kv b');
  const chosen = () => $('#view-data .flex:has(#btn-pick) .path').getText();
  return { driver, $, texts, waitFor, counts, chosen };
}

async function dialogWindow() {
  const { stdout } = await run('xdotool', ['search', '--sync', '--onlyvisible', '--name', DIALOG_TITLE], {
    timeout: 20000,
  });
  const win = stdout.trim().split('\n').pop();
  await run('xdotool', ['windowfocus', '--sync', win]);
  return win;
}

const dialogOpen = async () =>
  (await run('xdotool', ['search', '--onlyvisible', '--name', DIALOG_TITLE]).catch(() => null)) !== null;

// Presses `key` until the dialog has closed: the location field completes what was typed
// asynchronously and may take a Return for itself, however long one waits before pressing it.
// Each press goes to the dialog refocused first, and only after a long wait for the last one,
// so a press never lands in the main window (where Return would start an import).
async function closeDialogWith(h, key) {
  await h.driver.sleep(300); // most completions have settled by now; later ones cost a retry
  for (let attempt = 0; attempt < 3; attempt += 1) {
    try {
      await dialogWindow();
    } catch (error) {
      if (!(await dialogOpen())) return; // closed by the press before
      throw error;
    }
    await run('xdotool', ['key', key]);
    try {
      await h.waitFor(async () => !(await dialogOpen()), 'the dialog closes', 5000);
      return;
    } catch {
      // still open: press again
    }
  }
  throw new Error(`the file dialog stayed open after ${key}`);
}

// Opens the dialog with the page's button and types the path into its location field. On a
// busy machine the first typed characters can reach the dialog before its location field has
// the keyboard, leaving a path it refuses; like a person, the test then cancels and types the
// path again. A picture of the screen is kept for each such retry.
async function pickInDialog(h, file) {
  for (let attempt = 1; ; attempt += 1) {
    await h.$('#btn-pick').click();
    await dialogWindow();
    await run('xdotool', ['key', '--clearmodifiers', 'ctrl+l']);
    await run('xdotool', ['type', '--delay', '20', file]);
    try {
      await closeDialogWith(h, 'Return');
      break;
    } catch (error) {
      await run('import', ['-window', 'root', path.join(OUT_DIR, `data-dialog-stuck-${attempt}.png`)]).catch(() => {});
      if (attempt === 3) throw error;
      await closeDialogWith(h, 'Escape');
    }
  }
  await h.waitFor(async () => (await h.chosen()) === file, 'the picked file is shown');
}

async function cancelDialog(h) {
  await h.$('#btn-pick').click();
  await dialogWindow();
  await closeDialogWith(h, 'Escape');
}

// Records what the add-data card shows at every change: the progress note while visible, the
// bar's width and the outcome line.
const RECORD_PROGRESS = `
  window.__seen = [];
  new MutationObserver(() => {
    const note = document.querySelector('#import-text');
    const bar = document.querySelector('#import-bar');
    const result = document.querySelector('#view-data .result');
    window.__seen.push({
      note: note && !note.classList.contains('hidden') ? note.textContent : null,
      width: bar ? bar.style.width : null,
      result: result ? result.innerText : null,
    });
  }).observe(document.querySelector('#view-data'),
    { subtree: true, childList: true, attributes: true, characterData: true });`;

// What the add-data card shows while an import runs, for watchStates: a large archive may still
// finish between two WebDriver calls on a fast machine, so its running states are recorded.
const IMPORT_STATE = `const note = document.querySelector('#import-text');
  const enabled = (id) => !document.querySelector(id)?.disabled;
  return {
    note: note && !note.classList.contains('hidden') ? note.textContent : null,
    pick: enabled('#btn-pick'),
    import: enabled('#btn-import'),
    openDir: enabled('#btn-open-dir'),
  };`;
const BULK_PROGRESS = /^파일 복사 중… \d+ \/ 303$/;

// Waits until the import watched under `name` has shown its progress; returns those states.
async function progressSeen(h, name) {
  const running = async () => (await statesSeen(h.driver, name)).filter((s) => BULK_PROGRESS.test(s.note ?? ''));
  await h.waitFor(async () => (await running()).length > 0, 'progress');
  return running();
}

const outcome = (h) => h.$('#view-data .result').getText();

const waitForOutcome = (h, archivePath) =>
  h.waitFor(() => h.$('#view-data .result'), `the outcome of ${archivePath}`, 2 * WAIT_MS);

async function importAndWait(h, archivePath) {
  await h.$('#btn-import').click();
  await waitForOutcome(h, archivePath);
}

// Studies a one-sentence unit from the library, waits until its record is saved, and returns
// to the library.
async function study(h, unitId, english) {
  const { $, driver, waitFor } = h;
  await $('.nav-item[data-view="library"]').click();
  await $(`.unit-row[data-id="${unitId}"]`).click();
  await driver.actions().sendKeys(Key.ENTER).perform();
  await waitFor(() => $('#view-study.active input.answer'), 'the study opens');
  await $('input.answer').sendKeys(english, Key.ENTER);
  await waitFor(async () => (await $('.summary-unit .tag').getText()) === '학습 기록에 저장됨', 'saved');
  await $('[data-act="library"]').click();
  await waitFor(() => $('#view-library.active'), 'back in the library');
}

describe('adding learning data on the data page', () => {
  let app;
  let h;
  const pack = archive('pack', [
    { id: 'Unit01', title: '첫 만남', sentences: sentences('Unit01', 1) },
    { id: 'Unit02', title: '두 번째', sentences: sentences('Unit02', 9) },
  ], { images: false });
  const notData = path.join(tempDir('tovek-notdata-'), 'photos');
  const notDataZip = makeZip(notData, { 'readme.txt': 'hello', 'pics/cover.png': 'png' });
  const bulk = archive('bulk', [{ id: 'Unit03', title: '대량', sentences: sentences('Unit03', 300) }]);

  before(async () => {
    app = await startApp();
    h = helpers(app);
    await h.waitFor(() => h.$('#view-data.active .page-head'), 'the data page is shown first');
  });

  after(async () => {
    await app?.quit();
  });

  test('an empty data folder opens on the data page with zero counts', async () => {
    const { $, texts, counts, chosen } = h;
    assert.equal(await $('.nav-item.active').getAttribute('data-view'), 'data');
    assert.deepEqual(await texts('#view-data .kv span'), ['유닛', '문장', '음성 파일 없음', '개요 이미지 없음']);
    assert.deepEqual(await counts(), ['0', '0', '0', '0']);
    assert.equal(await $('#view-data .path[title="데이터 폴더"]').getText(), app.dataDir);
    assert.equal(await chosen(), '선택된 파일 없음');
    assert.equal(await $('#btn-import').isEnabled(), false);
    assert.deepEqual(await texts('#view-data .card h3'), [
      '현재 학습 데이터', '학습 데이터 추가', '내 유닛', '유닛 내보내기', '프로그램 정보',
    ]);
    assert.equal(await $('#view-data > .card:last-child p').getText(), 'Tovek English V2 (20261022.2)');
  });

  test('an archive of 2 units and 10 recordings: progress, outcome phrase, counts', async () => {
    const { $, driver, counts, chosen } = h;
    await cancelDialog(h);
    assert.equal(await chosen(), '선택된 파일 없음', 'a cancelled dialog changes nothing');

    await pickInDialog(h, pack);
    assert.equal(await $('#btn-import').isEnabled(), true);
    await driver.executeScript(RECORD_PROGRESS);
    await importAndWait(h, pack);

    assert.equal(await outcome(h), '학습 데이터를 추가했습니다. (새 유닛 2개 · 음성 10개)');
    assert.equal(await $('#view-data .result').getAttribute('class'), 'result ok');
    await waitForToast(driver, 'ok', '학습 데이터를 추가했습니다.', 'toast');
    assert.deepEqual(await counts(), ['2', '10', '0', '2']);
    assert.equal(await chosen(), '선택된 파일 없음');
    assert.equal(await $('#btn-import').isEnabled(), false);
    assert.equal(await $('#btn-pick').isEnabled(), true);

    const seen = await driver.executeScript('return window.__seen');
    const notes = [...new Set(seen.map((s) => s.note).filter(Boolean))];
    const expected = ['준비 중…', ...Array.from({ length: 13 }, (_, i) => `파일 복사 중… ${i} / 12`)];
    assert.deepEqual(notes, expected);
    const full = seen.findIndex((s) => s.width === '100%');
    const shown = seen.findIndex((s) => s.result);
    assert.ok(full >= 0 && full < shown, 'the bar is full before the outcome is shown');
    assert.ok(seen.slice(shown).every((s) => s.note === null), 'the bar and its note hide at the end');
  });

  test('an archive without learning data fails on two lines and stays chosen', async () => {
    const { $, driver, chosen } = h;
    await pickInDialog(h, notDataZip);
    const toastsBefore = (await toastsShown(driver)).length;
    await importAndWait(h, notDataZip);
    assert.deepEqual(
      await driver.executeScript(`const line = document.querySelector('#view-data .result');
        return [line.textContent, getComputedStyle(line).whiteSpace];`),
      [NOT_LEARNING_DATA, 'pre-line'],
    );
    assert.equal(await $('#view-data .result').getAttribute('class'), 'result bad');
    assert.deepEqual((await toastsShown(driver)).slice(toastsBefore), [], 'no toast for a failure');
    assert.equal(await chosen(), notDataZip);
    assert.equal(await $('#btn-import').isEnabled(), true, 'a failed archive can be tried again');
    // Cancelling the dialog keeps the choice and the outcome line.
    await cancelDialog(h);
    assert.equal(await chosen(), notDataZip);
    assert.equal(await driver.executeScript("return document.querySelector('#view-data .result').textContent"), NOT_LEARNING_DATA);
    await waitForStillness(driver, '#view-data .result'); // the outcome line rises into place
    await app.screenshot('data-failure');
  });

  test('a long import keeps its buttons busy and its progress across a visit elsewhere', async () => {
    const { $, driver, waitFor, counts } = h;
    await pickInDialog(h, bulk);
    await watchStates(driver, 'bulk', IMPORT_STATE);
    await $('#btn-import').click();
    for (const running of await progressSeen(h, 'bulk')) {
      assert.deepEqual([running.pick, running.import, running.openDir], [false, false, true], running.note);
    }
    await app.screenshot('data-importing-1280');

    // Away and back while it runs: the page comes back with the bar where it was.
    await $('.nav-item[data-view="stats"]').click();
    await $('.nav-item[data-view="data"]').click();
    // Read in one go: the import may end, and redraw the card, between two WebDriver calls.
    const back = await driver.executeScript(`const note = document.querySelector('#import-text');
      return {
        width: document.querySelector('#import-bar')?.style.width ?? null,
        note: note && !note.classList.contains('hidden') ? note.textContent : null,
        finished: document.querySelector('#view-data .result') !== null,
      };`);
    if (!back.finished) {
      assert.notEqual(back.width, '0', 'the bar keeps its place');
      assert.match(back.note ?? '', BULK_PROGRESS);
    }

    await waitForOutcome(h, bulk);
    assert.equal(await outcome(h), '학습 데이터를 추가했습니다. (새 유닛 1개 · 이미지 1개 · 음성 300개)');
    assert.deepEqual(await counts(), ['3', '310', '0', '2']);
    await waitForStillness(driver, '#view-data .result'); // the outcome line rises into place
    await app.screenshot('data-imported-1280');
  });

  test('the data page during and after an import in a narrow window', async () => {
    const { $, driver, waitFor } = h;
    const window = driver.manage().window();
    const wide = await window.getRect();
    await window.setRect({ x: wide.x, y: wide.y, width: 1000, height: 760 });
    await waitFor(async () => (await driver.executeScript('return innerWidth')) <= 1150, 'narrow window');
    const bulk2 = archive('bulk2', [{ id: 'Unit04', title: '대량 둘', sentences: sentences('Unit04', 300) }]);
    await pickInDialog(h, bulk2);
    await watchStates(driver, 'bulk2', IMPORT_STATE);
    await $('#btn-import').click();
    await progressSeen(h, 'bulk2');
    await app.screenshot('data-importing-narrow');
    await waitForOutcome(h, bulk2);
    await waitForStillness(driver, '#view-data .result'); // the outcome line rises into place
    await app.screenshot('data-imported-narrow');
    await window.setRect(wide);
  });

  test('a newly added unit can be studied', async () => {
    await study(h, 'Unit01', 'Sentence 1.');
  });
});

test('the first start installs the shipped archive; then study, statistics, reset, more data, study', async (t) => {
  copyFileSync(
    archive('shipped', [
      { id: 'Unit01', title: '처음', sentences: sentences('Unit01', 1) },
      { id: 'Unit02', title: '대량', sentences: sentences('Unit02', 300) },
    ]),
    shippedArchivePath,
  );
  t.after(() => rmSync(shippedArchivePath, { force: true }));
  // The installation starts as soon as the page loads and may end before a test could look. The
  // test holds the data folder's writer lock meanwhile, so the installation waits for it; the
  // splash is recorded first, and only then is the lock let go.
  const dataDir = tempDir('tovek-first-start-');
  const lock = await holdWriterLock(dataDir);
  t.after(() => lock.release());
  const app = await startApp({ dataDir });
  t.after(() => app.quit());
  const h = helpers(app);
  await h.driver.executeScript(`
    const text = document.querySelector('#splash-text');
    window.__splash = [text.textContent];
    new MutationObserver(() => window.__splash.push(text.textContent))
      .observe(text, { childList: true, characterData: true, subtree: true });`);
  lock.release();
  await waitForToast(
    h.driver,
    'ok',
    '기본 학습 데이터를 설치했습니다. (새 유닛 2개 · 이미지 2개 · 음성 301개)',
    'the install toast',
    30000,
  );
  const splash = await h.driver.executeScript('return window.__splash');
  const percents = splash.map((s) => /^학습 데이터 준비 중… (\d+)%$/.exec(s)?.[1]).filter(Boolean).map(Number);
  assert.ok(percents.some((p) => p > 0 && p < 100), `a rising percentage, saw ${splash.join(' | ')}`);
  assert.deepEqual(percents, [...percents].sort((a, b) => a - b));
  assert.equal(percents.at(-1), 100);
  assert.equal(splash.at(-1), '불러오는 중…');
  assert.equal(await h.$('#view-library.active #unit-list .unit-row').getAttribute('data-id'), 'Unit01');
  assert.equal(await h.driver.executeScript('return document.activeElement.id'), 'unit-list');

  // The rest of a learner's road: study, see it counted, reset, add more units, study those.
  const { $, driver, waitFor } = h;
  await study(h, 'Unit01', 'Sentence 1.');
  await $('.nav-item[data-view="stats"]').click();
  await waitFor(async () => (await $('.tile[data-unit="Unit01"]').getAttribute('class')) === 'tile good', 'counted');
  assert.equal((await h.texts('#view-stats tbody tr')).length, 1);
  await $('#btn-reset-history').click();
  await waitFor(() => driver.executeScript("return document.querySelector('#confirm').open"), 'asked');
  await $('#confirm-ok').click();
  await waitFor(() => $('#view-stats .empty'), 'the history is empty');

  await $('.nav-item[data-view="data"]').click();
  await pickInDialog(h, archive('more', [{ id: 'Unit05', title: '추가', sentences: sentences('Unit05', 1) }]));
  await importAndWait(h, 'more');
  assert.equal(await outcome(h), '학습 데이터를 추가했습니다. (새 유닛 1개 · 이미지 1개 · 음성 1개)');
  await study(h, 'Unit05', 'Sentence 1.');
});

// Takes the lock every writer of a data folder takes (flock on the folder itself) in a process
// of its own, as another copy of the program would, until release() is called.
async function holdWriterLock(dataDir) {
  const holder = spawn('flock', ['--exclusive', dataDir, '-c', 'echo held; exec cat >/dev/null'], {
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  await new Promise((resolve, reject) => {
    holder.once('error', reject);
    holder.once('exit', (code) => reject(new Error(`flock ended with ${code}`)));
    holder.stdout.once('data', resolve);
  });
  holder.removeAllListeners('exit');
  return { release: () => holder.stdin.end() };
}
