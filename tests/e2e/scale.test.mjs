// The page with a thousand-unit course and ten thousand study records (the benchmark's data):
// the list filters and moves as with a small course while drawing only what is on screen, every
// record can be reached by scrolling the table to its end, and the study calendar shows the days.
// Behaviour only; the times are measured by bench/page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { REPO_DIR, startApp, waitUntil } from './harness.mjs';
import { tempDir } from './fixtures.mjs';

const UNITS = 1000;
const RECORDS = 10000;
// Reading a thousand units with thirty recordings each takes a while on a busy machine.
const LOAD_MS = 90000;
// The list and the table draw a screenful and a margin, far fewer rows than they hold.
const MOST_DRAWN = 120;

let app;
let history;

before(async () => {
  const out = tempDir('tovek-scale-');
  execFileSync(join(REPO_DIR, 'bench/make-dataset'), ['--units', String(UNITS), '--records', String(RECORDS), '--out', out]);
  history = JSON.parse(readFileSync(join(out, 'folder/data/status.json'), 'utf8'))['학습결과'];
  app = await startApp({ dataDir: join(out, 'folder') });
  await waitFor(() => js("return document.querySelector('#splash.done') && document.querySelector('.unit-row') !== null"), 'the library is listed', LOAD_MS);
});

after(async () => {
  await app?.quit();
});

const driver = () => app.driver;
const $ = (css) => driver().findElement(By.css(css));
const js = (body, ...args) => driver().executeScript(body, ...args);
const waitFor = (fn, message, timeout = 10000) => waitUntil(driver(), fn, message, timeout);
const pressKey = (...keys) => driver().actions().sendKeys(...keys).perform();
const selectedId = () => js("return document.querySelector('.unit-row.selected')?.dataset.id ?? null");
const rowIds = () => js("return [...document.querySelectorAll('.unit-row')].map((row) => row.dataset.id)");
const unitKey = (n) => `Unit${String(n).padStart(2, '0')}`;

// The selected row is drawn and lies wholly inside the list's visible box.
const selectedRowInView = () =>
  js(`const row = document.querySelector('.unit-row.selected');
    if (!row) return false;
    const box = document.querySelector('#unit-list').getBoundingClientRect();
    const r = row.getBoundingClientRect();
    return r.top >= box.top - 1 && r.bottom <= box.bottom + 1;`);

async function search(words) {
  await $('#unit-search').click();
  await pressKey(Key.ESCAPE);
  if (words) await pressKey(words);
}

test('the list of a thousand units draws a window, filters and moves with the keyboard', async () => {
  assert.equal(await (await $('#unit-count')).getText(), String(UNITS));
  const drawn = await rowIds();
  assert.ok(drawn.length > 5 && drawn.length < MOST_DRAWN, `${drawn.length} rows drawn`);
  assert.deepEqual(drawn.slice(0, 3), ['Unit01', 'Unit02', 'Unit03']);
  assert.equal(await js("return document.querySelector('#unit-list li[aria-posinset]').getAttribute('aria-setsize')"), String(UNITS));
  await app.screenshot('scale-library');

  await js("document.querySelector('#unit-list').focus()");
  const moves = [
    [Key.END, unitKey(UNITS)],
    [Key.ARROW_UP, unitKey(UNITS - 1)],
    [Key.HOME, 'Unit01'],
    [Key.PAGE_DOWN, 'Unit09'],
    [Key.ARROW_DOWN, 'Unit10'],
  ];
  for (const [key, expected] of moves) {
    await pressKey(key);
    assert.equal(await selectedId(), expected);
    assert.equal(await selectedRowInView(), true, `${expected} is scrolled into view`);
    assert.equal(await (await $('.detail-head .eyebrow')).getText(), expected, 'the detail pane follows');
  }

  // Scrolling by hand to the end draws the last units.
  await js("const list = document.querySelector('#unit-list'); list.scrollTop = list.scrollHeight;");
  await waitFor(async () => (await rowIds()).at(-1) === unitKey(UNITS), 'the last unit is drawn');

  // A number finds its unit (titles end in their number too); the hidden selection moves to it.
  await search('999');
  assert.deepEqual(await rowIds(), ['Unit999']);
  assert.equal(await selectedId(), 'Unit999');

  // A key prefix: Unit50–59 and Unit500–599, of which only a window is drawn.
  await search('unit5');
  assert.equal(await js("return document.querySelector('#unit-list li[aria-posinset]').getAttribute('aria-setsize')"), '110');
  assert.equal(await selectedId(), 'Unit50');
  await js("document.querySelector('#unit-list').focus()");
  await pressKey(Key.END);
  assert.equal(await selectedId(), 'Unit599');
  assert.equal(await selectedRowInView(), true);
  assert.ok((await rowIds()).length < 110);

  await search('없는 제목');
  assert.deepEqual(
    await js("return [...document.querySelectorAll('#unit-list li.empty')].map((li) => li.textContent)"),
    ["'없는 제목' 검색 결과가 없습니다."],
  );
  assert.equal(await selectedId(), null, 'no row is drawn while nothing matches');
  assert.equal(await (await $('.detail-head .eyebrow')).getText(), 'Unit599', 'the selection is kept');

  await search('');
  assert.equal(await (await $('#unit-count')).getText(), String(UNITS));
  assert.equal((await rowIds()).length < MOST_DRAWN, true);
});

