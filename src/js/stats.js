// The statistics page: key figures, a map of all units coloured by their
// best accuracy, every study record newest first, and the history reset.
// Its figures are worked out once per change of the history, the library or
// the date, and the drawing is kept while they stay the same; the record
// table and the unit map draw only the rows on screen.

import { invoke } from "./api.js";
import { goToUnit } from "./library.js";
import { state, on, reloadHistory } from "./state.js";
import { refreshReviews, reviewLogInUse } from "./reviews.js";
import { $, confirmDialog, esc, toast } from "./ui.js";
import { keyFigures, lastStudyText, recordRow, tableRecords, unitTile } from "./stats-model.js";
import { CALENDAR_WEEKS, localDateText, studyCalendar } from "./study-calendar.js";
import { TileMap } from "./tile-map.js";
import { WindowedRows } from "./windowed-rows.js";

const VIEW = "stats";

const LEGEND = [
  ["good", "90% 이상"],
  ["mid", "70~89%"],
  ["low", "70% 미만"],
  ["none", "미학습"],
];

// Label, cell class and column class; the widths are fixed in the style so
// that the columns keep their place while other rows scroll into view.
const COLUMNS = [
  ["학습일", "", "col-date"],
  ["유닛", "", "col-unit"],
  ["제목", "", "col-title"],
  ["문제", "num", "col-count"],
  ["틀림", "num", "col-count"],
  ["정답률", "num", "col-accuracy"],
  ["학습 시간", "num", "col-duration"],
];

// A record row before it can be measured: one line of 13px text and padding.
const ROW_HEIGHT_GUESS = 38;

const CALENDAR_LEGEND = [0, 1, 2, 3, 4];

const root = () => $("#stats-main");

// A log of answers from runs that were left before their end is worth a reset too.
const canReset = () => state.history.length > 0 || reviewLogInUse();

