// Making a unit in the real window: rows pasted from a spreadsheet fill the editor, saving
// records the sentences and draws the picture, the new unit is studied with its recording
// played, and its export, imported into an empty data folder, gives the same unit byte for byte.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { REPO_DIR, WAIT_MS, startApp, waitForLibraryKeepingFrames, waitUntil, watchPlayback } from './harness.mjs';
import { tempDir, writeDataFolder } from './fixtures.mjs';
import { assertAccessible } from './axe.mjs';

const CLI = path.join(REPO_DIR, 'build/tovek-cli');
const EXISTING = { id: 'Unit01', title: '인사', sentences: [{ ko: '안녕.', en: 'Hi.' }] };
// As a spreadsheet puts rows on the clipboard: tab-separated, with its header row.
const PASTED = '한국어\t영어\t허용답안\n저는 학교에 걸어가요.\tI walk to school.\t[I|We] walk to school.\n'
  + '저는 버스를 타요.\tI take the bus.\t\n';

// The save dialog is the desktop's own; its answer is replaced by `file`.
const CHOOSE_FILE = `const file = arguments[0];
  const shell = window.webkit.messageHandlers.tovekShell;
  const post = shell.postMessage.bind(shell);
  shell.postMessage = (message) =>
    (message.op === 'chooseExportZip' ? Promise.resolve(JSON.stringify(file)) : post(message));`;

const PASTE = `const [css, text] = arguments;
  const data = new DataTransfer();
  data.setData('text/plain', text);
  document.querySelector(css).dispatchEvent(
    new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));`;

let app;
const driver = () => app.driver;
const $ = (css) => driver().findElement(By.css(css));
const waitFor = (fn, message, timeout = WAIT_MS) => waitUntil(driver(), fn, message, timeout);
const value = (css) => driver().executeScript('return document.querySelector(arguments[0]).value', css);
const resultText = () => driver().executeScript("return document.querySelector('#unit-editor .result')?.innerText ?? ''");

before(async () => {
  const dataDir = writeDataFolder(tempDir('tovek-editor-'), { units: [EXISTING] });
  app = await startApp({ dataDir });
  await waitForLibraryKeepingFrames(driver());
});

after(async () => {
  await app?.quit();
});

