// Runs axe-core, the accessibility engine, inside the real window: its source is injected
// through WebDriver (the page's content policy forbids inline scripts and eval, but a WebDriver
// script runs like the tests' own), and every violation fails with its rule, the node and the
// figures axe measured (colours and contrast ratio for a contrast failure).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const AXE_SOURCE = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

// Every rule axe runs by default (WCAG A and AA and best practices) stays on. A rule may be
// switched off here only with a comment that says why it cannot apply to this program.
const AXE_OPTIONS = { resultTypes: ['violations'] };

// Injects axe once per page load; the page never navigates, so once is enough for a session.
async function injectAxe(driver) {
  const present = await driver.executeScript('return typeof window.axe === "object";');
  if (present) return;
  await driver.executeScript(AXE_SOURCE);
  const version = await driver.executeScript('return window.axe && window.axe.version;');
  assert.ok(version, 'axe-core did not load into the window');
}

// A fade or a colour change still running would show axe a colour between two states; endless
// animations (a spinner) never finish and are drawn in their final colours anyway.
function animationsSettled(driver) {
  return driver.executeScript(`return document.getAnimations().every((animation) =>
    animation.playState !== 'running' || animation.effect.getComputedTiming().iterations === Infinity);`);
}

const RUN_AXE = `const [options, done] = arguments;
  window.axe.run(document, options).then(
    (results) => done({ violations: results.violations.map((rule) => ({
      id: rule.id,
      impact: rule.impact,
      help: rule.help,
      nodes: rule.nodes.map((node) => ({
        target: node.target.join(' '),
        html: node.html,
        summary: node.failureSummary,
        data: [...node.any, ...node.all, ...node.none].map((check) => check.data).filter(Boolean),
      })),
    })) }),
    (error) => done({ error: String(error && error.stack || error) }));`;

function describeViolations(where, violations) {
  const lines = [`${where}: ${violations.length} accessibility rule(s) violated`];
  for (const rule of violations) {
    lines.push(`- ${rule.id} (${rule.impact}): ${rule.help}, ${rule.nodes.length} node(s)`);
    for (const node of rule.nodes) {
      lines.push(`    ${node.target}  ${node.html.slice(0, 160)}`);
      for (const data of node.data) lines.push(`      ${JSON.stringify(data)}`);
      if (node.data.length === 0) lines.push(`      ${node.summary.replace(/\s+/g, ' ')}`);
    }
  }
  return lines.join('\n');
}

/** The violations axe finds in the window as it is now: [{ id, impact, help, nodes }]. */
export async function axeViolations(driver) {
  await injectAxe(driver);
  await driver.wait(() => animationsSettled(driver), 10000, 'animations did not settle');
  const outcome = await driver.executeAsyncScript(RUN_AXE, AXE_OPTIONS);
  if (outcome.error) throw new Error(`axe-core failed: ${outcome.error}`);
  return outcome.violations;
}

/** Fails, naming `where`, with every rule, node and figure if axe finds any violation. */
export async function assertAccessible(driver, where) {
  const violations = await axeViolations(driver);
  assert.ok(violations.length === 0, describeViolations(where, violations));
}
