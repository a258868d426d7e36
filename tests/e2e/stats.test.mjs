// The statistics page through the real program: the empty history, two real studies with the
// table order, the unit map and its tiles, the reset with its backup, and a hand-edited history.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { By, Key, until } from 'selenium-webdriver';
import { WAIT_MS, startApp, textsOf, waitForToast, waitUntil } from './harness.mjs';
import { tempDir, writeDataFolder } from './fixtures.mjs';

const UNITS = [
  {
    id: 'Unit01',
    title: '인사하기',
    sentences: [
      { ko: '안녕하세요.', en: 'Hello.' },
      { ko: '만나서 반가워요.', en: 'Nice to meet you.' },
    ],
  },
  { id: 'Unit02', title: '길 묻기', sentences: [{ ko: '역이 어디예요?', en: 'Where is the station?' }] },
  { id: 'Unit03', title: '쇼핑', sentences: [{ ko: '얼마예요?', en: 'How much is it?' }] },
];

const DATE = /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/;

function helpers(app) {
  const driver = app.driver;
  const $ = (css) => driver.findElement(By.css(css));
  const texts = (css) => textsOf(driver, css);
  const waitFor = (fn, message, timeout = WAIT_MS) => waitUntil(driver, fn, message, timeout);
  const showStats = async () => {
    await $('.nav-item[data-view="stats"]').click();
    await waitFor(() => $('#view-stats.active .page-head'), 'the statistics view is shown');
  };
  const tableRows = () =>
    driver.executeScript(`return [...document.querySelectorAll('#view-stats tbody tr')].map((tr) =>
      [...tr.cells].map((td) => td.innerText.trim()));`);
  return { driver, $, texts, waitFor, showStats, tableRows };
}

const dataFile = (dataDir, name) => join(dataDir, 'data', name);

