// The data page: what the library holds, where the data folder is, adding a
// learning-data ZIP archive with a progress bar, and the program's version.
// Its own state outlives visits to other screens, so an import started here
// finishes in the background and its outcome is waiting on return.

import { invoke, listen, pickZip } from "./api.js";
import { state, on, reloadLibrary } from "./state.js";
import { $, esc, toast } from "./ui.js";
import { initUnitEditor, renderUnitEditor } from "./unit-editor.js";

const VIEW = "data";

const view = {
  file: null, // full path of the archive picked and not yet imported
  busy: false, // an import of this page is running
  result: null, // { ok, text } of the last import
  progress: null, // { done, total } of the running import, kept for redraws
};

const PIECES = [
  ["unitsAdded", "새 유닛"],
  ["unitsUpdated", "갱신된 유닛"],
  ["images", "이미지"],
  ["audio", "음성"],
];

// The short phrase for what an import changed, e.g. "새 유닛 2개 · 음성 10개".
export function describeImport(summary) {
  const pieces = PIECES.filter(([key]) => summary?.[key]).map(
    ([key, label]) => `${label} ${summary[key]}개`,
  );
  return pieces.length ? pieces.join(" · ") : "변경된 내용 없음";
}

export function progressText({ done, total }) {
  return `파일 복사 중… ${done} / ${total}`;
}

const errorText = (err) => err?.message ?? String(err);

function countsHtml() {
  const lib = state.library;
  const counts = [
    ["유닛", lib.units?.length ?? 0],
    ["문장", lib.sentenceCount ?? 0],
    ["음성 파일 없음", lib.missingAudio ?? 0],
    ["개요 이미지 없음", lib.missingImages ?? 0],
  ];
  return counts
    .map(([caption, n]) => `<div><span>${caption}</span><b>${esc(n)}</b></div>`)
    .join("");
}

function currentCard() {
  return `
    <section class="card">
      <h3>현재 학습 데이터</h3>
      <div class="kv">${countsHtml()}</div>
      <div class="flex">
        <div class="path" title="데이터 폴더">${esc(state.info.dataDir)}</div>
        <button type="button" class="btn" id="btn-open-dir">폴더 열기</button>
      </div>
    </section>`;
}

function resultHtml() {
  if (!view.result) return "";
  const cls = view.result.ok ? "ok" : "bad";
  return `<div class="result ${cls}" role="status">${esc(view.result.text)}</div>`;
}

function addCard() {
  const file = view.file
    ? `<div class="path">${esc(view.file)}</div>`
    : `<div class="path muted">선택된 파일 없음</div>`;
  const hidden = view.busy ? "" : " hidden";
  return `
    <section class="card">
      <h3>학습 데이터 추가</h3>
      <p class="note">새 유닛이 담긴 ZIP 파일(data · images · mp3 폴더)을 선택하세요. 기존 유닛은 유지되고 같은 유닛은 새 내용으로 바뀝니다. <b>학습 기록은 변경되지 않습니다.</b></p>
      <div class="flex">
        ${file}
        <button type="button" class="btn" id="btn-pick" ${view.busy ? "disabled" : ""}>ZIP 파일 선택…</button>
        <button type="button" class="btn primary" id="btn-import"
          ${view.busy || !view.file ? "disabled" : ""}>데이터 추가</button>
      </div>
      <div class="bar${hidden}"><div id="import-bar"></div></div>
      <p class="note${hidden}" id="import-text">준비 중…</p>
      ${resultHtml()}
    </section>`;
}

function infoCard() {
  return `
    <section class="card">
      <h3>프로그램 정보</h3>
      <p class="muted">${esc(state.info.title || state.info.version)}</p>
    </section>`;
}

let barFrame = 0;

// Progress events come every few milliseconds, far more often than the screen is drawn. Each
// width change restarts the bar's transition, so changing it per event would keep the bar
// standing still; it follows once per frame instead, while the count follows every event.
function showProgress() {
  const { progress } = view;
  const text = $("#import-text");
  if (text && progress) text.textContent = progressText(progress);
  if (!barFrame) barFrame = requestAnimationFrame(drawBar);
}

function drawBar() {
  cancelAnimationFrame(barFrame);
  barFrame = 0;
  const bar = $("#import-bar");
  const { progress } = view;
  if (bar) bar.style.width = progress ? `${(progress.done / progress.total) * 100}%` : "0";
}

// Rebuilding the view replaces its buttons; the keyboard focus goes to
// `focusId` when given, else stays on the button that had it, if still usable.
export function render(focusId) {
  const root = $("#view-data");
  const had = root.contains(document.activeElement) ? document.activeElement.id : "";
  root.innerHTML = `
    <header class="page-head">
      <h2>데이터 관리</h2>
      <p>학습 데이터(목차·문장·이미지·음성)를 확인하고 추가합니다.</p>
    </header>
    ${currentCard()}${addCard()}<div id="unit-editor"></div>${infoCard()}`;
  renderUnitEditor();
  // A redraw during an import (say, on returning to this page) picks up
  // where the bar was rather than starting again from zero.
  if (view.busy) {
    showProgress();
    drawBar();
  }
  const target = (focusId || had) && $(`#${focusId || had}`, root);
  if (target && !target.disabled) target.focus();
}

// Progress events of the start-up installation arrive while no import of
// this page runs; the splash shows those, so they are ignored here.
function onProgress(payload) {
  const done = Number(payload?.done);
  const total = Number(payload?.total);
  if (!view.busy || !total) return;
  view.progress = { done, total };
  showProgress();
}

export async function runImport() {
  if (view.busy || !view.file) return;
  view.busy = true;
  view.result = null;
  view.progress = null;
  render();
  try {
    const summary = await invoke("import_data", { path: view.file });
    // The last step is drawn at once, so the bar is full before the outcome replaces it.
    drawBar();
    // The archive is in the data folder now: it is no longer offered for
    // import, even if the reload below fails.
    view.file = null;
    await reloadLibrary();
    view.result = { ok: true, text: `학습 데이터를 추가했습니다. (${describeImport(summary)})` };
    toast("학습 데이터를 추가했습니다.", "ok");
  } catch (err) {
    view.result = { ok: false, text: errorText(err) };
  } finally {
    view.busy = false;
    render("btn-pick");
  }
}

async function pickArchive() {
  if (view.busy) return;
  try {
    const path = await pickZip();
    if (!path) return;
    view.file = path;
    view.result = null;
    render("btn-import");
  } catch (err) {
    toast(`파일을 선택하지 못했습니다: ${errorText(err)}`, "bad");
  }
}

async function openDataDir() {
  try {
    await invoke("open_data_dir");
  } catch (err) {
    toast(errorText(err), "bad");
  }
}

const ACTIONS = {
  "btn-open-dir": openDataDir,
  "btn-pick": pickArchive,
  "btn-import": runImport,
};

function onClick(e) {
  const button = e.target.closest("button[id]");
  if (button && !button.disabled) ACTIONS[button.id]?.();
}

export function initData() {
  on("view", (name) => {
    if (name === VIEW) render();
  });
  on("library", () => {
    if (state.view === VIEW) render();
  });
  listen("import-progress", onProgress);
  $("#view-data").addEventListener("click", onClick);
  initUnitEditor();
}
