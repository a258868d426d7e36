// The statistics page: key figures, a map of all units coloured by their
// best accuracy, every study record newest first, and the history reset.
// It keeps no data of its own and is rebuilt from the page state each time.

import { invoke } from "./api.js";
import { goToUnit } from "./library.js";
import { state, on, reloadHistory } from "./state.js";
import { $, confirmDialog, esc, toast } from "./ui.js";
import { keyFigures, lastStudyText, recordRows, unitTiles } from "./stats-model.js";

const VIEW = "stats";

const LEGEND = [
  ["good", "90% 이상"],
  ["mid", "70~89%"],
  ["low", "70% 미만"],
  ["none", "미학습"],
];

const COLUMNS = [
  ["학습일", ""],
  ["유닛", ""],
  ["제목", ""],
  ["문제", "num"],
  ["틀림", "num"],
  ["정답률", "num"],
  ["학습 시간", "num"],
];

const root = () => $("#view-stats");

function headHtml() {
  return `
    <header class="page-head">
      <h2>학습 현황</h2>
      <p>${esc(lastStudyText(state.summary))}</p>
      <button type="button" class="btn danger" id="btn-reset-history"
        ${state.history.length ? "" : "disabled"}>기록 초기화</button>
    </header>`;
}

function figureCard(caption, figure, note) {
  return `
    <div class="card stat">
      <div class="stat-label">${caption}</div>
      <div class="stat-value">${figure}</div>
      ${note ? `<div class="stat-note">${note}</div>` : ""}
    </div>`;
}

function figuresHtml(units) {
  const f = keyFigures(state.summary, units);
  return `
    <section class="stat-grid">
      ${figureCard("총 학습 횟수", esc(f.count), "회")}
      ${figureCard(
        "학습한 유닛",
        `${esc(f.studied)}<small> / ${esc(f.unitTotal)}</small>`,
        `정답률 90% 이상 ${esc(f.mastered)}개`,
      )}
      ${figureCard("총 학습 시간", esc(f.totalTime), "")}
      ${figureCard("평균 정답률", esc(f.average), "")}
    </section>`;
}

function tileHtml(tile) {
  const cls = tile.scoreClass ? `tile ${tile.scoreClass}` : "tile";
  return `<button type="button" class="${cls}" data-unit="${esc(tile.id)}"
    title="${esc(tile.tooltip)}">${esc(tile.label)}</button>`;
}

function mapHtml(units) {
  const legend = LEGEND.map(
    ([cls, label]) => `<span><i class="swatch ${cls}"></i>${label}</span>`,
  ).join("");
  return `
    <section class="card">
      <h3>유닛별 학습 지도 <span>· 최고 정답률 기준, 누르면 해당 유닛으로 이동</span></h3>
      <div class="tiles">${unitTiles(state.summary, units).map(tileHtml).join("")}</div>
      <div class="legend">${legend}</div>
    </section>`;
}

function rowHtml(row) {
  return `<tr>
    <td>${esc(row.date)}</td>
    <td>${esc(row.unit)}</td>
    <td class="title">${esc(row.title)}</td>
    <td class="num">${esc(row.total)}</td>
    <td class="num">${esc(row.wrong)}</td>
    <td class="num"><span class="score ${row.scoreClass}">${esc(row.accuracy)}</span></td>
    <td class="num">${esc(row.duration)}</td>
  </tr>`;
}

function recordsHtml(rows) {
  const head = COLUMNS.map(([label, cls]) => `<th${cls ? ` class="${cls}"` : ""}>${label}</th>`);
  const body = rows.length
    ? `<div class="table-wrap"><table class="records">
        <thead><tr>${head.join("")}</tr></thead>
        <tbody>${rows.map(rowHtml).join("")}</tbody>
      </table></div>`
    : `<p class="empty">유닛을 선택해 학습을 시작해 보세요.</p>`;
  return `
    <section class="card">
      <h3>학습 기록 <span>· ${esc(rows.length)}건</span></h3>
      ${body}
    </section>`;
}

function render() {
  const units = state.library.units;
  const rows = recordRows(state.history, units);
  root().innerHTML =
    headHtml() + figuresHtml(units) + mapHtml(units) + recordsHtml(rows);
}

function renderIfShown() {
  if (state.view === VIEW) render();
}

async function resetHistory(button) {
  const confirmed = await confirmDialog(
    "학습 기록을 초기화할까요?",
    "모든 학습 기록이 지워집니다.\n지우기 전의 기록은 데이터 폴더에 백업 파일로 남겨 둡니다.",
    "초기화",
    true,
  );
  if (!confirmed) return;
  // The button stays disabled until the answer arrives, so a quick second
  // press cannot start a second reset.
  button.disabled = true;
  try {
    const backup = await invoke("reset_history");
    await reloadHistory();
    toast(
      backup ? "학습 기록을 초기화했습니다. (백업 파일 저장됨)" : "학습 기록을 초기화했습니다.",
      "ok",
    );
  } catch (err) {
    button.disabled = false;
    toast(`초기화하지 못했습니다: ${err?.message ?? err}`, "bad");
  }
}

function onClick(e) {
  const tile = e.target.closest("[data-unit]");
  if (tile) {
    goToUnit(tile.dataset.unit);
    return;
  }
  const reset = e.target.closest("#btn-reset-history");
  if (reset && !reset.disabled) resetHistory(reset);
}

export function initStats() {
  on("view", (name) => {
    if (name === VIEW) render();
  });
  on("history", renderIfShown);
  on("library", renderIfShown);
  root().addEventListener("click", onClick);
}
