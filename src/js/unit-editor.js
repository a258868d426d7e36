// The unit editor of the data view: making a unit of one's own ("내 유닛 만들기"), editing it
// ("편집"), copying a shipped or imported unit into a new one of one's own ("복사해서 편집"), and
// exporting chosen units as one ZIP archive ("내보내기"). The host records the sentences and
// draws the overview picture when a unit is saved. The state lives here, so a redraw of the
// data view (say, when the library reloads) keeps what the learner typed.

import { chooseExportZip, invoke, listen } from "./api.js";
import { reloadLibrary, state } from "./state.js";
import { $, esc, toast } from "./ui.js";
import { isTablePaste, parsePastedRows } from "./pasted-rows.js";
import { patternSelection, refusalPlace } from "./unit-refusal.js";

const FIELDS = [
  ["title", "제목", "text"],
  ["titleEn", "영문 제목 (개요 그림에 쓰임)", "text"],
  ["point", "문법 포인트 (한 줄)", "text"],
  ["video", "강의 영상 주소 (선택)", "url"],
];

const editor = {
  draft: null, // the unit being edited: { key, title, titleEn, point, video, sentences }
  heading: "",
  picked: "", // the unit chosen in the list
  pickedOwn: false, // whether it is one the learner made
  saving: false,
  progress: null, // { done, total } of the running save
  result: null, // { ok, text } of the last save or export
  rowError: null, // { row, col, pattern, position, text } of a save refused for one sentence
  exportKeys: new Set(),
};

const errorText = (err) => err?.message ?? String(err);
const emptySentence = () => ({ ko: "", en: "", answers: [] });

function newDraft() {
  return { key: "", title: "", titleEn: "", point: "", video: "", sentences: [emptySentence()] };
}

function unitOptions() {
  const units = state.library?.units ?? [];
  return units
    .map(
      (u) =>
        `<option value="${esc(u.id)}" ${u.id === editor.picked ? "selected" : ""}>${esc(u.id)} · ${esc(u.title)}</option>`,
    )
    .join("");
}

function pickerHtml() {
  const label = editor.pickedOwn ? "편집" : "복사해서 편집";
  return `
    <div class="flex">
      <button type="button" class="btn primary" id="btn-unit-new" ${editor.saving ? "disabled" : ""}>내 유닛 만들기</button>
      <label for="unit-pick">유닛</label>
      <select id="unit-pick"><option value="">유닛 선택…</option>${unitOptions()}</select>
      <button type="button" class="btn" id="btn-unit-edit"
        ${editor.picked && !editor.saving ? "" : "disabled"}>${label}</button>
    </div>`;
}

function fieldHtml([name, label, type]) {
  const value = editor.draft[name] ?? "";
  const required = name === "title" ? "required aria-required=\"true\"" : "";
  return `<label class="ue-field">${label}
      <input type="${type}" id="ue-${name}" data-field="${name}" value="${esc(value)}" ${required}></label>`;
}

function cellHtml(i, col, label, value) {
  const refused = editor.rowError?.row === i;
  const invalid = refused && editor.rowError.col === col ? 'aria-invalid="true"' : "";
  const described = refused ? `aria-describedby="ue-row-error"` : "";
  return `<td><textarea id="ue-${i}-${col}" data-row="${i}" data-col="${col}" rows="2"
      aria-label="${i + 1}번 문장 ${label}" ${invalid} ${described}>${esc(value)}</textarea></td>`;
}

// The refusal of a save, on a row of its own right under the sentence it is about.
function rowErrorHtml(i) {
  if (editor.rowError?.row !== i) return "";
  return `<tr><td colspan="5"><div class="result bad" id="ue-row-error" role="alert">${esc(editor.rowError.text)}</div></td></tr>`;
}