// The rows drawn in the record table as [row index, cells].
const drawnRecords = () =>
  js(`return [...document.querySelectorAll('#view-stats tbody tr')].map((tr) =>
    [Number(tr.getAttribute('aria-rowindex')), [...tr.cells].map((td) => td.textContent.trim())]);`);

// Row index r (the header is 1) shows the (r - 1)th newest record.
const recordAt = (rowIndex) => history[history.length - (rowIndex - 1)];

function assertRowsMatchHistory(rows) {
  assert.ok(rows.length > 5 && rows.length < MOST_DRAWN, `${rows.length} rows drawn`);
  for (const [i, [rowIndex, cells]] of rows.entries()) {
    if (i > 0) assert.equal(rowIndex, rows[i - 1][0] + 1, 'drawn rows are consecutive');
    const record = recordAt(rowIndex);
    assert.equal(cells[0], record['학습일']);
    assert.equal(cells[1], record['유닛명']);
    assert.equal(cells[3], record['총문제수']);
  }
}

test('the record table holds every record: newest first, the oldest at the end of the scroll', async () => {
  await $('.nav-item[data-view="stats"]').click();
  await waitFor(() => $('#view-stats.active .table-wrap tbody tr'), 'the statistics view is drawn', 30000);
  const headings = await js("return [...document.querySelectorAll('#view-stats .card h3')].map((h) => h.textContent)");
  assert.ok(headings.includes(`학습 기록 · ${RECORDS}건`), headings.join(' | '));
  assert.equal(await js("return document.querySelector('table.records').getAttribute('aria-rowcount')"), String(RECORDS + 1));
  assert.deepEqual(
    await js("return [...document.querySelectorAll('table.records th')].map((th) => [th.textContent, th.scope])"),
    [['학습일', 'col'], ['유닛', 'col'], ['제목', 'col'], ['문제', 'col'], ['틀림', 'col'], ['정답률', 'col'], ['학습 시간', 'col']],
  );

  const first = await drawnRecords();
  assert.equal(first[0][0], 2);
  assertRowsMatchHistory(first);

  await js("const wrap = document.querySelector('.table-wrap'); wrap.scrollTop = wrap.scrollHeight / 2;");
  await waitFor(async () => (await drawnRecords())[0][0] > 1000, 'the middle of the table is drawn');
  assertRowsMatchHistory(await drawnRecords());

  await js("const wrap = document.querySelector('.table-wrap'); wrap.scrollTop = wrap.scrollHeight;");
  await waitFor(async () => (await drawnRecords()).at(-1)[0] === RECORDS + 1, 'the oldest record is drawn');
  const last = await drawnRecords();
  assertRowsMatchHistory(last);
  assert.equal(last.at(-1)[1][0], history[0]['학습일']);
  // The oldest row is really on screen, below the header that stays at the top.
  const placement = await js(`const wrap = document.querySelector('.table-wrap').getBoundingClientRect();
    const rows = document.querySelectorAll('#view-stats tbody tr');
    const oldest = rows[rows.length - 1].getBoundingClientRect();
    const head = document.querySelector('table.records th').getBoundingClientRect();
    return [oldest.bottom <= wrap.bottom + 1, oldest.top >= head.bottom - 1, head.top >= wrap.top - 1];`);
  assert.deepEqual(placement, [true, true, true]);
});

const DAY_MS = 86_400_000;
const isoDay = (ms) => new Date(ms).toISOString().slice(0, 10);

