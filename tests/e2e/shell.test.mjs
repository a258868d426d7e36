// The shell layer through the real program: the command bridge, the two URI schemes, the
// content policy, the shell facilities and the window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import {
  copyFileSync,
  existsSync,
  mkdirSync,
  readFileSync,
  rmSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';
import { APP_BIN, WAIT_MS, startApp, callHost, callShell } from './harness.mjs';
import { makeZip, samplePng, tempDir, writeDataFolder } from './fixtures.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const UNITS = [
  {
    id: 'Unit01',
    title: '인사하기',
    video: 'https://example.com/v/1',
    sentences: [
      { ko: '안녕하세요.', en: 'Hello.' },
      { ko: '만나서 반가워요.', en: 'Nice to meet you.' },
    ],
  },
  { id: 'Unit02', title: '길 묻기', video: '', sentences: [{ ko: '역이 어디예요?', en: 'Where is the station?' }] },
];

// The page's own conversion of a path into a local-file address (js/api.js fileSrc).
const fileSrc = (p) => `appfile://${p.split('/').map(encodeURIComponent).join('/')}`;

// How the page sees a local-file address: as a picture, and through fetch().
function probe(driver, url) {
  return driver.executeAsyncScript(
    `const [url, done] = arguments;
     const image = new Promise((resolve) => {
       const img = new Image();
       img.onload = () => resolve(img.naturalWidth > 0);
       img.onerror = () => resolve(false);
       img.src = url;
     });
     const fetched = fetch(url).then((r) => (r.ok ? r.arrayBuffer().then((b) => b.byteLength) : -r.status),
                                     () => 'error');
     Promise.all([image, fetched]).then(([loads, bytes]) => done({ loads, bytes }));`,
    url,
  );
}

