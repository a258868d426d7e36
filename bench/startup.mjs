// Start-up to the library view, timed from launching the program (through WebKitWebDriver, as
// the end-to-end tests start it) to the unit list showing every unit. Runs alternate between a
// folder holding the 12 shipped units and one of N generated units; medians and their ratio
// are printed. Run through bench/startup, which supplies the display.
import { execFileSync } from 'node:child_process';
import { copyFileSync, cpSync, existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { REPO_DIR, SHIPPED_ARCHIVE_PATH, startApp } from '../tests/e2e/harness.mjs';

const { values: options } = parseArgs({
  options: {
    units: { type: 'string', default: '1000' },
    runs: { type: 'string', default: '5' },
    work: { type: 'string', default: '/tmp/tovek-bench-startup' },
  },
});
const units = Number(options.units);

function generatedFolder() {
  const out = path.join(options.work, `u${units}`);
  if (!existsSync(path.join(out, 'folder/data/units.json'))) {
    execFileSync(path.join(REPO_DIR, 'bench/make-dataset'), ['--units', String(units), '--out', out]);
  }
  return path.join(out, 'folder');
}

// Starts, waits for the library view listing `count` units, returns the seconds it took.
async function timedStart(dataDir, count) {
  const started = process.hrtime.bigint();
  const app = await startApp({ dataDir });
  try {
    await app.driver.wait(
      () =>
        app.driver.executeScript(
          // The list draws only the rows on screen; the count says every unit is in it.
          `return document.querySelector('.view.active')?.id === 'view-library' &&
             document.querySelector('#unit-list .unit-row') !== null &&
             document.querySelector('#unit-count').textContent === String(arguments[0]);`,
          count,
        ),
      600000,
      'the library view did not show',
    );
    return Number(process.hrtime.bigint() - started) / 1e9;
  } finally {
    await app.quit();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

mkdirSync(options.work, { recursive: true });
// The program copy the harness starts has no shipped archive beside it unless one is put there.
copyFileSync(path.join(REPO_DIR, 'build/TovekData.zip'), SHIPPED_ARCHIVE_PATH);
const shipped = path.join(options.work, 'shipped');
const large = path.join(options.work, `large-${units}`);
// The first start installs the shipped archive; its marker then keeps both folders from
// installing it again, so the timed starts only load.
await timedStart(shipped, 12);
cpSync(generatedFolder(), large, { recursive: true });
copyFileSync(path.join(shipped, 'data/.bundle'), path.join(large, 'data/.bundle'));
await timedStart(large, units);

const small = [];
const big = [];
for (let run = 0; run < Number(options.runs); run += 1) {
  small.push(await timedStart(shipped, 12));
  big.push(await timedStart(large, units));
}
console.log(`start-up to the library view (median of ${options.runs})`);
console.log(`  12 shipped units: ${median(small).toFixed(2)} s`);
console.log(`  ${units} units:      ${median(big).toFixed(2)} s`);
console.log(`  ratio:            ${(median(big) / median(small)).toFixed(2)}`);
