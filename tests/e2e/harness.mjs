// Starts the real program under WebKitWebDriver and hands tests a WebDriver session on it.
// Each app gets its own driver process, data folder and XDG folders, so tests never share state.
import { spawn } from 'node:child_process';
import { closeSync, copyFileSync, mkdirSync, openSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { rm } from 'node:fs/promises';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Builder } from 'selenium-webdriver';
import { tempDir } from './fixtures.mjs';

export const REPO_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const BUILT_PROGRAM = path.resolve(REPO_DIR, process.env.TOVEK_BIN ?? 'build/tovek-english');
// The program installs a TovekData.zip lying beside it into every fresh data folder, and a full
// build puts the shipped archive beside build/tovek-english. Tests therefore run a copy from a
// folder of their own, so they start from exactly the data they write; a test that exercises the
// first start puts an archive of its own at SHIPPED_ARCHIVE_PATH.
export const PROGRAM_DIR = tempDir('tovek-program-');
export const APP_BIN = path.join(PROGRAM_DIR, 'tovek-english');
copyFileSync(BUILT_PROGRAM, APP_BIN);
export const SHIPPED_ARCHIVE_PATH = path.join(PROGRAM_DIR, 'TovekData.zip');
export const OUT_DIR = path.join(REPO_DIR, 'tests/e2e/out');
export const PAGE_URL = 'app://main/index.html';

// Generous limits: every wait ends as soon as its condition holds, and on a busy machine a start,
// a page load or a step of the page can take many times as long as on an idle one.
const DRIVER_START_MS = 30000;
const PAGE_LOAD_MS = 60000;
/** How long a test waits for a condition by default. */
export const WAIT_MS = 30000;
const QUIT_MS = 10000;

const runningDrivers = new Set();
// A test that dies half-way must not leave its driver (and through it the program) running.
process.on('exit', () => {
  for (const child of runningDrivers) {
    killPrograms(child.pid);
    child.kill('SIGKILL');
  }
});
// The test runner ends a file that overruns its time with a signal; clean up then too.
for (const [signal, code] of [['SIGTERM', 143], ['SIGINT', 130]]) {
  process.once(signal, () => process.exit(code));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function waitForDriver(port, child) {
  const deadline = Date.now() + DRIVER_START_MS;
  while (Date.now() < deadline) {
    if (child.exitCode !== null) throw new Error(`WebKitWebDriver exited with ${child.exitCode}`);
    try {
      const res = await fetch(`http://127.0.0.1:${port}/status`);
      if (res.ok) return;
    } catch {
      // not listening yet
    }
    await sleep(50);
  }
  throw new Error('WebKitWebDriver did not start');
}

// The environment of the program: the test's data folder and fresh XDG folders, then `env`
// (a value of undefined or null removes a variable, e.g. TOVEK_DATA_DIR).
function appEnvironment(root, dataDir, env) {
  const merged = {
    ...process.env,
    TOVEK_DATA_DIR: dataDir,
    XDG_DATA_HOME: path.join(root, 'xdg-data'),
    XDG_CONFIG_HOME: path.join(root, 'xdg-config'),
    XDG_CACHE_HOME: path.join(root, 'xdg-cache'),
    ...env,
  };
  for (const [key, value] of Object.entries(merged)) {
    if (value === undefined || value === null) delete merged[key];
  }
  return merged;
}

// The program runs as a child of its driver; a driver killed first would leave it orphaned.
function programPids(driverPid) {
  try {
    const tasks = readdirSync(`/proc/${driverPid}/task`);
    return tasks.flatMap((task) =>
      readFileSync(`/proc/${driverPid}/task/${task}/children`, 'utf8').split(' ').filter(Boolean).map(Number),
    );
  } catch {
    return [];
  }
}

function killPrograms(driverPid) {
  for (const pid of programPids(driverPid)) {
    try {
      process.kill(pid, 'SIGKILL');
    } catch {
      // already gone
    }
  }
}

// Resolves with the promise's outcome, or after `ms` with undefined.
function within(promise, ms) {
  let timer;
  const expired = new Promise((resolve) => (timer = setTimeout(resolve, ms)));
  return Promise.race([promise.catch(() => {}), expired]).finally(() => clearTimeout(timer));
}

function stopProcess(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
    child.once('exit', () => {
      clearTimeout(timer);
      resolve();
    });
    killPrograms(child.pid);
    child.kill('SIGTERM');
  });
}