describe('studies, the unit map and the reset', () => {
  let app;
  let h;

  before(async () => {
    const dataDir = tempDir('tovek-stats-');
    writeDataFolder(dataDir, { units: UNITS });
    app = await startApp({ dataDir });
    h = helpers(app);
    await h.waitFor(() => h.$('#unit-list .unit-row'), 'the library is listed');
  });

  after(async () => {
    await app?.quit();
  });

  // One session through the study screen; each answer is the English or null for three misses.
  async function study(unitId, answers) {
    const { driver, $, waitFor } = h;
    await $('.nav-item[data-view="library"]').click();
    await $(`.unit-row[data-id="${unitId}"]`).click();
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitFor(() => $('#view-study.active input.answer'), `the study of ${unitId} opens`);
    for (const [i, english] of answers.entries()) {
      await waitFor(async () => (await $('.study-count').getText()) === `${i + 1} / ${answers.length}`, 'question');
      const input = await $('input.answer');
      if (english) {
        await input.sendKeys(english, Key.ENTER);
        continue;
      }
      for (let miss = 1; miss <= 3; miss += 1) {
        await input.clear();
        await input.sendKeys('no idea at all', Key.ENTER);
        await waitFor(async () => (await driver.findElements(By.css('.dot.used'))).length === miss, 'a miss');
      }
      await waitFor(async () => (await $('[data-act="submit"]').getText()) === '다음 →', 'the reveal');
      await driver.actions().sendKeys(Key.ENTER).perform();
    }
    await waitFor(async () => (await $('.summary-unit .tag').getText()) === '학습 기록에 저장됨', 'saved');
    // Leaving the summary returns to the library.
    await $('[data-act="library"]').click();
    await waitFor(() => $('#view-library.active'), 'back in the library');
  }

  test('an empty history: zero figures, uncoloured tiles, the empty table and no reset', async () => {
    const { $, texts, showStats, driver } = h;
    await showStats();
    assert.equal(await $('#view-stats .page-head h2').getText(), '학습 현황');
    assert.equal(await $('#view-stats .page-head p').getText(), '아직 학습 기록이 없습니다.');
    assert.equal(await $('#btn-reset-history').isEnabled(), false);
    assert.deepEqual(await texts('.stat .stat-value'), ['0', '0 / 3', '0초', '-']);
    assert.deepEqual(await texts('.stat .stat-label'), ['총 학습 횟수', '학습한 유닛', '총 학습 시간', '평균 정답률']);
    assert.deepEqual(await texts('.stat .stat-note'), ['회', '정답률 90% 이상 0개']);
    const tiles = await driver.executeScript(`return [...document.querySelectorAll('.tile')].map((t) =>
      [t.textContent, t.className, t.title]);`);
    assert.deepEqual(tiles, [
      ['01', 'tile', 'Unit01 인사하기\n미학습'],
      ['02', 'tile', 'Unit02 길 묻기\n미학습'],
      ['03', 'tile', 'Unit03 쇼핑\n미학습'],
    ]);
    assert.deepEqual(await texts('.legend > span'), ['90% 이상', '70~89%', '70% 미만', '미학습']);
    assert.equal(await $('#view-stats .empty').getText(), '유닛을 선택해 학습을 시작해 보세요.');
    // The most missed sentences and the memory model come from the review log, read after the
    // view is shown.
    await h.waitFor(() => $('#missed-sentences .card'), 'the most missed sentences');
    await h.waitFor(() => $('#memory-stats .card'), 'the memory model');
    assert.deepEqual(await texts('#view-stats .card h3'), [
      '학습 달력 · 최근 26주, 하루에 푼 문장 수',
      '유닛별 학습 지도 · 최고 정답률 기준, 누르면 해당 유닛으로 이동',
      '학습 기록 · 0건',
      '자주 틀리는 문장 · 최근에 많이 틀린 순서로 최대 20문장',
      '내가 정답으로 인정한 답 · 이 컴퓨터에서 정답으로 채점합니다',
      '기억 모델',
      '복습 설정',
    ]);
    assert.match(await $('#missed-sentences .note').getText(), /^아직 틀린 문장이 없습니다/);
  });

  test('after two studies: newest record first, last study, figures and tile colours', async () => {
    const { $, texts, showStats, tableRows, driver } = h;
    await study('Unit01', ['Hello.', null]);
    await study('Unit02', ['Where is the station?']);
    await showStats();

    const rows = await tableRows();
    assert.equal(rows.length, 2);
    assert.deepEqual(
      rows.map((cells) => cells.slice(1, 6)),
      [
        ['Unit02', '길 묻기', '1', '0', '100%'],
        ['Unit01', '인사하기', '2', '1', '50%'],
      ],
    );
    for (const cells of rows) {
      assert.match(cells[0], DATE);
      assert.match(cells[6], /^\d+초$|^\d+분 \d+초$/);
    }
    assert.deepEqual(await texts('#view-stats thead th'), ['학습일', '유닛', '제목', '문제', '틀림', '정답률', '학습 시간']);
    const badges = await driver.executeScript(
      "return [...document.querySelectorAll('#view-stats tbody .score')].map((b) => b.className);",
    );
    assert.deepEqual(badges, ['score good', 'score low']);

    const head = await $('#view-stats .page-head p').getText();
    assert.match(head, /^마지막 학습: \d{4}-\d\d-\d\d \d\d:\d\d:\d\d · Unit02$/);
    assert.equal(head.slice('마지막 학습: '.length, -' · Unit02'.length), rows[0][0]);

    assert.deepEqual((await texts('.stat .stat-value')).filter((_, i) => i !== 2), ['2', '2 / 3', '75%']);
    assert.deepEqual(await texts('.stat .stat-note'), ['회', '정답률 90% 이상 1개']);
    const tiles = await driver.executeScript(`return [...document.querySelectorAll('.tile')].map((t) =>
      [t.className, t.title]);`);
    assert.deepEqual(tiles, [
      ['tile low', 'Unit01 인사하기\n1회 학습 · 최고 50% · 평균 50%'],
      ['tile good', 'Unit02 길 묻기\n1회 학습 · 최고 100% · 평균 100%'],
      ['tile', 'Unit03 쇼핑\n미학습'],
    ]);
    assert.equal(await $('#btn-reset-history').isEnabled(), true);
    assert.deepEqual((await texts('#view-stats .card h3'))[2], '학습 기록 · 2건');
    await app.screenshot('stats-1280');

    const window = driver.manage().window();
    const wide = await window.getRect();
    // Moves come with every resize: a size alone is never applied without a window manager.
    await window.setRect({ x: wide.x, y: wide.y, width: 1000, height: 760 });
    await h.waitFor(async () => (await driver.executeScript('return innerWidth')) <= 1150, 'narrow window');
    await app.screenshot('stats-narrow');
    await window.setRect(wide);
  });

  test('a tile opens its unit in the library', async () => {
    const { $, driver, waitFor, showStats } = h;
    await $('.tile[data-unit="Unit02"]').click();
    await waitFor(() => $('#view-library.active'), 'the library view is shown');
    assert.equal(await $('.unit-row.selected').getAttribute('data-id'), 'Unit02');
    assert.equal(await $('.nav-item.active').getAttribute('data-view'), 'library');
    assert.equal(await driver.executeScript('return document.activeElement.id'), 'unit-list');

    // The tiles are buttons, so the keyboard reaches them too.
    await showStats();
    await driver.executeScript("document.querySelector('.tile[data-unit=\"Unit03\"]').focus()");
    await driver.actions().sendKeys(Key.ENTER).perform();
    await waitFor(() => $('#view-library.active'), 'the library view is shown again');
    assert.equal(await $('.unit-row.selected').getAttribute('data-id'), 'Unit03');
  });

  test('the reset asks first, keeps a backup and reports it', async () => {
    const { $, driver, waitFor, showStats, tableRows } = h;
    await showStats();
    const before = readFileSync(dataFile(app.dataDir, 'status.json'), 'utf8');

    await $('#btn-reset-history').click();
    await waitFor(() => driver.executeScript("return document.querySelector('#confirm').open"), 'asked');
    assert.equal(await $('#confirm-title').getText(), '학습 기록을 초기화할까요?');
    assert.deepEqual(
      await driver.executeScript(`const body = document.querySelector('#confirm-body');
        return [body.textContent, getComputedStyle(body).whiteSpace];`),
      ['모든 학습 기록과 복습 기록이 지워집니다. 내가 정답으로 인정한 답은 남습니다.\n지우기 전의 기록은 데이터 폴더에 백업 파일로 남겨 둡니다.', 'pre-line'],
    );
    await app.screenshot('stats-reset-confirm');
    assert.equal(await $('#confirm-ok').getText(), '초기화');
    assert.equal(await $('#confirm-ok').getAttribute('class'), 'btn danger');
    await $('#confirm button[value="cancel"]').click();
    await driver.sleep(300);
    assert.equal((await tableRows()).length, 2, 'a cancelled reset changes nothing');
    assert.equal(readFileSync(dataFile(app.dataDir, 'status.json'), 'utf8'), before);

    await $('#btn-reset-history').click();
    await waitFor(() => driver.executeScript("return document.querySelector('#confirm').open"), 'asked again');
    await $('#confirm-ok').click();
    await waitForToast(driver, 'ok', '학습 기록과 복습 기록을 초기화했습니다. (백업 파일 저장됨)', 'the reset toast');
    assert.equal(await $('#view-stats .page-head p').getText(), '아직 학습 기록이 없습니다.');
    assert.equal(await $('#btn-reset-history').isEnabled(), false);
    assert.equal(await $('#view-stats .empty').getText(), '유닛을 선택해 학습을 시작해 보세요.');
    assert.equal(readFileSync(dataFile(app.dataDir, 'status.json'), 'utf8'), '{}');
    const backups = readdirSync(join(app.dataDir, 'data')).filter((n) => /^status\.backup-\d{8}-\d{6}\.json$/.test(n));
    assert.equal(backups.length, 1);
    assert.equal(readFileSync(dataFile(app.dataDir, backups[0]), 'utf8'), before);
  });
});

