// Figures of the page at two sizes, measured inside the real program through WebDriver: the
// synchronous work of an action plus the style and layout it forces (read back at once with
// offsetHeight), timed with performance.now(). Each sample starts after a painted frame, so no
// work of the previous action is billed to the next one. Usage: node bench/page.mjs NAME=DIR ...
// (bench/page builds the data and runs this under a private X server). The program measured is
// build/tovek-english, or TOVEK_BIN.
import { startApp } from '../tests/e2e/harness.mjs';

const WIDTH = 1280;
const HEIGHT = 800;
const SEARCH_SAMPLES = 3;
const MOVE_SAMPLES = 40;
const VIEW_SAMPLES = 5;
// Typed one character at a time, then erased: digits, a key, Korean syllables.
const TYPED = ['123', 'unit5', '가나'];

// In the page: waits for two painted frames, runs `act`, forces style and layout, and gives
// the milliseconds both took.
const TIMER = `
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  const timed = async (act) => {
    await frame();
    await frame();
    const t0 = performance.now();
    act();
    document.body.offsetHeight;
    return performance.now() - t0;
  };`;

const SEARCH = `${TIMER}
  const [words, samples, done] = arguments;
  const field = document.querySelector('#unit-search');
  const typeText = (text) => {
    field.value = text;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  };
  (async () => {
    const times = [];
    for (let s = 0; s < samples; s += 1) {
      for (const word of words) {
        for (let i = 1; i <= word.length; i += 1) times.push(await timed(() => typeText(word.slice(0, i))));
        for (let i = word.length - 1; i >= 0; i -= 1) times.push(await timed(() => typeText(word.slice(0, i))));
      }
    }
    done(times);
  })();`;

const MOVE = `${TIMER}
  const [samples, done] = arguments;
  const list = document.querySelector('#unit-list');
  list.focus();
  const key = (name) => list.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true }));
  (async () => {
    key('Home');
    const times = [];
    for (let i = 0; i < samples; i += 1) times.push(await timed(() => key('ArrowDown')));
    done(times);
  })();`;

const VIEWS = `${TIMER}
  const [samples, done] = arguments;
  const nav = (name) => document.querySelector('.nav-item[data-view="' + name + '"]').click();
  (async () => {
    const open = [];
    const back = [];
    for (let i = 0; i < samples; i += 1) {
      open.push(await timed(() => nav('stats')));
      back.push(await timed(() => nav('library')));
    }
    done({ open, back });
  })();`;

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const figure = (values) =>
  `median ${median(values).toFixed(1)} ms, max ${Math.max(...values).toFixed(1)} ms (${values.length} samples)`;

async function measure(name, dataDir) {
  const app = await startApp({ dataDir });
  try {
    const { driver } = app;
    await driver.manage().setTimeouts({ script: 600000 });
    const window = driver.manage().window();
    const rect = await window.getRect();
    await window.setRect({ x: rect.x, y: rect.y, width: WIDTH, height: HEIGHT });
    await driver.wait(
      () => driver.executeScript("return document.querySelector('#splash.done') && document.querySelector('.unit-row') !== null"),
      120000,
      'the library is listed',
    );
    const units = await driver.executeScript("return document.querySelector('#unit-count').textContent");
    const search = await driver.executeAsyncScript(SEARCH, TYPED, SEARCH_SAMPLES);
    const move = await driver.executeAsyncScript(MOVE, MOVE_SAMPLES);
    const views = await driver.executeAsyncScript(VIEWS, VIEW_SAMPLES);
    console.log(`${name} (${units} units)`);
    console.log(`  keystroke in the unit search   ${figure(search)}`);
    console.log(`  next unit with ArrowDown       ${figure(move)}`);
    // The first visit draws the view; later ones find the same history.
    console.log(`  opening the statistics view    first ${views.open[0].toFixed(1)} ms, then ${figure(views.open.slice(1))}`);
    console.log(`  going back to the library      ${figure(views.back)}`);
  } finally {
    await app.quit();
  }
}

for (const arg of process.argv.slice(2)) {
  const [name, dir] = arg.split('=');
  await measure(name, dir);
}