/**
 * Makes the page paint one more frame. With WEBKIT_DISABLE_DMABUF_RENDERER=1 (needed for real
 * pixels under Xvfb) WebKit answers a screenshot only after its next frame, so a screenshot of
 * an idle page never returns. Call this before an element's takeScreenshot(); the app's
 * screenshot() does it itself. The 1-pixel element lies off screen and is gone a moment later.
 */
export function nudgePaint(driver) {
  return driver.executeScript(`const dot = document.createElement('div');
    dot.style.cssText = 'position:fixed;left:-10px;top:-10px;width:1px;height:1px;background:#' +
      Math.floor(Math.random() * 0xffffff).toString(16).padStart(6, '0');
    document.documentElement.append(dot);
    setTimeout(() => dot.remove(), 500);`);
}

/** Waits until the page document of the program's own origin has loaded. */
export async function waitForPage(driver, timeout = PAGE_LOAD_MS) {
  await driver.wait(
    () =>
      driver.executeScript(
        'return location.href === arguments[0] && document.readyState === "complete";',
        PAGE_URL,
      ),
    timeout,
    'the page did not load',
  );
}

/**
 * Starts the program. Returns { driver, dataDir, env, pid, screenshot(name), quit() }.
 * `dataDir` defaults to a fresh temporary folder; `env` adds to (or with undefined removes from)
 * the program's environment.
 */
export async function startApp({ dataDir, env = {} } = {}) {
  const root = tempDir('tovek-app-');
  const data = dataDir ?? path.join(root, 'data');
  const environment = appEnvironment(root, data, env);
  mkdirSync(OUT_DIR, { recursive: true });
  const port = await freePort();
  const log = openSync(path.join(OUT_DIR, `driver-${port}.log`), 'w');
  const child = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: environment,
    stdio: ['ignore', log, log],
  });
  closeSync(log);
  // A test that forgets quit() must not keep its test file from ending.
  child.unref();
  runningDrivers.add(child);
  child.once('exit', () => runningDrivers.delete(child));

  let driver;
  try {
    await waitForDriver(port, child);
    driver = await new Builder()
      .usingServer(`http://127.0.0.1:${port}`)
      .withCapabilities({
        browserName: 'tovek-english',
        'webkitgtk:browserOptions': { binary: APP_BIN, args: ['--automation'] },
      })
      .build();
    await driver.manage().setTimeouts({ script: 60000 });
    await waitForPage(driver);
    await watchToasts(driver);
  } catch (error) {
    if (driver) await within(driver.quit(), QUIT_MS);
    await stopProcess(child);
    throw error;
  }

  return {
    driver,
    dataDir: data,
    env: environment,
    /** The program's process id (e.g. to find its window with xdotool --pid). */
    get pid() {
      return programPids(child.pid)[0];
    },
    async screenshot(name) {
      await nudgePaint(driver);
      const png = await driver.takeScreenshot();
      writeFileSync(path.join(OUT_DIR, `${name}.png`), png, 'base64');
    },
    async quit() {
      // Ending the session closes the program; one that does not close in time is killed.
      await within(driver.quit(), QUIT_MS);
      await stopProcess(child);
      // The engine's helper processes may still be writing caches for a moment.
      await rm(root, { recursive: true, force: true, maxRetries: 5 }).catch(() => {});
    },
  };
}

/**
 * Calls a host command through the real bridge, as js/api.js does (the answer is JSON text,
 * parsed in the page). Resolves with
 * { ok: true, value } or { ok: false, error } (the rejection's message).
 */