test('the bridge answers every kind of call exactly once', async (t) => {
  const dataDir = writeDataFolder(path.join(tempDir(), 'TovekEnglish'), { units: UNITS });
  const app = await startApp({ dataDir });
  t.after(() => app.quit());
  const { driver } = app;

  const info = await callHost(driver, 'app_info');
  assert.deepEqual(info, {
    ok: true,
    value: { version: '20261022.2', title: 'Tovek English V2 (20261022.2)', dataDir },
  });

  const library = await callHost(driver, 'get_library');
  assert.equal(library.ok, true, library.error);
  assert.deepEqual(
    library.value.units.map((u) => [u.id, u.title, u.sentences.length, u.image]),
    [
      ['Unit01', '인사하기', 2, path.join(dataDir, 'images/Unit01.png')],
      ['Unit02', '길 묻기', 1, path.join(dataDir, 'images/Unit02.png')],
    ],
  );

  // Worker-pool commands sent together answer independently.
  const [both] = await Promise.all([
    driver.executeAsyncScript(`const done = arguments[0];
      const call = (cmd) => window.webkit.messageHandlers.tovek.postMessage({ cmd }).then(JSON.parse);
      Promise.all([call('get_library'), call('get_history'), call('get_library')])
        .then((r) => done(r.map((v) => Array.isArray(v) ? 'history' : typeof v.units)), (e) => done(e.message));`),
  ]);
  assert.deepEqual(both, ['object', 'history', 'object']);

  // Answers come as JSON text parsed in the page, so members keep the order the host wrote.
  const order = await driver.executeAsyncScript(`const done = arguments[0];
    const call = (cmd) => window.webkit.messageHandlers.tovek.postMessage({ cmd }).then(JSON.parse);
    Promise.all([call('app_info'), call('get_library')]).then(
      ([info, library]) => done([Object.keys(info), Object.keys(library), Object.keys(library.units[0]),
                                 Object.keys(library.units[0].sentences[0])]),
      (e) => done(e.message));`);
  assert.deepEqual(order, [
    ['version', 'title', 'dataDir'],
    ['units', 'dataDir', 'sentenceCount', 'missingAudio', 'missingImages'],
    ['id', 'title', 'video', 'image', 'sentences'],
    ['ko', 'en', 'audio'],
  ]);

  for (const [cmd, args, expected] of [
    ['no_such_command', null, /^알 수 없는 명령입니다: no_such_command$/],
    ['APP_INFO', null, /^알 수 없는 명령입니다: APP_INFO$/],
    ['import_data', {}, /^import_data 명령에 필요한 `path` 인수가 없습니다 \(command import_data missing required key path\)$/],
    ['save_result', { result: 'not an object' }, /^save_result 명령의 `result` 인수가 올바르지 않습니다: 값의 종류가 맞지 않습니다 \(invalid args `result`/],
    ['get_library', [1, 2], /^get_library 명령의 인수가 올바르지 않습니다: 인수는 객체여야 합니다 \(invalid args/],
    ['save_review_settings', {}, /^save_review_settings 명령에 필요한 `settings` 인수가 없습니다/],
  ]) {
    const answer = await callHost(driver, cmd, args);
    assert.equal(answer.ok, false, `${cmd} should be rejected`);
    assert.match(answer.error, expected);
  }
  const malformed = await driver.executeAsyncScript(`const done = arguments[0];
    window.webkit.messageHandlers.tovek.postMessage('app_info').then(() => done('resolved'), (e) => done(e.message));`);
  assert.notEqual(malformed, 'resolved');
});

// A stand-in file manager: the desktop's default handler for folders writes what it was given.
function fakeFileManager(root) {
  const opened = path.join(root, 'opened-folder.txt');
  const script = path.join(root, 'file-manager.sh');
  // Written aside and renamed, so the test never reads a half-written file.
  writeFileSync(script, `#!/bin/sh\nprintf '%s' "$1" > '${opened}.part' && mv '${opened}.part' '${opened}'\n`, {
    mode: 0o755,
  });
  mkdirSync(path.join(root, 'xdg-data/applications'), { recursive: true });
  writeFileSync(
    path.join(root, 'xdg-data/applications/fake-files.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake Files\nExec=${script} %f\nMimeType=inode/directory;\n`,
  );
  mkdirSync(path.join(root, 'xdg-config'), { recursive: true });
  writeFileSync(
    path.join(root, 'xdg-config/mimeapps.list'),
    '[Default Applications]\ninode/directory=fake-files.desktop\n',
  );
  return {
    env: { XDG_DATA_HOME: path.join(root, 'xdg-data'), XDG_CONFIG_HOME: path.join(root, 'xdg-config') },
    opened,
  };
}

test('the other commands answer through the bridge; open_data_dir hands the folder to the desktop', async (t) => {
  const root = tempDir();
  const dataDir = writeDataFolder(path.join(root, 'TovekEnglish'), { units: UNITS });
  const files = fakeFileManager(root);
  const app = await startApp({ dataDir, env: files.env });
  t.after(() => app.quit());
  const { driver } = app;

  const prepared = await callHost(driver, 'prepare_data');
  assert.equal(prepared.ok, true, prepared.error);

  const saved = await callHost(driver, 'save_result', {
    result: { unit: 'Unit01', total: 2, wrong: 1, durationSecs: 65 },
  });
  assert.equal(saved.ok, true, saved.error);
  assert.equal(saved.value['유닛명'], 'Unit01');
  const history = await callHost(driver, 'get_history');
  assert.equal(history.value.length, 1);

  const reset = await callHost(driver, 'reset_history');
  assert.equal(reset.ok, true, reset.error);
  assert.equal((await callHost(driver, 'get_history')).value.length, 0);

  rmSync(dataDir, { recursive: true, force: true }); // the user deleted the folder meanwhile
  assert.deepEqual(await callHost(driver, 'open_data_dir'), { ok: true, value: null });
  assert.ok(existsSync(dataDir), 'the folder is made again');
  await waitFor(() => existsSync(files.opened), 'the file manager to start');
  assert.equal(readFileSync(files.opened, 'utf8'), dataDir);
});

test('local files load only from inside the data folder, by any spelling', async (t) => {
  const root = tempDir();
  const dataDir = writeDataFolder(path.join(root, 'TovekEnglish'), { units: UNITS.slice(0, 1), audio: false });
  const picture = path.join(dataDir, 'images/Unit01.png');
  copyFileSync(picture, path.join(dataDir, 'images/그림 1 #%.png'));
  mkdirSync(path.join(root, 'outside'));
  const outside = path.join(root, 'outside/picture.png');
  copyFileSync(picture, outside);
  mkdirSync(path.join(root, 'TovekEnglish2'));
  copyFileSync(picture, path.join(root, 'TovekEnglish2/picture.png'));
  symlinkSync(outside, path.join(dataDir, 'images/link-out.png'));
  symlinkSync(path.join(root, 'outside'), path.join(dataDir, 'images/dir-out'));
  symlinkSync(picture, path.join(root, 'outside/link-in.png'));

  const app = await startApp({ dataDir });
  t.after(() => app.quit());
  const size = readFileSync(picture).length;

  const cases = [
    ['picture inside', fileSrc(picture), true],
    ['Korean name with blanks, # and %', fileSrc(path.join(dataDir, 'images/그림 1 #%.png')), true],
    ['link outside pointing in', fileSrc(path.join(root, 'outside/link-in.png')), true],
    ['same picture outside', fileSrc(outside), false],
    ['folder sharing the name prefix', fileSrc(path.join(root, 'TovekEnglish2/picture.png')), false],
    ['symlink pointing out', fileSrc(path.join(dataDir, 'images/link-out.png')), false],
    ['symlinked folder pointing out', fileSrc(path.join(dataDir, 'images/dir-out/picture.png')), false],
    ['dot-dot segments', `appfile://${dataDir}/images/../../outside/picture.png`, false],
    ['encoded dot-dot', `appfile://${dataDir}/images/%2E%2E/%2E%2E/outside/picture.png`, false],
    ['encoded separators', `appfile://${dataDir}/images/..%2F..%2Foutside%2Fpicture.png`, false],
    ['system file', 'appfile:///etc/passwd', false],
    ['the data folder itself', fileSrc(dataDir), false],
    ['missing file', fileSrc(path.join(dataDir, 'images/Unit09.png')), false],
    ['encoded NUL', `appfile://${dataDir}/images/Unit01.png%00.txt`, false],
  ];
  for (const [name, url, inside] of cases) {
    const seen = await probe(app.driver, url);
    if (inside) {
      assert.deepEqual(seen, { loads: true, bytes: size }, name);
    } else {
      assert.equal(seen.loads, false, `${name}: picture must not load`);
      assert.ok(seen.bytes === -404 || seen.bytes === 'error', `${name}: fetch gave ${seen.bytes}`);
    }
  }
});

test('the content policy holds and the page cannot leave its origin', async (t) => {
  const app = await startApp();
  t.after(() => app.quit());
  const { driver } = app;

  const policy = await driver.executeAsyncScript(`const done = arguments[0];
    fetch('app://main/index.html').then((r) => done(r.headers.get('content-security-policy')), (e) => done(String(e)));`);
  assert.match(policy, /script-src 'self'/);
  assert.match(policy, /default-src 'none'/);

  const blocked = await driver.executeAsyncScript(`const done = arguments[0];
    window.__inlineRan = false;
    const script = document.createElement('script');
    script.textContent = 'window.__inlineRan = true;';
    document.head.appendChild(script);
    let evaluated = false;
    try { evaluated = eval('true'); } catch { evaluated = false; }
    setTimeout(() => done({ inline: window.__inlineRan, evaluated }), 200);`);
  assert.deepEqual(blocked, { inline: false, evaluated: false });

  const handles = await driver.getAllWindowHandles();
  await driver.executeScript(`window.open('app://main/index.html'); location.href = 'https://example.com/';`);
  await sleep(500);
  await driver.executeScript(`location.href = 'file:///etc/passwd';`);
  await sleep(500);
  assert.equal(await driver.executeScript('return location.href'), 'app://main/index.html');
  assert.deepEqual(await driver.getAllWindowHandles(), handles);
});

test('openUrl opens only web, mail and phone addresses; other facilities are refused', async (t) => {
  const app = await startApp();
  t.after(() => app.quit());
  for (const url of [
    'file:///etc/passwd',
    'FILE:///etc/passwd',
    'javascript:alert(1)',
    ' https://example.com/',
    'appfile:///tmp/x.png',
    'ftp://example.com/',
    'example.com',
  ]) {
    const answer = await callShell(app.driver, { op: 'openUrl', url });
    assert.equal(answer.ok, false, `${url} must be refused`);
  }
  assert.equal((await callShell(app.driver, { op: 'openUrl' })).ok, false);
  const unknown = await callShell(app.driver, { op: 'readFile', path: '/etc/passwd' });
  assert.equal(unknown.ok, false);
  assert.deepEqual(await callShell(app.driver, { op: 'showWindow' }), { ok: true, value: null });
});

test('import_data runs off the window thread and delivers progress before its answer', async (t) => {
  const source = writeDataFolder(path.join(tempDir(), 'archive'), { units: UNITS });
  const archive = makeZip(source);
  const app = await startApp();
  t.after(() => app.quit());

  const result = await app.driver.executeAsyncScript(
    `const [archive, done] = arguments;
     const events = [];
     const dispatch = window.__tovekEvent;
     window.__tovekEvent = (name, payload) => {
       events.push({ name, payload: JSON.stringify(payload) });
       dispatch?.(name, payload);
     };
     window.webkit.messageHandlers.tovek.postMessage({ cmd: 'import_data', args: { path: archive } })
       .then((text) => done({ value: JSON.parse(text), events }), (e) => done({ error: e.message, events }));`,
    archive,
  );
  assert.equal(result.error, undefined);
  assert.deepEqual(result.value, { unitsAdded: 2, unitsUpdated: 0, images: 2, audio: 3, skipped: 0 });
  // Payloads as the page saw them, members in the order sent.
  const progress = result.events.filter((e) => e.name === 'import-progress').map((e) => e.payload);
  assert.ok(progress.length >= 2, 'progress events arrive before the answer');
  assert.match(progress.at(-1), /^\{"done":(\d+),"total":\1\}$/);

  const library = await callHost(app.driver, 'get_library');
  assert.deepEqual(library.value.units.map((u) => u.id), ['Unit01', 'Unit02']);
});

test('the window opens at 1280x800, cannot shrink below 980x620 and remembers its geometry', async (t) => {
  const config = tempDir('tovek-config-');
  const first = await startApp({ env: { XDG_CONFIG_HOME: config } });
  t.after(() => first.quit());
  const inner = 'return [window.innerWidth, window.innerHeight];';
  await callShell(first.driver, { op: 'showWindow' });
  assert.deepEqual(await first.driver.executeScript(inner), [1280, 800]);

  // Real key presses reach the page as soon as the window shows, not the title bar.
  await first.driver.executeScript(`window.__keys = [];
    addEventListener('keydown', (e) => window.__keys.push(e.key), true);`);
  const [shown] = await waitFor(() => someVisibleWindows(first.pid), 'the window');
  await run('xdotool', ['windowfocus', '--sync', shown]);
  await run('xdotool', ['key', 'k', 'Return']);
  await waitFor(() => first.driver.executeScript('return window.__keys.length >= 2'), 'the keys');
  assert.deepEqual(await first.driver.executeScript('return window.__keys'), ['k', 'Enter']);

  const window = first.driver.manage().window();
  await window.setRect({ width: 400, height: 300 });
  await sleep(300);
  const [width, height] = await first.driver.executeScript(inner);
  assert.ok(width >= 980 && height >= 620, `shrunk to ${width}x${height}`);

  // The geometry is kept at quit, so it must have been applied before it is read.
  await window.setRect({ x: 60, y: 40, width: 1100, height: 700 });
  const kept = await waitFor(async () => {
    const rect = await window.getRect();
    await sleep(200);
    const settled = JSON.stringify(await window.getRect()) === JSON.stringify(rect);
    return settled && rect.width === 1100 && rect.height === 700 ? rect : null;
  }, 'the new geometry');
  await first.quit();
  const saved = JSON.parse(readFileSync(path.join(config, 'kr.tovek.English/window.json'), 'utf8'));
  assert.equal(saved.maximized, false);

  const second = await startApp({ env: { XDG_CONFIG_HOME: config } });
  t.after(() => second.quit());
  await callShell(second.driver, { op: 'showWindow' });
  const geometry = (rect) => [rect.width, rect.height, rect.x, rect.y];
  const restoredGeometry = async () => geometry(await second.driver.manage().window().getRect());
  // Waits for the restored geometry; a wrong one shows in the assertion below.
  await waitFor(
    async () => JSON.stringify(await restoredGeometry()) === JSON.stringify(geometry(kept)),
    'the restored geometry',
    5000,
  ).catch(() => {});
  assert.deepEqual(await restoredGeometry(), geometry(kept));
});

// The program's visible windows that carry the set-up step's title (which also shows that it
// replaced the initial one). Other programs on the display do not count.
async function visibleWindows(pid) {
  try {
    const { stdout } = await run('xdotool', [
      'search', '--all', '--onlyvisible', '--pid', String(pid), '--name', '^Tovek English V2',
    ]);
    return stdout.split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

async function someVisibleWindows(pid) {
  const windows = await visibleWindows(pid);
  return windows.length > 0 ? windows : null;
}

async function waitFor(check, what, timeout = WAIT_MS) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function launch(env) {
  const child = spawn(APP_BIN, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  child.stderrText = '';
  child.stderr.on('data', (chunk) => (child.stderrText += chunk));
  child.exited = new Promise((resolve) => child.once('exit', (code) => resolve(code)));
  return child;
}

function plainEnv(root, extra = {}) {
  return {
    ...process.env,
    TOVEK_DATA_DIR: path.join(root, 'data'),
    XDG_DATA_HOME: path.join(root, 'xdg-data'),
    XDG_CONFIG_HOME: path.join(root, 'xdg-config'),
    XDG_CACHE_HOME: path.join(root, 'xdg-cache'),
    ...extra,
  };
}

test('a second start brings the running window forward instead of opening another', async (t) => {
  const env = plainEnv(tempDir());
  const firstStart = launch(env);
  t.after(() => firstStart.kill('SIGTERM'));
  const [windowId] = await waitFor(() => someVisibleWindows(firstStart.pid), 'the page to show the window');

  // Hide it behind the program's back; only the handover may bring it back.
  await run('xdotool', ['windowunmap', '--sync', windowId]);
  assert.deepEqual(await visibleWindows(firstStart.pid), []);

  const secondStart = launch(env);
  assert.equal(await secondStart.exited, 0);
  assert.deepEqual(
    await waitFor(() => someVisibleWindows(firstStart.pid), 'the running window to come back'),
    [windowId],
  );
  assert.equal(firstStart.exitCode, null, 'the first instance keeps running');
});

test('a data folder that cannot be created stops the start with the fatal message', async () => {
  const root = tempDir();
  const blocker = path.join(root, 'a-file');
  writeFileSync(blocker, 'not a folder');
  const start = launch(plainEnv(root, { TOVEK_DATA_DIR: blocker }));
  // Started from the desktop there is no terminal: the message waits in a dialog, and the
  // program ends only once it is closed.
  const dialog = await waitFor(() => fatalDialog(start.pid), 'the start-up failure dialog');
  assert.equal(start.exitCode, null, 'the program waits for the dialog');
  assert.match(start.stderrText, /Tovek English 실행 중 오류가 발생했습니다: .+/);
  await run('xdotool', ['windowfocus', '--sync', dialog]);
  await run('xdotool', ['key', 'Return']);
  const code = await start.exited;
  assert.equal(code, 1);
  assert.equal(existsSync(path.join(root, 'xdg-config/kr.tovek.English/window.json')), false);
});

// The first visible window of the process whose title matches `name`, or null.
async function visibleWindow(pid, name) {
  try {
    const { stdout } = await run('xdotool', ['search', '--all', '--onlyvisible', '--pid', String(pid), '--name', name]);
    return stdout.split('\n').filter(Boolean)[0] ?? null;
  } catch {
    return null;
  }
}

function fatalDialog(pid) {
  return visibleWindow(pid, '^Tovek English$');
}

function dialogWindow(pid) {
  return visibleWindow(pid, '학습 데이터 ZIP 파일 선택');
}

// Focuses the dialog, sends `typed` keys, then presses `closingKey` until the dialog is gone:
// the chooser completes a typed location asynchronously and may swallow an early Return.
async function answerDialog(pid, typed, closingKey) {
  const dialog = await waitFor(() => dialogWindow(pid), 'the archive dialog');
  await run('xdotool', ['windowfocus', '--sync', dialog]);
  for (const keys of typed) await run('xdotool', keys);
  for (let attempt = 0; attempt < 5; attempt += 1) {
    await sleep(300);
    await run('xdotool', ['key', closingKey]);
    try {
      await waitFor(async () => !(await dialogWindow(pid)), 'the dialog to close', 3000);
      return;
    } catch {
      // still open: press again
    }
  }
  throw new Error('the archive dialog stayed open');
}

test('pickZip asks for one archive and answers with its path, or null when cancelled', async (t) => {
  const archive = makeZip(writeDataFolder(path.join(tempDir(), 'picked'), { units: UNITS.slice(0, 1) }));
  const app = await startApp();
  t.after(() => app.quit());
  await callShell(app.driver, { op: 'showWindow' });

  const cancelled = callShell(app.driver, { op: 'pickZip' });
  await answerDialog(app.pid, [], 'Escape');
  assert.deepEqual(await cancelled, { ok: true, value: null });

  const chosen = callShell(app.driver, { op: 'pickZip' });
  await answerDialog(app.pid, [['key', 'ctrl+l'], ['type', '--delay', '20', archive]], 'Return');
  assert.deepEqual(await chosen, { ok: true, value: archive });
});
