// The unit map of the statistics page: a tile per unit in rows as wide as
// the card allows. Only the rows in view are drawn (a thousand buttons took
// longer to lay out than the rest of the page), and the map is one stop in
// the tab order: the arrow keys, Home, End and the page keys move between
// tiles, drawing the row they reach.

import { WindowedRows } from "./windowed-rows.js";

// Kept equal to the tile rows' style: the narrowest tile, the gap between
// tiles, and the height of a row with the gap below it.
const TILE_MIN_WIDTH = 46;
const TILE_GAP = 6;
const ROW_HEIGHT = 46;
// Tiles are heavier than table rows: a small margin of rows is enough.
const OVERSCAN_ROWS = 2;

export function columnsFor(width) {
  return Math.max(1, Math.floor((width + TILE_GAP) / (TILE_MIN_WIDTH + TILE_GAP)));
}

// The tile a key moves to from `index`, or null for keys the map leaves alone.
export function tileAfterKey(key, { index, count, cols, pageRows }) {
  const moves = {
    ArrowLeft: index - 1,
    ArrowRight: index + 1,
    ArrowUp: index - cols,
    ArrowDown: index + cols,
    PageUp: index - cols * pageRows,
    PageDown: index + cols * pageRows,
    Home: 0,
    End: count - 1,
  };
  if (!(key in moves) || count === 0) return null;
  const target = moves[key];
  // A move by rows past either end stops in the first or last row.
  if (target < 0) return key === "ArrowLeft" ? index : index % cols;
  if (target >= count) {
    if (key === "ArrowRight") return index;
    const lastRowStart = count - 1 - ((count - 1) % cols);
    return Math.min(lastRowStart + (index % cols), count - 1);
  }
  return target;
}

function spacer() {
  const element = document.createElement("div");
  element.className = "tile-spacer";
  element.setAttribute("aria-hidden", "true");
  return element;
}

export class TileMap {
  // scroller: the map's scrolling box; tileHtml(item, index, tabbable): one tile,
  // a button carrying data-index.
  constructor(scroller, tileHtml) {
    this.scroller = scroller;
    this.tileHtml = tileHtml;
    this.items = [];
    this.cols = 0;
    this.active = 0;
    const lead = spacer();
    const tail = spacer();
    scroller.replaceChildren(lead, tail);
    this.rows = new WindowedRows({
      scroller,
      lead,
      tail,
      rowHeight: ROW_HEIGHT,
      overscan: OVERSCAN_ROWS,
      step: OVERSCAN_ROWS,
      fill: (html) => {
        while (lead.nextSibling && lead.nextSibling !== tail) lead.nextSibling.remove();
        lead.insertAdjacentHTML("afterend", html);
        this.keepTabStop();
      },
      firstRow: () => (lead.nextElementSibling === tail ? null : lead.nextElementSibling),
      rowHtml: (row, r) => `<div class="tile-row">${row.map((item, i) => this.tileOf(item, r * this.cols + i)).join("")}</div>`,
    });
    new ResizeObserver(() => this.regroup()).observe(scroller);
    scroller.addEventListener("keydown", (e) => this.onKey(e));
    scroller.addEventListener("focusin", (e) => this.onFocus(e));
  }

  setItems(items) {
    this.items = items;
    this.active = Math.min(this.active, Math.max(items.length - 1, 0));
    this.cols = 0;
    this.regroup();
  }

  tileOf(item, index) {
    return this.tileHtml(item, index, index === this.active);
  }

  // A hidden map has no width; it is grouped when it is first laid out.
  regroup() {
    if (!this.scroller.clientWidth) return;
    const style = getComputedStyle(this.scroller);
    const padding = parseFloat(style.paddingLeft) + parseFloat(style.paddingRight);
    const cols = columnsFor(this.scroller.clientWidth - padding);
    if (cols === this.cols) return;
    this.cols = cols;
    this.scroller.style.setProperty("--tile-cols", String(cols));
    const rows = [];
    for (let i = 0; i < this.items.length; i += cols) rows.push(this.items.slice(i, i + cols));
    this.rows.setItems(rows);
  }

  tile(index) {
    return this.scroller.querySelector(`[data-index="${index}"]`);
  }

  // The map stays reachable with Tab when its tab stop scrolled out of the
  // drawn rows: the first drawn tile takes over.
  keepTabStop() {
    if (this.tile(this.active)) return;
    const first = this.scroller.querySelector("[data-index]");
    if (!first) return;
    this.active = Number(first.dataset.index);
    first.tabIndex = 0;
  }

  onFocus(e) {
    const index = Number(e.target.dataset?.index);
    if (!Number.isInteger(index) || index === this.active) return;
    const previous = this.tile(this.active);
    if (previous) previous.tabIndex = -1;
    this.active = index;
    e.target.tabIndex = 0;
  }

  onKey(e) {
    const index = Number(e.target.dataset?.index);
    if (!Number.isInteger(index) || !this.cols) return;
    const pageRows = Math.max(1, Math.floor(this.scroller.clientHeight / ROW_HEIGHT));
    const target = tileAfterKey(e.key, { index, count: this.items.length, cols: this.cols, pageRows });
    if (target === null) return;
    e.preventDefault();
    this.rows.reveal(Math.floor(target / this.cols));
    this.tile(target)?.focus({ preventScroll: true });
  }
}