export function callHost(driver, cmd, args) {
  return driver.executeAsyncScript(
    `const [cmd, args, done] = arguments;
     window.webkit.messageHandlers.tovek.postMessage(args === null ? { cmd } : { cmd, args })
       .then((text) => done({ ok: true, value: JSON.parse(text) }),
             (e) => done({ ok: false, error: String(e && e.message !== undefined ? e.message : e) }));`,
    cmd,
    args ?? null,
  );
}

/** Calls a shell facility ({ op: 'showWindow' | 'pickZip' | 'openUrl', ... }); same result form. */
export function callShell(driver, message) {
  return driver.executeAsyncScript(
    `const [message, done] = arguments;
     window.webkit.messageHandlers.tovekShell.postMessage(message)
       .then((text) => done({ ok: true, value: JSON.parse(text) }),
             (e) => done({ ok: false, error: String(e && e.message !== undefined ? e.message : e) }));`,
    message,
  );
}

/**
 * Waits until `check` gives a truthy value. A check that throws (an element not drawn yet)
 * counts as "not yet", so tests can look for what is still on its way.
 */
export function waitUntil(driver, check, message, timeout = WAIT_MS) {
  return driver.wait(
    async () => {
      try {
        return await check();
      } catch {
        return false;
      }
    },
    timeout,
    message,
  );
}

/** The visible texts of every element matching `css`, trimmed, in document order. */
export function textsOf(driver, css) {
  return driver.executeScript(
    'return [...document.querySelectorAll(arguments[0])].map((el) => el.innerText.trim());',
    css,
  );
}

// Test-side control of the page's sounds. The page plays everything through media elements, so
// the prototype's play() is wrapped: while held, a sound the page starts stays "playing" without
// advancing until the test lets it play to its end. A transient state that lasts as long as a
// sound (a playing mark, a feedback line before the automatic advance) can then be checked at
// leisure however slow the machine or the WebDriver calls are. pause() (the page's stop) drops
// what was held, as it would stop a real sound.
const PLAYBACK_CONTROL = `
  if (!window.__playback) {
    const { play, pause } = HTMLMediaElement.prototype;
    const control = (window.__playback = { hold: false, held: null, last: null, plays: 0, play });
    HTMLMediaElement.prototype.play = function () {
      control.last = this;
      control.plays += 1;
      if (!control.hold) return play.call(this);
      control.held = this;
      return Promise.resolve();
    };
    HTMLMediaElement.prototype.pause = function () {
      if (control.held === this) control.held = null;
      return pause.call(this);
    };
  }`;

/** Follows the page's sounds without holding them, so waitForSilence can tell when they end. */
export function watchPlayback(driver) {
  return driver.executeScript(PLAYBACK_CONTROL);
}

/** From now on every sound the page starts is held until finishHeldPlayback or releasePlayback. */
export function holdPlayback(driver) {
  return driver.executeScript(`${PLAYBACK_CONTROL} window.__playback.hold = true;`);
}

/** Waits until the page has started a sound that is held, then lets it play to its end. */
export async function finishHeldPlayback(driver, timeout = WAIT_MS) {
  await waitUntil(driver, () => driver.executeScript('return Boolean(window.__playback?.held)'), 'a held sound', timeout);
  await driver.executeScript(`const control = window.__playback;
    const media = control.held;
    control.held = null;
    control.play.call(media);`);
}

/** Stops holding; a sound held now plays at once. */
export function releasePlayback(driver) {
  return driver.executeScript(`${PLAYBACK_CONTROL}
    const control = window.__playback;
    control.hold = false;
    const media = control.held;
    control.held = null;
    if (media) control.play.call(media);`);
}

// The page fetches each file of a row of sounds before it plays it, so the player is briefly
// idle between two; silence counts only once it has lasted this long with no new sound.
const SILENCE_MS = 500;

