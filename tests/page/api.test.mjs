// The host bridge, once outside the program (no script interface) and once
// inside it (a fake interface installed before a fresh copy is loaded).
import { test } from "node:test";
import assert from "node:assert/strict";
import { installFakeHost } from "./fake-host.mjs";

const plain = await import("../../src/js/api.js?plain");
const host = installFakeHost();
const hosted = await import("../../src/js/api.js?hosted");
delete globalThis.webkit;

const NOT_HOSTED = "Tovek English 프로그램 안에서 실행해 주세요.";

test("outside the program every host call is refused with one message and nothing breaks", async () => {
  assert.equal(plain.isHosted, false);
  await assert.rejects(plain.invoke("get_library"), { message: NOT_HOSTED });
  await assert.rejects(plain.pickZip(), { message: NOT_HOSTED });
  assert.equal(await plain.showWindow(), undefined);
  const unsubscribe = await plain.listen("import-progress", () => assert.fail("no events without a host"));
  unsubscribe();
  assert.equal(plain.fileSrc("/d/mp3/Unit01_1.mp3"), "/d/mp3/Unit01_1.mp3");
  assert.equal(plain.fileSrc(""), "");
  assert.equal(plain.fileSrc(null), "");
});

test("commands go to the host by name with their arguments; its failure text reaches the caller", async () => {
  assert.equal(hosted.isHosted, true);
  host.answers.get_history = [{ 유닛명: "Unit01" }];
  host.answers.import_data = new Error("유효한 ZIP 파일이 아닙니다.");

  assert.deepEqual(await hosted.invoke("get_history"), [{ 유닛명: "Unit01" }]);
  await assert.rejects(hosted.invoke("import_data", { path: "/x.zip" }), {
    message: "유효한 ZIP 파일이 아닙니다.",
  });
  assert.deepEqual(host.sent.slice(-2), [
    { cmd: "get_history", args: {} },
    { cmd: "import_data", args: { path: "/x.zip" } },
  ]);
});

test("results keep the members in the order the host wrote them", async () => {
  host.texts.app_info = '{"version":"1.2","title":"Tovek","dataDir":"/d"}';
  host.texts.get_library = '{"units":[{"id":"Unit01","title":"","sentences":[]}],"dataDir":"/d","sentenceCount":0}';
  try {
    assert.deepEqual(Object.keys(await hosted.invoke("app_info")), ["version", "title", "dataDir"]);
    const library = await hosted.invoke("get_library");
    assert.deepEqual(Object.keys(library), ["units", "dataDir", "sentenceCount"]);
    assert.deepEqual(Object.keys(library.units[0]), ["id", "title", "sentences"]);
  } finally {
    host.texts = {};
  }
});

test("file paths become appfile addresses with each segment percent-encoded", () => {
  const cases = [
    ["/d/mp3/Unit01_1.mp3", "appfile:///d/mp3/Unit01_1.mp3"],
    ["/home/김 선생/학습 #1/a?b%.png", "appfile:///home/%EA%B9%80%20%EC%84%A0%EC%83%9D/%ED%95%99%EC%8A%B5%20%231/a%3Fb%25.png"],
    ["", ""],
    [null, ""],
    [undefined, ""],
  ];
  for (const [path, address] of cases) assert.equal(hosted.fileSrc(path), address, String(path));
});

test("host events reach every subscriber until it unsubscribes, even when one of them throws", async () => {
  const seen = [];
  const quiet = console.error;
  console.error = () => {};
  try {
    const offThrower = await hosted.listen("import-progress", () => {
      throw new Error("faulty screen");
    });
    const offA = await hosted.listen("import-progress", (p) => seen.push(["a", p.done]));
    const offB = await hosted.listen("import-progress", (p) => seen.push(["b", p.done]));

    globalThis.__tovekEvent("import-progress", { done: 1, total: 2 });
    offA();
    globalThis.__tovekEvent("import-progress", { done: 2, total: 2 });
    globalThis.__tovekEvent("other-event", { done: 9 });
    offB();
    offThrower();
    globalThis.__tovekEvent("import-progress", { done: 3, total: 3 });
  } finally {
    console.error = quiet;
  }
  assert.deepEqual(seen, [
    ["a", 1],
    ["b", 1],
    ["b", 2],
  ]);
});

test("only web, mail and phone addresses are handed to the browser", async () => {
  host.shellSent.length = 0;
  for (const url of ["https://youtu.be/x", "http://example.com/a b", "mailto:a@b.kr", "tel:+82-2-000"]) {
    assert.equal(await hosted.openUrl(url), null, url);
  }
  for (const url of ["javascript:alert(1)", "file:///etc/passwd", "appfile:///d/x.mp3", "", "no scheme"]) {
    await assert.rejects(hosted.openUrl(url), Error, url);
  }
  assert.deepEqual(
    host.shellSent.map((m) => m.url),
    ["https://youtu.be/x", "http://example.com/a b", "mailto:a@b.kr", "tel:+82-2-000"],
  );
});

test("outside the program addresses open in a new window without an opener", async () => {
  const opened = [];
  globalThis.open = (...args) => opened.push(args);
  try {
    await plain.openUrl("https://example.com/");
    await assert.rejects(plain.openUrl("javascript:alert(1)"));
  } finally {
    delete globalThis.open;
  }
  assert.deepEqual(opened, [["https://example.com/", "_blank", "noopener,noreferrer"]]);
});

test("the shell facilities are asked for by operation name", async () => {
  host.shellSent.length = 0;
  assert.equal(await hosted.pickZip(), "/tmp/more.zip");
  assert.equal(await hosted.showWindow(), undefined);
  assert.deepEqual(host.shellSent, [{ op: "pickZip" }, { op: "showWindow" }]);
});