test('a hand-edited history is drawn without failing and shown as stored', async (t) => {
  const dataDir = tempDir('tovek-stats-odd-');
  writeDataFolder(dataDir, {
    units: [{ id: 'Unit01', title: '<b>굵게</b> & 인사', sentences: [{ ko: '안녕', en: 'Hi.' }] }],
    images: false,
    audio: false,
  });
  const markup = '<img src=x onerror="document.title=1">';
  const history = [
    null,
    7,
    'text',
    ['Unit01'],
    { 유닛명: 'unit 1', 학습일: '2026-01-01 09:00:00', 학습시간: '0:01:00.5', 총문제수: '3', 틀린문제수: '5', 정답률: '89.6%' },
    { 유닛명: 'Unit09', 학습일: markup, 총문제수: '0', 틀린문제수: '4', 정답률: 'abc' },
    { 유닛명: { odd: true }, 학습시간: 12, 총문제수: 10, 틀린문제수: 'two', 정답률: 150 },
  ];
  writeFileSync(dataFile(dataDir, 'status.json'), JSON.stringify({ 학습결과: history }));
  const app = await startApp({ dataDir });
  t.after(() => app.quit());
  const h = helpers(app);
  await h.waitFor(() => h.$('#unit-list .unit-row'), 'the library is listed');
  await h.showStats();

  assert.deepEqual(await h.tableRows(), [
    ['', '', '', '10', '0', '100%', '0초'],
    [markup, 'Unit09', '', '0', '4', '0%', '0초'],
    ['2026-01-01 09:00:00', 'Unit01', '<b>굵게</b> & 인사', '3', '3', '90%', '1분 1초'],
  ]);
  assert.equal(await h.driver.executeScript("return document.querySelectorAll('#view-stats img, #view-stats td b').length"), 0);
  assert.notEqual(await h.driver.getTitle(), '1');
  const badges = await h.driver.executeScript(
    "return [...document.querySelectorAll('#view-stats tbody .score')].map((b) => b.className);",
  );
  assert.deepEqual(badges, ['score good', 'score low', 'score mid'], '89.6% reads 90% but stays amber');
  assert.equal(
    await h.driver.executeScript("return document.querySelector('#view-stats .page-head p').textContent"),
    '마지막 학습:  · ',
  );
  assert.deepEqual(await h.texts('.stat .stat-value'), ['3', '1 / 1', '1분 1초', '63%']);
  assert.equal(await h.$('.tile').getAttribute('class'), 'tile mid');

  // The file changed behind the page's back: the reset then makes no backup and says so.
  rmSync(dataFile(dataDir, 'status.json'));
  await h.$('#btn-reset-history').click();
  await h.waitFor(() => h.driver.executeScript("return document.querySelector('#confirm').open"), 'asked');
  await h.$('#confirm-ok').click();
  await waitForToast(h.driver, 'ok', '학습 기록과 복습 기록을 초기화했습니다.', 'plain toast');
  assert.equal(existsSync(dataFile(dataDir, 'status.json')), true);
  assert.deepEqual(readdirSync(join(dataDir, 'data')).filter((n) => n.startsWith('status.backup-')), []);
});