/** Waits until no sound is held or playing (watchPlayback or holdPlayback must have run first). */
export function waitForSilence(driver, timeout = WAIT_MS) {
  const quietPlays = () =>
    driver.executeScript(`const control = window.__playback;
      const quiet = !control.held && (!control.last || control.last.paused || control.last.ended);
      return quiet ? control.plays : -1;`);
  return waitUntil(
    driver,
    async () => {
      const plays = await quietPlays();
      if (plays < 0) return false;
      await sleep(SILENCE_MS);
      return (await quietPlays()) === plays;
    },
    'the sounds to end',
    timeout,
  );
}

/**
 * Records every distinct value of `source` (a function body returning something JSON can hold)
 * as the page changes, under `name`, starting with the present one. What a state that passes
 * quickly showed can then be asserted afterwards instead of raced.
 */
export function watchStates(driver, name, source) {
  // The source becomes part of the script itself: the page's content policy forbids
  // new Function() and eval.
  return driver.executeScript(
    `const [name] = arguments;
     const read = () => { ${source} };
     const seen = [];
     (window.__states ??= {})[name] = seen;
     const note = () => {
       const value = JSON.stringify(read());
       if (seen.at(-1) !== value) seen.push(value);
     };
     note();
     new MutationObserver(note).observe(document.documentElement,
       { subtree: true, childList: true, attributes: true, characterData: true });`,
    name,
  );
}

/** The states recorded by watchStates under `name`, oldest first. */
export async function statesSeen(driver, name) {
  const seen = await driver.executeScript('return window.__states?.[arguments[0]] ?? null', name);
  if (!seen) throw new Error(`no states are watched under ${name}`);
  return seen.map((value) => JSON.parse(value));
}

// Toasts live for a few seconds; a test would race their removal. Every toast the page shows is
// logged from the moment startApp hands the program over (toasts already up then included).
const TOAST_LOG = `
  if (!window.__toasts) {
    const log = (window.__toasts = []);
    const box = document.querySelector('#toasts');
    const note = (el) => log.push([el.className, el.textContent]);
    if (box) {
      box.querySelectorAll('.toast').forEach(note);
      new MutationObserver((changes) => changes.forEach((change) =>
        change.addedNodes.forEach((el) => el.nodeType === 1 && note(el)))).observe(box, { childList: true });
    }
  }`;

/** Starts the toast log (startApp does this itself). */
export function watchToasts(driver) {
  return driver.executeScript(TOAST_LOG);
}

/** Every toast shown since the log started, as [className, text], oldest first. */
export function toastsShown(driver) {
  return driver.executeScript('return window.__toasts ?? []');
}

/** Waits until a toast of class `kind` ('ok' or 'bad') whose text passes `match` has been shown. */
export function waitForToast(driver, kind, match, message, timeout = WAIT_MS) {
  const fits = typeof match === 'string' ? (text) => text === match : (text) => match.test(text);
  return waitUntil(
    driver,
    async () => (await toastsShown(driver)).find(([name, text]) => name.split(' ').includes(kind) && fits(text)),
    message,
    timeout,
  );
}

/** Waits until the element matching `css` has no animation or transition running. */
export function waitForStillness(driver, css, timeout = WAIT_MS) {
  return waitUntil(
    driver,
    () =>
      driver.executeScript(
        "return document.querySelector(arguments[0]).getAnimations().every((a) => a.playState !== 'running');",
        css,
      ),
    `${css} to come to rest`,
    timeout,
  );
}

/**
 * Waits for the end of boot (the splash has faded and the unit list is drawn), then adds a tiny
 * endless spinner in a corner: under Xvfb WebKitGTK now and then stops presenting frames once the
 * page has nothing left to animate, and WebDriver's key actions and screenshots, which wait for
 * the next frame, then wait for ever. The spinner is part of the test, not the page.
 */
export async function waitForLibraryKeepingFrames(driver) {
  await driver.wait(
    () => driver.executeScript("return document.querySelector('#splash.done + .app #unit-list .unit-row') !== null"),
    15000,
    'the library after boot',
  );
  await driver.executeScript(`const spinner = document.createElement('span');
    spinner.className = 'spinner';
    spinner.style.cssText = 'position: fixed; right: 2px; bottom: 2px; opacity: 0.02';
    document.body.append(spinner);`);
}