function rowHtml(sentence, i) {
  return `<tr>
      <th scope="row">${i + 1}</th>
      ${cellHtml(i, "ko", "한국어", sentence.ko)}
      ${cellHtml(i, "en", "영어", sentence.en)}
      ${cellHtml(i, "answers", "허용 답안", sentence.answers.join("\n"))}
      <td><button type="button" class="btn sm ghost" id="ue-remove-${i}" data-remove="${i}"
        aria-label="${i + 1}번 문장 삭제">삭제</button></td>
    </tr>${rowErrorHtml(i)}`;
}

const progressText = ({ done = 0, total = 0 } = {}) => `녹음과 개요 그림을 만드는 중… ${done} / ${total}`;
const progressWidth = ({ done = 0, total = 0 } = {}) => `${total ? (done / total) * 100 : 0}%`;

function progressHtml() {
  if (!editor.saving) return "";
  return `
    <div class="bar"><div id="ue-save-bar" style="width:${progressWidth(editor.progress ?? {})}"></div></div>
    <p class="note" id="ue-save-text" role="status">${progressText(editor.progress ?? {})}</p>`;
}

function resultHtml() {
  if (!editor.result) return "";
  const cls = editor.result.ok ? "ok" : "bad";
  return `<div class="result ${cls}" role="status">${esc(editor.result.text)}</div>`;
}

function formHtml() {
  if (!editor.draft) return "";
  const rows = editor.draft.sentences.map(rowHtml).join("");
  const busy = editor.saving ? "disabled" : "";
  return `
    <form id="unit-form" aria-labelledby="ue-heading">
      <h4 id="ue-heading">${esc(editor.heading)}</h4>
      <div class="ue-fields">${FIELDS.map(fieldHtml).join("")}</div>
      <p class="note" id="ue-help">한 행에 한국어, 영어, 허용 답안(한 줄에 하나, 답안 패턴도 됨)을 씁니다.
        스프레드시트에서 복사한 여러 행을 칸에 붙여 넣으면 그 행부터 표가 채워집니다.</p>
      <table class="unit-table" aria-describedby="ue-help">
        <caption>문장 ${editor.draft.sentences.length}개</caption>
        <thead><tr><th scope="col">번호</th><th scope="col">한국어</th><th scope="col">영어</th>
          <th scope="col">허용 답안</th><th scope="col">삭제</th></tr></thead>
        <tbody>${rows}</tbody>
      </table>
      <div class="flex">
        <button type="button" class="btn" id="btn-row-add" ${busy}>문장 추가</button>
        <button type="submit" class="btn primary" id="btn-unit-save" ${busy}>저장</button>
        <button type="button" class="btn ghost" id="btn-unit-close" ${busy}>닫기</button>
        ${editor.saving ? '<button type="button" class="btn danger" id="btn-unit-stop">저장 취소</button>' : ""}
      </div>
      ${progressHtml()}
    </form>`;
}

function exportHtml() {
  const units = state.library?.units ?? [];
  const boxes = units
    .map(
      (u) => `<label class="ue-export-item"><input type="checkbox" data-export="${esc(u.id)}"
        ${editor.exportKeys.has(u.id) ? "checked" : ""}> ${esc(u.id)} · ${esc(u.title)}</label>`,
    )
    .join("");
  return `
    <section class="card">
      <h3 id="ue-export-title">유닛 내보내기</h3>
      <p class="note">고른 유닛을 녹음과 개요 그림까지 하나의 ZIP 파일로 저장합니다. 다른 컴퓨터에서 "데이터 추가"로 가져올 수 있습니다.</p>
      <fieldset class="ue-export-list"><legend>내보낼 유닛</legend>${boxes}</fieldset>
      <div class="flex"><button type="button" class="btn" id="btn-unit-export"
        ${editor.exportKeys.size ? "" : "disabled"}>내보내기…</button></div>
    </section>`;
}