test('the study calendar: 26 weeks of days up to today, the figures of each day and the streak', async () => {
  const today = await js("const d = new Date(); return [d.getFullYear(), d.getMonth() + 1, d.getDate()]");
  const todayMs = Date.UTC(today[0], today[1] - 1, today[2]);
  const weekday = new Date(todayMs).getUTCDay();
  const byDay = new Map();
  for (const record of history) {
    const day = record['학습일'].slice(0, 10);
    const entry = byDay.get(day) ?? { sentences: 0, sessions: 0 };
    entry.sentences += Number(record['총문제수']);
    entry.sessions += 1;
    byDay.set(day, entry);
  }

  const cells = await js(`return [...document.querySelectorAll('.calendar [data-date]')].map((c) =>
    [c.dataset.date, c.className, c.getAttribute('aria-label'), c.title]);`);
  assert.equal(cells.length, 25 * 7 + weekday + 1);
  assert.equal(cells[0][0], isoDay(todayMs - (weekday + 25 * 7) * DAY_MS), 'it starts on a Sunday 25 weeks back');
  assert.equal(cells.at(-1)[0], isoDay(todayMs));
  assert.deepEqual(cells.filter(([, cls]) => /\btoday\b/.test(cls)).map(([date]) => date), [isoDay(todayMs)]);
  for (const [i, [date, cls, label, title]] of cells.entries()) {
    assert.equal(date, isoDay(todayMs - (cells.length - 1 - i) * DAY_MS), 'one cell a day, in order');
    assert.equal(title, label);
    const [year, month, day] = date.split('-').map(Number);
    assert.ok(label.startsWith(`${year}년 ${month}월 ${day}일 `), label);
    const entry = byDay.get(date);
    if (entry) {
      assert.ok(label.endsWith(` · ${entry.sentences}문장 · ${entry.sessions}회 학습`), label);
      assert.match(cls, /\blv[1-4]\b/);
    } else {
      assert.ok(label.endsWith(' · 학습 없음'), label);
      assert.match(cls, /\blv0\b/);
    }
  }

  let streak = 0;
  let day = byDay.has(isoDay(todayMs)) ? todayMs : todayMs - DAY_MS;
  while (byDay.has(isoDay(day))) {
    streak += 1;
    day -= DAY_MS;
  }
  assert.equal(await (await $('.streak')).getText(), `연속 학습 ${streak}일`);
  await app.screenshot('scale-stats');
});

const drawnTiles = () => js("return [...document.querySelectorAll('#view-stats .tile')].map((t) => [Number(t.dataset.index), t.dataset.unit, t.tabIndex])");
const focusedTile = () => js('return document.activeElement.dataset?.unit ?? null');

test('the unit map draws the rows in view, is one tab stop, and every tile is reached with the keys', async () => {
  await waitFor(() => $('#view-stats.active .tile'), 'the unit map is drawn', 30000);
  const drawn = await drawnTiles();
  assert.ok(drawn.length >= 20 && drawn.length < UNITS / 2, `${drawn.length} tiles drawn`);
  assert.deepEqual(drawn.map(([index]) => index), drawn.map((_, i) => i), 'the first rows, in order');
  assert.deepEqual(drawn.filter(([, , tab]) => tab === 0).map(([, unit]) => unit), [unitKey(1)], 'one tab stop');
  assert.equal(await js("return document.querySelector('#view-stats .tiles').getAttribute('aria-label')"), `유닛 ${UNITS}개`);

  await js("document.querySelector('#view-stats .tile[data-index=\"0\"]').focus()");
  await pressKey(Key.END);
  await waitFor(async () => (await focusedTile()) === unitKey(UNITS), 'End reaches the last unit');
  await pressKey(Key.ARROW_LEFT);
  await waitFor(async () => (await focusedTile()) === unitKey(UNITS - 1), 'ArrowLeft the one before');
  const cols = await js("return Number(getComputedStyle(document.querySelector('#view-stats .tiles')).getPropertyValue('--tile-cols'))");
  await pressKey(Key.ARROW_UP);
  await waitFor(async () => (await focusedTile()) === unitKey(UNITS - 1 - cols), 'ArrowUp the row above');
  assert.deepEqual((await drawnTiles()).filter(([, , tab]) => tab === 0).map(([, unit]) => unit), [unitKey(UNITS - 1 - cols)]);
  await pressKey(Key.HOME);
  await waitFor(async () => (await focusedTile()) === unitKey(1), 'Home the first unit');

  await pressKey(Key.END, Key.ENTER);
  await waitFor(() => js("return document.querySelector('#view-library.active') !== null"), 'the library is shown');
  assert.equal(await selectedId(), unitKey(UNITS));
  await waitFor(selectedRowInView, 'the last unit is in view in the list');
});
