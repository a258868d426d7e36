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

const DRIVER_START_MS = 15000;
const PAGE_LOAD_MS = 20000;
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
export function waitUntil(driver, check, message, timeout = 10000) {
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