// Draws the editor into its place in the data view; the data view calls this after its own
// redraw. The keyboard focus stays on the control that had it.
export function renderUnitEditor(focusId) {
  const root = $("#unit-editor");
  if (!root) return;
  const had = root.contains(document.activeElement) ? document.activeElement.id : "";
  root.innerHTML = `
    <section class="card">
      <h3>내 유닛</h3>
      <p class="note">직접 만든 유닛은 고칠 수 있고, 기본·가져온 유닛은 복사해서 새 유닛으로 고칩니다.</p>
      ${pickerHtml()}
      ${formHtml()}
      ${resultHtml()}
    </section>
    ${exportHtml()}`;
  const target = (focusId || had) && $(`#${focusId || had}`, root);
  if (target && !target.disabled) target.focus();
}

function openDraft(draft, heading) {
  editor.draft = draft;
  editor.heading = heading;
  editor.result = null;
  editor.rowError = null;
  renderUnitEditor("ue-title");
}

async function pickUnit(id) {
  editor.picked = id;
  editor.pickedOwn = false;
  if (id) {
    try {
      editor.pickedOwn = (await invoke("get_unit_draft", { unit: id })).learnerMade;
    } catch (err) {
      toast(errorText(err), "bad");
    }
  }
  renderUnitEditor("unit-pick");
}

async function editPicked() {
  try {
    const draft = await invoke("get_unit_draft", { unit: editor.picked });
    if (!draft.sentences.length) draft.sentences.push(emptySentence());
    if (draft.learnerMade) return openDraft(draft, `${draft.key} 편집`);
    openDraft({ ...draft, key: "", title: `${draft.title} (복사본)` }, `${draft.key}의 복사본`);
  } catch (err) {
    toast(errorText(err), "bad");
  }
}

function readInput(target) {
  const { field, row, col } = target.dataset;
  if (field) editor.draft[field] = target.value;
  if (row === undefined) return;
  const sentence = editor.draft.sentences[Number(row)];
  if (col === "answers") sentence.answers = target.value.split("\n");
  else sentence[col] = target.value;
}

// Several cells pasted into one cell fill the table from that row on.
function onPaste(e) {
  const cell = e.target.closest("textarea[data-row]");
  const text = e.clipboardData?.getData("text/plain") ?? "";
  if (!cell || !isTablePaste(text)) return;
  e.preventDefault();
  const rows = parsePastedRows(text);
  const at = Number(cell.dataset.row);
  editor.draft.sentences.splice(at, rows.length, ...rows);
  editor.rowError = null;
  editor.result = { ok: true, text: `${rows.length}개 행을 붙여 넣었습니다.` };
  renderUnitEditor(`ue-${at + rows.length - 1}-ko`);
}

function removeRow(i) {
  editor.draft.sentences.splice(i, 1);
  editor.rowError = null;
  if (!editor.draft.sentences.length) editor.draft.sentences.push(emptySentence());
  const next = Math.min(i, editor.draft.sentences.length - 1);
  renderUnitEditor(`ue-${next}-ko`);
}

function addRow() {
  editor.draft.sentences.push(emptySentence());
  renderUnitEditor(`ue-${editor.draft.sentences.length - 1}-ko`);
}

function savedText(saved) {
  const parts = [`${saved.unit}을(를) 저장했습니다.`, `새 녹음 ${saved.recorded}개`];
  if (saved.reused) parts.push(`그대로 둔 녹음 ${saved.reused}개`);
  if (saved.missingAudio.length) parts.push(`녹음하지 못한 문장: ${saved.missingAudio.join(", ")}번`);
  return parts.join(" · ");
}