test('a unit made from pasted rows is saved, studied, exported and imported unchanged', { timeout: 240000 }, async () => {
  await $('[data-view="data"]').click();
  await $('#btn-unit-new').click();
  await waitFor(async () => (await driver().executeScript('return document.activeElement.id')) === 'ue-title',
    'the title field has the focus');
  await $('#ue-title').sendKeys('등굣길');
  await $('#ue-point').sendKeys('현재시제');
  await driver().executeScript(PASTE, '#ue-0-ko', PASTED);
  assert.equal(await value('#ue-0-ko'), '저는 학교에 걸어가요.');
  assert.equal(await value('#ue-0-answers'), '[I|We] walk to school.');
  assert.equal(await value('#ue-1-en'), 'I take the bus.');
  assert.equal((await driver().findElements(By.css('.unit-table tbody tr'))).length, 2);
  await assertAccessible(driver(), 'the unit editor with pasted rows');

  await $('#btn-unit-save').click();
  await waitFor(async () => (await resultText()).startsWith('Unit02을(를) 저장했습니다.'), 'the unit is saved', 120000);
  assert.match(await resultText(), /새 녹음 2개/);
  assert.ok(existsSync(path.join(app.dataDir, 'mp3/Unit02_1.mp3')));
  assert.ok(existsSync(path.join(app.dataDir, 'images/Unit02.png')));

  // Studied like any unit: a right answer plays the new recording.
  await $('[data-view="library"]').click();
  await $('.unit-row[data-id="Unit02"]').click();
  await watchPlayback(driver());
  // The page fetches each recording and plays it from memory; the fetches name the files.
  await driver().executeScript(`const fetchFile = window.fetch;
    window.__fetched = [];
    window.fetch = (url, ...rest) => (window.__fetched.push(String(url)), fetchFile(url, ...rest));`);
  await driver().executeScript("document.querySelector('#unit-list').focus()");
  await driver().actions().sendKeys(Key.ENTER).perform();
  await waitFor(() => $('#view-study.active'), 'the study view opens');
  const input = await $('input.answer');
  await input.sendKeys('i walk to school', Key.ENTER);
  await waitFor(async () => (await $('.fb-title').getText()) === '정답입니다!', 'the answer is right');
  await waitFor(
    () => driver().executeScript(
      "return window.__playback.plays > 0 && window.__fetched.some((url) => url.endsWith('Unit02_1.mp3'))",
    ),
    'the made recording is played',
  );
  await driver().actions().sendKeys(Key.ESCAPE).perform();

  const archive = path.join(tempDir('tovek-export-'), 'Unit02.zip');
  await $('[data-view="data"]').click();
  await driver().executeScript(CHOOSE_FILE, archive);
  await $('input[data-export="Unit02"]').click();
  await $('#btn-unit-export').click();
  await waitFor(async () => (await resultText()).startsWith('유닛 1개를 내보냈습니다'), 'the export is written');

  const empty = tempDir('tovek-import-');
  execFileSync(CLI, ['import_data', JSON.stringify({ path: archive })], { env: { ...process.env, TOVEK_DATA_DIR: empty } });
  for (const file of ['data/toc.json', 'data/units.json']) {
    const read = (dir) => JSON.parse(readFileSync(path.join(dir, file), 'utf8')).Unit02;
    assert.deepEqual(read(empty), read(app.dataDir), file);
  }
  for (const file of ['images/Unit02.png', 'mp3/Unit02_1.mp3', 'mp3/Unit02_2.mp3']) {
    assert.ok(readFileSync(path.join(empty, file)).equals(readFileSync(path.join(app.dataDir, file))), file);
  }
});

test('a malformed answer pattern is refused under its row with the cursor on the faulty character', { timeout: 60000 }, async () => {
  await $('[data-view="data"]').click();
  await $('#btn-unit-new').click();
  await $('#ue-title').sendKeys('괄호 연습');
  await $('#ue-0-ko').sendKeys('저는 걸어요.');
  await $('#ue-0-en').sendKeys('I walk.');
  await $('#btn-row-add').click();
  await $('#ue-1-ko').sendKeys('저는 뛰어요.');
  await $('#ue-1-en').sendKeys('I run.');
  await $('#ue-1-answers').sendKeys('I jog.', Key.ENTER, '[I|We run.');
  await $('#btn-unit-save').click();

  await waitFor(async () => (await driver().findElements(By.css('#ue-row-error'))).length === 1, 'the refusal is shown');
  assert.equal(
    await $('#ue-row-error').getText(),
    '답안 패턴이 올바르지 않습니다: 새 유닛 2번 1번째 패턴 1번째 글자 (괄호 짝이 맞지 않음)',
  );
  const [focused, start, end] = await driver().executeScript(
    'const e = document.activeElement; return [e.id, e.selectionStart, e.selectionEnd]');
  const bracket = 'I jog.\n'.length;
  assert.deepEqual([focused, start, end], ['ue-1-answers', bracket, bracket + 1]);
  // The message stands in the row right under the sentence and describes its cells.
  assert.equal(await driver().executeScript(
    "return document.querySelector('#ue-row-error').closest('tr').previousElementSibling.contains(document.querySelector('#ue-1-answers'))"), true);
  assert.equal(await $('#ue-1-answers').getAttribute('aria-invalid'), 'true');
  await assertAccessible(driver(), 'the unit editor with a refused pattern');
  assert.equal(existsSync(path.join(app.dataDir, 'images/Unit03.png')), false, 'nothing was saved');
});
