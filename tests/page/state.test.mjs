// The store against a fake host: what each reload replaces, how the
// selection follows the library, and that a failed reload changes nothing.
import { test, beforeEach } from "node:test";
import assert from "node:assert/strict";
import { installFakeHost } from "./fake-host.mjs";

const host = installFakeHost();
const { state, on, emit, reloadLibrary, reloadHistory, unitById } = await import("../../src/js/state.js");

const unit = (id) => ({ id, title: `${id} 제목`, video: "", image: null, sentences: [] });
const library = (...ids) => ({
  units: ids.map(unit),
  dataDir: "/d",
  sentenceCount: 0,
  missingAudio: 0,
  missingImages: 0,
});

const events = [];
on("library", (payload) => events.push(["library", payload]));
on("history", (payload) => events.push(["history", payload]));

beforeEach(() => {
  events.length = 0;
});

test("the store starts empty with the library view", () => {
  assert.deepEqual(state.info, { version: "", dataDir: "" });
  assert.deepEqual(state.library.units, []);
  assert.deepEqual(state.history, []);
  assert.equal(state.summary.count, 0);
  assert.equal(state.selectedId, null);
  assert.equal(state.view, "library");
});

test("handlers run in registration order with the payload; an event without handlers does nothing", () => {
  const calls = [];
  on("view", (name) => calls.push(`first ${name}`));
  on("view", (name) => calls.push(`second ${name}`));
  emit("view", "stats");
  emit("nobody-listens", 1);
  assert.deepEqual(calls, ["first stats", "second stats"]);
});

test("a library reload keeps a selection that still exists and otherwise picks the first unit", async () => {
  const cases = [
    // selected before, units after, selected after
    [null, ["Unit01", "Unit02"], "Unit01"],
    ["Unit02", ["Unit01", "Unit02"], "Unit02"],
    ["Unit09", ["Unit03", "Unit04"], "Unit03"],
    ["Unit03", [], null],
  ];
  for (const [before, ids, after] of cases) {
    state.selectedId = before;
    host.answers.get_library = library(...ids);
    await reloadLibrary();
    assert.equal(state.selectedId, after, `${before} → ${ids}`);
    assert.deepEqual(state.library, library(...ids));
  }
  assert.deepEqual(events, Array(cases.length).fill(["library", undefined]));
});

test("a failed library reload propagates and leaves the store and its listeners untouched", async () => {
  host.answers.get_library = library("Unit01", "Unit02");
  await reloadLibrary();
  state.selectedId = "Unit02";
  events.length = 0;

  host.answers.get_library = new Error("목차 파일을 읽을 수 없습니다: 권한 없음");
  await assert.rejects(reloadLibrary(), { message: "목차 파일을 읽을 수 없습니다: 권한 없음" });
  assert.deepEqual(state.library, library("Unit01", "Unit02"));
  assert.equal(state.selectedId, "Unit02");
  assert.deepEqual(events, []);
});

test("unitById finds the first unit with the key and nothing for unknown keys", async () => {
  host.answers.get_library = {
    ...library("Unit01"),
    units: [unit("Unit01"), { ...unit("Unit01"), title: "둘째" }],
  };
  await reloadLibrary();
  assert.equal(unitById("Unit01").title, "Unit01 제목");
  assert.equal(unitById("Unit02"), undefined);
  assert.equal(unitById(null), undefined);
});

test("a history reload replaces the records and their summary together", async () => {
  const records = [
    { 학습일: "2026-10-01 10:00:00", 학습시간: "1분 0초", 유닛명: "Unit01", 총문제수: "10", 틀린문제수: "1", 정답률: "90.0%" },
    { 학습일: "2026-10-02 10:00:00", 학습시간: "30초", 유닛명: "Unit01", 총문제수: "10", 틀린문제수: "3", 정답률: "70.0%" },
  ];
  host.answers.get_history = records;
  await reloadHistory();
  assert.deepEqual(state.history, records);
  assert.equal(state.summary.count, 2);
  assert.equal(state.summary.byUnit.get("Unit01").best, 90);
  assert.deepEqual(events, [["history", undefined]]);

  events.length = 0;
  host.answers.get_history = new Error("기록 파일 오류");
  await assert.rejects(reloadHistory(), { message: "기록 파일 오류" });
  assert.equal(state.summary.count, 2);
  assert.deepEqual(events, []);
});