async function saveDraft() {
  if (editor.saving || !editor.draft) return;
  const sentences = editor.draft.sentences.map((s) => ({
    ...s,
    answers: s.answers.map((a) => a.trim()).filter(Boolean),
  }));
  editor.saving = true;
  editor.progress = null;
  editor.result = null;
  editor.rowError = null;
  renderUnitEditor();
  try {
    const saved = await invoke("save_unit", { draft: { ...editor.draft, sentences } });
    editor.draft.key = saved.unit;
    editor.heading = `${saved.unit} 편집`;
    editor.picked = saved.unit;
    editor.pickedOwn = true;
    editor.result = { ok: true, text: savedText(saved) };
    await reloadLibrary();
    toast(`${saved.unit}을(를) 저장했습니다.`, "ok");
  } catch (err) {
    refuse(errorText(err), sentences.length);
  } finally {
    editor.saving = false;
    showRefusalOrSave();
  }
}

// A refusal about one sentence goes beside its row; any other under the form.
function refuse(text, rows) {
  const place = refusalPlace(text);
  if (place && place.row < rows) editor.rowError = { ...place, text };
  else editor.result = { ok: false, text };
}

// Redraws after a save, the focus in the refused cell (on the faulty character of a pattern)
// or on the save button.
function showRefusalOrSave() {
  if (!editor.rowError) return renderUnitEditor("btn-unit-save");
  const { row, col, pattern, position } = editor.rowError;
  const id = `ue-${row}-${col}`;
  renderUnitEditor(id);
  const cell = $(`#${id}`);
  const range = pattern === undefined ? null : patternSelection(cell?.value ?? "", pattern, position);
  if (range) cell.setSelectionRange(...range);
}

async function exportUnits() {
  const units = [...editor.exportKeys];
  try {
    const path = await chooseExportZip(units.length === 1 ? `${units[0]}.zip` : "tovek-units.zip");
    if (!path) return;
    const done = await invoke("export_units", { export: { units, path } });
    toast(`유닛 ${done.units}개를 내보냈습니다.`, "ok");
    editor.result = { ok: true, text: `유닛 ${done.units}개를 내보냈습니다: ${done.path}` };
  } catch (err) {
    editor.result = { ok: false, text: errorText(err) };
  }
  renderUnitEditor("btn-unit-export");
}

const ACTIONS = {
  "btn-unit-new": () => openDraft(newDraft(), "새 유닛"),
  "btn-unit-edit": editPicked,
  "btn-row-add": addRow,
  "btn-unit-close": () => {
    editor.draft = null;
    editor.rowError = null;
    renderUnitEditor("btn-unit-new");
  },
  "btn-unit-stop": () => invoke("cancel_save_unit").catch((err) => toast(errorText(err), "bad")),
  "btn-unit-export": exportUnits,
};

function onClick(e) {
  const button = e.target.closest("#unit-editor button");
  if (!button || button.disabled) return;
  if (button.dataset.remove !== undefined) return removeRow(Number(button.dataset.remove));
  ACTIONS[button.id]?.();
}

function onChange(e) {
  if (e.target.id === "unit-pick") return pickUnit(e.target.value);
  const key = e.target.dataset?.export;
  if (key === undefined) return;
  if (e.target.checked) editor.exportKeys.add(key);
  else editor.exportKeys.delete(key);
  const button = $("#btn-unit-export");
  if (button) button.disabled = !editor.exportKeys.size;
}

// Only the bar and its line change, so the learner's place in the table is kept.
function onProgress(payload) {
  if (!editor.saving) return;
  editor.progress = { done: Number(payload?.done), total: Number(payload?.total) };
  const bar = $("#ue-save-bar");
  const text = $("#ue-save-text");
  if (bar) bar.style.width = progressWidth(editor.progress);
  if (text) text.textContent = progressText(editor.progress);
}

export function initUnitEditor() {
  const view = $("#view-data");
  view.addEventListener("click", onClick);
  view.addEventListener("change", onChange);
  view.addEventListener("input", (e) => {
    if (editor.draft && e.target.closest("#unit-form")) readInput(e.target);
  });
  view.addEventListener("paste", onPaste);
  view.addEventListener("submit", (e) => {
    if (e.target.id !== "unit-form") return;
    e.preventDefault();
    saveDraft();
  });
  listen("unit-save-progress", onProgress);
}
