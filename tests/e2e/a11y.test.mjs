// Accessibility of every view through the real program: axe-core runs in each view and state a
// learner reaches (with the shipped learning data and a short history), and with reduced motion
// asked for in the desktop settings every change shows its final state at once.
import { describe, test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { REPO_DIR, SHIPPED_ARCHIVE_PATH, startApp, waitUntil } from './harness.mjs';
import { makeZip, tempDir, writeDataFolder } from './fixtures.mjs';
import { assertAccessible, axeViolations } from './axe.mjs';

const SHIPPED_ARCHIVE = path.join(REPO_DIR, 'build/TovekData.zip');

// One study per colour of the unit map: good, middling and poor.
const HISTORY = [
  ['Unit01', '2026-12-01 09:00:00', '0:04:10.000000', 15, 1, '93.33%'],
  ['Unit02', '2026-12-02 09:00:00', '0:05:00.000000', 15, 4, '73.33%'],
  ['Unit03', '2026-12-03 09:00:00', '0:06:30.000000', 15, 9, '40.00%'],
].map(([unit, date, time, total, wrong, accuracy]) => ({
  학습일: date,
  학습시간: time,
  유닛명: unit,
  총문제수: String(total),
  틀린문제수: String(wrong),
  정답률: accuracy,
}));

// A data folder with a short history and no learning data yet: the program installs the
// shipped archive into it on its first start.
function dataFolderWithHistory() {
  const dir = tempDir('tovek-a11y-');
  mkdirSync(path.join(dir, 'data'));
  writeFileSync(path.join(dir, 'data/status.json'), JSON.stringify({ 학습결과: HISTORY }));
  return dir;
}

// Under Xvfb WebKitGTK may stop presenting frames once nothing on the page moves, and WebDriver's
// key presses and screenshots wait for a frame. An endless, nearly invisible animation in a
// corner keeps frames coming. It is made with the Web Animations API, which reduced motion (a
// style rule) leaves running; endless animations are ignored by the checks below.
const KEEP_FRAMES_COMING = `
  const dot = document.createElement('span');
  dot.style.cssText = 'position: fixed; right: 2px; bottom: 2px; width: 2px; height: 2px; background: #fff';
  document.body.append(dot);
  dot.animate([{ opacity: 0.02 }, { opacity: 0.04 }], { duration: 700, iterations: Infinity });`;

// The file dialog is the desktop's own; here the shell's answer to it is replaced, so the page
// imports `file` as if the learner had picked it.
const PICK_FILE = `const file = arguments[0];
  const shell = window.webkit.messageHandlers.tovekShell;
  const post = shell.postMessage.bind(shell);
  // The shell answers with JSON text, as the host does.
  shell.postMessage = (message) => (message.op === 'pickZip' ? Promise.resolve(JSON.stringify(file)) : post(message));`;

function helpers(app) {
  const driver = app.driver;
  const $ = (css) => driver.findElement(By.css(css));
  const waitFor = (fn, message, timeout = 15000) => waitUntil(driver, fn, message, timeout);
  const shown = (css) => driver.executeScript('return document.querySelector(arguments[0]) !== null', css);
  const dialogOpen = () => driver.executeScript("return document.querySelector('#confirm').open");
  return { driver, $, waitFor, shown, dialogOpen };
}

// The archive lies beside the program only until it is installed, so later starts in this file
// begin from their own data alone.
async function startWithShippedData() {
  copyFileSync(SHIPPED_ARCHIVE, SHIPPED_ARCHIVE_PATH);
  try {
    const app = await startApp({ dataDir: dataFolderWithHistory() });
    const h = helpers(app);
    await h.waitFor(() => h.shown('#splash.done ~ .app #unit-list .unit-row'), 'the installed library', 60000);
    await h.driver.executeScript(KEEP_FRAMES_COMING);
    return { app, h };
  } finally {
    rmSync(SHIPPED_ARCHIVE_PATH, { force: true });
  }
}

describe('axe-core finds nothing in any view', () => {
  let app;
  let h;

  before(async () => {
    ({ app, h } = await startWithShippedData());
  });

  after(async () => {
    await app?.quit();
  });

  // Guards every check below against passing because axe did not really run.
  test('axe runs in the window and reports a violation with its node and figures', async () => {
    const { driver } = h;
    await driver.executeScript(`const probe = document.createElement('p');
      probe.id = 'contrast-probe';
      probe.textContent = '흐린 글자';
      probe.style.color = '#2a2f36';
      document.querySelector('#view-library .pane-head').append(probe);`);
    try {
      const violations = await axeViolations(driver);
      const contrast = violations.find((rule) => rule.id === 'color-contrast');
      const probe = contrast?.nodes.find((node) => node.target === '#contrast-probe');
      assert.ok(probe, `the probe is reported, got ${JSON.stringify(violations)}`);
      assert.equal(probe.data[0].fgColor, '#2a2f36');
      assert.ok(probe.data[0].contrastRatio < 4.5);
    } finally {
      await driver.executeScript("document.querySelector('#contrast-probe').remove()");
    }
  });

  test('the library: overview, sentences and a search without result', async () => {
    const { $, driver, waitFor, shown } = h;
    await waitFor(() => shown('#detail .sheet img'), 'the overview picture');
    await app.screenshot('a11y-library-overview');
    await assertAccessible(driver, 'library overview');

    await $('.tab[data-tab="sentences"]').click();
    await waitFor(() => shown('#detail ol.sentences .sentence'), 'the sentences');
    await app.screenshot('a11y-library-sentences');
    await assertAccessible(driver, 'library sentences');

    await $('#unit-search').sendKeys('zzzz');
    await waitFor(() => shown('#unit-list .empty'), 'no unit found');
    await assertAccessible(driver, 'library search without result');
    await $('#unit-search').clear();
    await driver.executeScript("document.querySelector('#unit-search').dispatchEvent(new Event('input'))");
    await waitFor(() => shown('#unit-list .unit-row'), 'every unit listed again');
  });

  test('a study: question, miss, hint, reveal, summary, review and the quit dialog', async () => {
    const { $, driver, waitFor, shown } = h;
    const units = JSON.parse(readFileSync(path.join(app.dataDir, 'data/units.json'), 'utf8'));
    const english = units.Unit01.map((pair) => Object.values(pair)[0]);
    const counter = () => $('.study-count').getText();
    const title = () => $('.fb-title').getText();
    const answer = async (words) => {
      const input = await $('input.answer');
      await input.clear();
      await input.sendKeys(words, Key.ENTER);
    };

    await $('.unit-row[data-id="Unit01"]').click();
    await $('#btn-start').click();
    await waitFor(async () => (await counter()) === `1 / ${english.length}`, 'the first question');
    await assertAccessible(driver, 'study question');

    await answer('no idea');
    await waitFor(() => shown('.fb.bad'), 'the first miss');
    await app.screenshot('a11y-study-miss');
    await assertAccessible(driver, 'study after a miss');
    await answer('still no idea');
    await waitFor(() => shown('.fb-hint'), 'the hint');
    await assertAccessible(driver, 'study with the hint');
    await answer('none at all');
    await waitFor(() => shown('.fb.reveal'), 'the reveal');
    await app.screenshot('a11y-study-reveal');
    await assertAccessible(driver, 'study reveal');

    // The second answer doubles the first letter of its longest word: a
    // forgiven typo, named in the feedback.
    const withSlip = (sentence) => {
      const longest = sentence.split(' ').reduce((a, b) => (b.length > a.length ? b : a));
      return sentence.replace(longest, `${longest[0]}${longest}`);
    };
    await driver.actions().sendKeys(Key.ENTER).perform();
    for (const [i, sentence] of english.entries()) {
      if (i === 0) continue;
      await waitFor(async () => (await counter()) === `${i + 1} / ${english.length}`, `question ${i + 1}`);
      await answer(i === 1 ? withSlip(sentence) : sentence);
      await waitFor(async () => (await title()) === '정답입니다!', `answer ${i + 1} accepted`);
      if (i === 1) {
        await waitFor(() => shown('.fb-typo'), 'the typo named');
        await assertAccessible(driver, 'study right with a typo');
      }
      await driver.actions().sendKeys(Key.ENTER).perform();
    }
    await waitFor(() => shown('.summary [data-act="review"]'), 'the summary');
    await app.screenshot('a11y-study-summary');
    await assertAccessible(driver, 'study summary');

    await $('[data-act="review"]').click();
    await waitFor(async () => (await counter()) === '1 / 1', 'the review');
    await assertAccessible(driver, 'review question');

    // Leaving asks first only once something has been answered.
    await answer('no idea');
    await waitFor(() => shown('.fb.bad'), 'a miss in the review');
    await $('[data-act="quit"]').click();
    await waitFor(h.dialogOpen, 'the quit dialog');
    await app.screenshot('a11y-quit-dialog');
    await assertAccessible(driver, 'quit dialog');
    await $('#confirm-ok').click();
    await waitFor(() => shown('#view-library.active'), 'back in the library');
  });

  test('the library with today\'s review and the mastery of each sentence', async () => {
    const { $, driver, waitFor, shown } = h;
    await waitFor(() => shown('#btn-today-review'), 'the review button after the study');
    await $('.tab[data-tab="sentences"]').click();
    await waitFor(() => shown('#detail .sentence .mastery.due'), 'the mastery of the studied sentences');
    await assertAccessible(driver, 'library with today\'s review');
  });

  test('the statistics with records and with the reset dialog open', async () => {
    const { $, driver, waitFor, shown } = h;
    await $('.nav-item[data-view="stats"]').click();
    await waitFor(() => shown('#view-stats.active .tile.good'), 'the statistics with records');
    await waitFor(() => shown('#missed-sentences .hard-row'), 'the most missed sentences');
    await app.screenshot('a11y-stats');
    await assertAccessible(driver, 'statistics');

    await $('#btn-reset-history').click();
    await waitFor(h.dialogOpen, 'the reset dialog');
    await assertAccessible(driver, 'reset dialog');
    await $('#confirm button[value="cancel"]').click();
  });

  test('the data page idle and after a failed import', async () => {
    const { $, driver, waitFor, shown } = h;
    await $('.nav-item[data-view="data"]').click();
    await waitFor(() => shown('#view-data.active .page-head'), 'the data page');
    await app.screenshot('a11y-data');
    await assertAccessible(driver, 'data page');

    const notData = makeZip(path.join(tempDir('tovek-a11y-zip-'), 'photos'), { 'readme.txt': 'hello' });
    await driver.executeScript(PICK_FILE, notData);
    await $('#btn-pick').click();
    await waitFor(() => $('#btn-import').isEnabled(), 'the archive is chosen');
    await $('#btn-import').click();
    await waitFor(() => shown('#view-data .result.bad'), 'the failure');
    await app.screenshot('a11y-data-failed');
    await assertAccessible(driver, 'data page after a failed import');
  });
});

// GTK's "enable animations" desktop setting is what WebKitGTK answers prefers-reduced-motion
// from; the program reads it from the settings file of its configuration folder.
function desktopSettings({ animations }) {
  const dir = tempDir('tovek-gtk-settings-');
  mkdirSync(path.join(dir, 'gtk-3.0'));
  writeFileSync(path.join(dir, 'gtk-3.0/settings.ini'), `[Settings]\ngtk-enable-animations=${animations}\n`);
  return dir;
}

const MOTION_UNIT = {
  id: 'Unit01',
  title: '움직임',
  sentences: Array.from({ length: 8 }, (_, i) => ({ ko: `문장 ${i + 1}`, en: `Sentence number ${i + 1}.` })),
};

// Every transition and style animation that starts anywhere in the page, as "event name element".
const RECORD_MOTION = `window.__motion = [];
  for (const type of ['transitionrun', 'animationstart']) {
    document.addEventListener(type, (e) =>
      window.__motion.push(type + ' ' + (e.propertyName || e.animationName) + ' ' + e.target.className), true);
  }`;

// What started since the last call. Events of a change arrive with the frames after it, so three
// frames are let pass first.
const MOTION_SINCE_LAST = `const done = arguments[0];
  const after = (frames) => {
    if (frames === 0) done(window.__motion.splice(0));
    else requestAnimationFrame(() => after(frames - 1));
  };
  after(3);`;

// The splash as it looks the moment start-up ends, brought back and sent off again as at start-up.
const SPLASH_SHOWN = `const splash = document.querySelector('#splash');
  return getComputedStyle(splash).opacity === '1' && splash.getAnimations().length === 0;`;
const SPLASH_AT_END = `const splash = document.querySelector('#splash');
  splash.classList.add('done');
  const style = getComputedStyle(splash);
  return [style.opacity, style.visibility, splash.getAnimations().length > 0];`;
const SPLASH_GONE = `const box = document.querySelector('main').getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return !document.querySelector('#splash').contains(hit);`;

// The feedback box's opacity the moment it is put into the page.
const WATCH_FEEDBACK = `window.__feedbackOpacity = null;
  new MutationObserver(() => {
    const box = document.querySelector('.fb');
    if (box && window.__feedbackOpacity === null) window.__feedbackOpacity = getComputedStyle(box).opacity;
  }).observe(document.querySelector('#view-study'), { childList: true, subtree: true });`;

// The scroll behaviour each scrollIntoView call asks for.
const WATCH_SCROLLS = `window.__scrolls = [];
  const scrollIntoView = Element.prototype.scrollIntoView;
  Element.prototype.scrollIntoView = function (options) {
    window.__scrolls.push(options && options.behavior);
    return scrollIntoView.call(this, options);
  };`;

for (const animations of [true, false]) {
  const reduce = !animations;
  const title = animations ? 'on, changes move' : 'off in the desktop settings, every change is instant';
  describe(`with animations ${title}`, () => {
    let app;
    let h;

    before(async () => {
      const dataDir = tempDir('tovek-motion-');
      writeDataFolder(dataDir, { units: [MOTION_UNIT] });
      app = await startApp({ dataDir, env: { XDG_CONFIG_HOME: desktopSettings({ animations }) } });
      h = helpers(app);
      await h.waitFor(() => h.shown('#splash.done ~ .app #unit-list .unit-row'), 'the library after start-up');
      await h.driver.executeScript(KEEP_FRAMES_COMING);
      await h.driver.executeScript(RECORD_MOTION);
    });

    after(async () => {
      await app?.quit();
    });

    const motionSinceLast = () => h.driver.executeAsyncScript(MOTION_SINCE_LAST);
    const showLibrary = async () => {
      await h.$('.nav-item[data-view="library"]').click();
      await h.waitFor(() => h.shown('#view-library.active #detail .tabs'), 'the library view');
    };
    const assertMotion = (motion, what) => {
      if (reduce) assert.deepEqual(motion, [], `${what} moves nothing`);
      else assert.ok(motion.length > 0, `${what} moves`);
    };

    test('the page reports the desktop setting', async () => {
      const query = "return matchMedia('(prefers-reduced-motion: reduce)').matches";
      assert.equal(await h.driver.executeScript(query), reduce);
    });

    test('the splash: the spinner, and its end', async () => {
      const { driver, waitFor } = h;
      await driver.executeScript("document.querySelector('#splash').classList.remove('done')");
      let atEnd;
      try {
        await waitFor(() => driver.executeScript(SPLASH_SHOWN), 'the splash is back');
        const spinners = await driver.executeScript("return document.querySelector('.spinner').getAnimations().length");
        assert.equal(spinners, reduce ? 0 : 1, 'animations of the spinner');
        await motionSinceLast();
      } finally {
        // The splash goes whatever happened, so the tests after this one see the window.
        atEnd = await driver.executeScript(SPLASH_AT_END);
      }
      assert.deepEqual(atEnd, reduce ? ['0', 'hidden', false] : ['1', 'visible', true]);
      await waitFor(() => driver.executeScript(SPLASH_GONE), 'the splash lets the window through');
      assertMotion(await motionSinceLast(), 'the end of the splash');
    });

    test('view switches', async () => {
      const { $, waitFor, shown } = h;
      await $('.nav-item[data-view="stats"]').click();
      await waitFor(() => shown('#view-stats.active .tiles'), 'the statistics view');
      assertMotion(await motionSinceLast(), 'the switch to the statistics');
      await showLibrary();
      assertMotion(await motionSinceLast(), 'the switch back to the library');
    });

    test('playing every sentence brings each into view', async () => {
      const { $, driver, waitFor, shown } = h;
      await showLibrary();
      await $('.tab[data-tab="sentences"]').click();
      await waitFor(() => shown('#detail .sentence'), 'the sentences');
      await driver.executeScript(WATCH_SCROLLS);
      await $('#btn-play-all').click();
      await waitFor(() => driver.executeScript('return window.__scrolls.length > 0'), 'the first sentence plays');
      await $('#btn-play-all').click();
      assert.equal(await driver.executeScript('return window.__scrolls[0]'), reduce ? 'auto' : 'smooth');
    });

    test('the feedback after a miss', async () => {
      const { $, driver, waitFor, shown } = h;
      await showLibrary();
      await $('#btn-start').click();
      await waitFor(() => shown('#view-study.active input.answer'), 'the first question');
      await motionSinceLast();
      await driver.executeScript(WATCH_FEEDBACK);
      await $('input.answer').sendKeys('no idea', Key.ENTER);
      await waitFor(() => shown('.fb.bad'), 'the miss');
      assert.equal(await driver.executeScript('return window.__feedbackOpacity'), reduce ? '1' : '0');
      assertMotion(await motionSinceLast(), 'the feedback');
      // Whatever the animations did, the feedback ends fully shown.
      const settled = "return document.querySelector('.fb').getAnimations().length === 0";
      await waitFor(() => driver.executeScript(settled), 'the feedback settles');
      assert.equal(await driver.executeScript("return getComputedStyle(document.querySelector('.fb')).opacity"), '1');
      assert.equal(await $('.fb-title').getText(), '틀렸어요. 다시 입력해 보세요 (1/3)');

      await driver.actions().sendKeys(Key.ESCAPE).perform();
      await waitFor(h.dialogOpen, 'the quit dialog');
      await $('#confirm-ok').click();
      await waitFor(() => shown('#view-library.active'), 'back in the library');
    });
  });
}
