// The shell layer through the real program: the command bridge, the two URI schemes, the
// content policy, the shell facilities and the window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, callHost } from './harness.mjs';

test('app_info answers through the bridge with version, title and data folder', async (t) => {
  const app = await startApp();
  t.after(() => app.quit());
  const info = await callHost(app.driver, 'app_info');
  assert.deepEqual(info, {
    ok: true,
    value: { version: '20261022.2', title: 'Tovek English V2 (20261022.2)', dataDir: app.dataDir },
  });
  assert.equal(await app.driver.getTitle(), await app.driver.executeScript('return document.title'));
});