function headHtml() {
  return `
    <header class="page-head">
      <h2>학습 현황</h2>
      <p>${esc(lastStudyText(state.summary))}</p>
      <button type="button" class="btn danger" id="btn-reset-history"
        ${canReset() ? "" : "disabled"}>기록 초기화</button>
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

function figuresHtml(f) {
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

// The accessible name starts with the number the tile shows, so what is read
// out matches what is seen.
function tileHtml(unit, index, tabbable) {
  const tile = unitTile(state.summary, unit);
  const cls = tile.scoreClass ? `tile ${tile.scoreClass}` : "tile";
  const name = `${tile.label}, ${tile.tooltip.replace("\n", ", ")}`;
  return `<button type="button" class="${cls}" data-unit="${esc(tile.id)}" data-index="${index}"
    tabindex="${tabbable ? 0 : -1}" title="${esc(tile.tooltip)}" aria-label="${esc(name)}">${esc(tile.label)}</button>`;
}

function calendarHtml({ cells, streak }) {
  const days = cells
    .map((cell) => {
      const today = cell.today ? " today" : "";
      return `<span class="day lv${cell.level}${today}" role="img" data-date="${cell.date}"
        title="${esc(cell.label)}" aria-label="${esc(cell.label)}"></span>`;
    })
    .join("");
  const legend = CALENDAR_LEGEND.map((level) => `<i class="day lv${level}"></i>`).join("");
  return `
    <section class="card">
      <h3>학습 달력 <span>· 최근 ${CALENDAR_WEEKS}주, 하루에 푼 문장 수</span></h3>
      <p class="streak">연속 학습 <b>${streak}</b>일</p>
      <div class="calendar" role="group" aria-label="최근 ${CALENDAR_WEEKS}주 학습 달력">${days}</div>
      <div class="calendar-legend"><span>적음</span>${legend}<span>많음</span></div>
    </section>`;
}

function mapHtml(units) {
  const legend = LEGEND.map(
    ([cls, label]) => `<span><i class="swatch ${cls}"></i>${label}</span>`,
  ).join("");
  return `
    <section class="card">
      <h3>유닛별 학습 지도 <span>· 최고 정답률 기준, 누르면 해당 유닛으로 이동</span></h3>
      <div class="tiles" role="group" aria-label="유닛 ${esc(units.length)}개"></div>
      <div class="legend">${legend}</div>
    </section>`;
}

function rowHtml(record, index) {
  const row = recordRow(record, state.library.units);
  return `<tr aria-rowindex="${index + 2}">
    <td>${esc(row.date)}</td>
    <td>${esc(row.unit)}</td>
    <td class="title">${esc(row.title)}</td>
    <td class="num">${esc(row.total)}</td>
    <td class="num">${esc(row.wrong)}</td>
    <td class="num"><span class="score ${row.scoreClass}">${esc(row.accuracy)}</span></td>
    <td class="num">${esc(row.duration)}</td>
  </tr>`;
}

// The table holds only the rows on screen; its row count and each row's
// index tell screen readers where they are among all records.
function recordsHtml(records) {
  const cols = COLUMNS.map(([, , col]) => `<col class="${col}">`).join("");
  const head = COLUMNS.map(([label, cls]) => `<th scope="col"${cls ? ` class="${cls}"` : ""}>${label}</th>`);
  const body = records.length
    ? `<div class="table-wrap">
        <div class="table-lead" aria-hidden="true"></div>
        <table class="records" aria-rowcount="${records.length + 1}">
          <colgroup>${cols}</colgroup>
          <thead><tr aria-rowindex="1">${head.join("")}</tr></thead>
          <tbody></tbody>
        </table>
        <div class="table-tail" aria-hidden="true"></div>
      </div>`
    : `<p class="empty">유닛을 선택해 학습을 시작해 보세요.</p>`;
  return `
    <section class="card">
      <h3>학습 기록 <span>· ${esc(records.length)}건</span></h3>
      ${body}
    </section>`;
}

function windowRecords(records) {
  const scroller = $(".table-wrap", root());
  if (!scroller) return;
  const body = $("tbody", scroller);
  new WindowedRows({
    scroller,
    lead: $(".table-lead", scroller),
    tail: $(".table-tail", scroller),
    rowHeight: ROW_HEIGHT_GUESS,
    fill: (html) => (body.innerHTML = html),
    firstRow: () => body.firstElementChild,
    rowHtml,
  }).setItems(records);
}

function windowTiles(units) {
  new TileMap($(".tiles", root()), tileHtml).setItems(units);
}

// Everything the view shows, worked out once per history, library and date.
let figures = { history: null, units: null, today: null };

function currentFigures() {
  const { history, summary } = state;
  const units = state.library.units;
  const today = localDateText();
  if (figures.history === history && figures.units === units && figures.today === today) return figures;
  figures = {
    history,
    units,
    today,
    key: keyFigures(summary, units),
    records: tableRecords(history),
    calendar: studyCalendar(history, today),
  };
  return figures;
}

let drawn = null;

function render() {
  const f = currentFigures();
  // The view is hidden between visits, not emptied: unchanged figures mean
  // the drawing is still right.
  if (f === drawn) return;
  drawn = f;
  root().innerHTML =
    headHtml() + figuresHtml(f.key) + calendarHtml(f.calendar) + mapHtml(f.units) + recordsHtml(f.records);
  windowTiles(f.units);
  windowRecords(f.records);
}

async function resetHistory(button) {
  const confirmed = await confirmDialog(
    "학습 기록을 초기화할까요?",
    "모든 학습 기록과 복습 기록이 지워집니다. 내가 정답으로 인정한 답은 남습니다.\n지우기 전의 기록은 데이터 폴더에 백업 파일로 남겨 둡니다.",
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
    refreshReviews();
    const done = "학습 기록과 복습 기록을 초기화했습니다.";
    toast(backup ? `${done} (백업 파일 저장됨)` : done, "ok");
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

// While the view is hidden, a changed history or library is drawn in advance,
// out of sight, once the page has settled: the figures of ten thousand
// records and the first use of the view's type sizes (each costs the engine
// a font lookup) then fall outside the visit, which only has to show it.
const SETTLE_MS = 300;
let pending = null;

function drawAhead() {
  pending = null;
  if (state.view === VIEW) return;
  const view = $("#view-stats");
  view.classList.add("drawn-ahead");
  render();
  view.classList.remove("drawn-ahead");
}

function onFiguresChanged() {
  if (state.view === VIEW) render();
  else pending ??= setTimeout(drawAhead, SETTLE_MS);
}

export function initStats() {
  on("view", (name) => {
    if (name === VIEW) render();
  });
  on("history", onFiguresChanged);
  on("library", onFiguresChanged);
  on("reviews", () => {
    const reset = $("#btn-reset-history");
    if (reset) reset.disabled = !canReset();
  });
  root().addEventListener("click", onClick);
}
