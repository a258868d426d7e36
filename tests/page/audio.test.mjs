// The sound player against a stand-in media element and fetch, so the
// order of sources, the cut-offs and the release of blob addresses can be
// checked without a web view.
import { test, beforeEach } from 'node:test';
import assert from 'node:assert/strict';

class FakeAudio extends EventTarget {
  constructor() {
    super();
    FakeAudio.instance = this;
    this.started = [];
    this.refuse = false;
  }
  play() {
    if (this.refuse) return Promise.reject(new Error('NotAllowedError'));
    this.started.push(this.src);
    return Promise.resolve();
  }
  pause() {}
}
globalThis.Audio = FakeAudio;

// Every fetch waits until the test answers it; the blob text is the source,
// so the blob address can be traced back to what was asked for.
const fetches = [];
globalThis.fetch = (src) =>
  new Promise((resolve, reject) => {
    fetches.push({ src, ok: () => resolve(new Response(new Blob([src]))), fail: () => reject(new Error('gone')) });
  });

const live = new Map();
const createObjectURL = URL.createObjectURL.bind(URL);
const revokeObjectURL = URL.revokeObjectURL.bind(URL);
URL.createObjectURL = (blob) => {
  const url = createObjectURL(blob);
  live.set(url, blob);
  return url;
};
URL.revokeObjectURL = (url) => {
  live.delete(url);
  revokeObjectURL(url);
};

const { play, stop } = await import('../../src/js/audio.js');
const player = FakeAudio.instance;

const settle = () => new Promise((resolve) => setImmediate(resolve));
async function nextFetch() {
  for (let i = 0; i < 50 && fetches.length === 0; i += 1) await settle();
  return fetches.shift();
}
async function answerAndFinish(expectedSrc, event = 'ended') {
  const request = await nextFetch();
  assert.equal(request.src, expectedSrc);
  request.ok();
  for (let i = 0; i < 50 && player.started.length === 0; i += 1) await settle();
  player.dispatchEvent(new Event(event));
  return player.started.shift();
}

beforeEach(() => {
  stop();
  fetches.length = 0;
  player.started.length = 0;
  player.refuse = false;
});

test('plays sources in order, flattening arrays and skipping empty entries', async () => {
  const result = play('a.mp3', ['b.mp3', ''], null, 'c.mp3');
  for (const src of ['a.mp3', 'b.mp3', 'c.mp3']) {
    const started = await answerAndFinish(src);
    assert.match(started, /^blob:/);
  }
  assert.equal(await result, true);
  assert.equal(live.size, 0, 'every blob address is released');
});

test('a source that fails to load, errors or is refused counts as played', async () => {
  const result = play('missing.mp3', 'broken.mp3', 'refused.mp3', 'last.mp3');
  (await nextFetch()).fail();
  await answerAndFinish('broken.mp3', 'error');
  player.refuse = true;
  (await nextFetch()).ok();
  await settle();
  player.refuse = false;
  await answerAndFinish('last.mp3');
  assert.equal(await result, true);
  assert.equal(live.size, 0);
});

test('stop cuts a play off and the rest of its sources never start', async () => {
  const result = play('one.mp3', 'two.mp3');
  (await nextFetch()).ok();
  await settle();
  stop();
  assert.equal(await result, false);
  await settle();
  assert.equal(fetches.length, 0, 'the second source is not even fetched');
  assert.equal(live.size, 0);
});

test('a newer play cuts off the running one', async () => {
  const first = play('first.mp3', 'after.mp3');
  await nextFetch();
  const second = play('second.mp3');
  assert.equal(await first, false);
  await answerAndFinish('second.mp3');
  assert.equal(await second, true);
});

test('a file stopped while loading never reaches the player', async () => {
  const result = play('slow.mp3');
  const request = await nextFetch();
  stop();
  request.ok();
  await settle();
  await settle();
  assert.equal(await result, false);
  assert.deepEqual(player.started, []);
  assert.equal(live.size, 0, 'the late blob is released at once');
});

test('a late end event of a stopped file does not complete the next one', async () => {
  const first = play('first.mp3');
  (await nextFetch()).ok();
  await settle();
  const second = play('second.mp3');
  assert.equal(await first, false);
  player.dispatchEvent(new Event('ended'));
  const request = await nextFetch();
  assert.equal(request.src, 'second.mp3');
  let finished = false;
  second.then(() => (finished = true));
  await settle();
  assert.equal(finished, false);
  request.ok();
  await settle();
  await settle();
  player.dispatchEvent(new Event('ended'));
  assert.equal(await second, true);
});
