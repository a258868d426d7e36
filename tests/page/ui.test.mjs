// Escaping and toasts. Toasts run against a minimal stand-in document so the
// stacking and the timed removal can be checked with mocked timers.
import { test, mock } from "node:test";
import assert from "node:assert/strict";
import { esc, toast } from "../../src/js/ui.js";

test("esc replaces exactly the five markup characters and treats missing values as empty", () => {
  const cases = [
    [null, ""],
    [undefined, ""],
    ["", ""],
    [0, "0"],
    [12.5, "12.5"],
    ["<img src='x' onerror=alert(1)> & more", "&lt;img src=&#39;x&#39; onerror=alert(1)&gt; &amp; more"],
    ['say "hi"', "say &quot;hi&quot;"],
    ["&amp;", "&amp;amp;"],
    ["학습 · It's 3 > 2", "학습 · It&#39;s 3 &gt; 2"],
  ];
  for (const [input, output] of cases) assert.equal(esc(input), output, String(input));
});

function fakeDocument() {
  const area = {
    children: [],
    append(el) {
      el.parent = this;
      this.children.push(el);
    },
  };
  return {
    area,
    querySelector: (selector) => (selector === "#toasts" ? area : null),
    createElement: () => ({
      className: "",
      textContent: "",
      remove() {
        this.parent.children.splice(this.parent.children.indexOf(this), 1);
      },
    }),
  };
}

test("toasts stack in order and each leaves 3200 ms after it was made", (t) => {
  t.mock.timers.enable({ apis: ["setTimeout"] });
  const doc = fakeDocument();
  globalThis.document = doc;
  t.after(() => delete globalThis.document);
  const shown = () => doc.area.children.map((el) => [el.className, el.textContent]);

  toast("<b>저장</b>했습니다.", "ok");
  t.mock.timers.tick(1000);
  toast("실패", "bad");
  toast("알림");
  assert.deepEqual(shown(), [
    ["toast ok", "<b>저장</b>했습니다."],
    ["toast bad", "실패"],
    ["toast", "알림"],
  ]);

  t.mock.timers.tick(2199);
  assert.equal(shown().length, 3);
  t.mock.timers.tick(1);
  assert.deepEqual(shown(), [
    ["toast bad", "실패"],
    ["toast", "알림"],
  ]);
  t.mock.timers.tick(1000);
  assert.deepEqual(shown(), []);
});
