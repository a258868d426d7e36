// Draws only the rows of a long list that are on screen, plus a margin, so
// the cost of a redraw does not grow with the number of rows. Two spacer
// elements stand in for the rows above and below the window and give the
// scroller its full height, so the scroll bar and the end of the list stay
// where they would be if every row were drawn. Rows must all be one height.

const OVERSCAN_ROWS = 12;
// The window's edges move in steps of this many rows, so moving or scrolling
// row by row redraws the rows only every few steps.
const STEP_ROWS = 8;

// The rows [start, end) to draw for a scroll position. `origin` is where the
// first row would begin inside the scrolled content.
export function windowRange({ scrollTop, viewport, origin, rowHeight, count, overscan = OVERSCAN_ROWS, step = STEP_ROWS }) {
  if (count === 0 || rowHeight <= 0) return { start: 0, end: 0 };
  // Fewer rows than before leave the old position past the end until the
  // next layout moves it back; draw what will be shown then.
  const lowest = Math.max(origin + count * rowHeight - viewport, 0);
  const top = Math.min(scrollTop, lowest) - origin;
  const first = Math.floor(top / rowHeight);
  const last = Math.ceil((top + Math.max(viewport, 0)) / rowHeight);
  const start = Math.min(Math.max(Math.floor((first - overscan) / step) * step, 0), count);
  const end = Math.min(Math.max(Math.ceil((last + overscan) / step) * step, start), count);
  return { start, end };
}

// The scroll position that brings row `index` fully into view with the least
// movement, or null when it is already.
export function scrollToReveal({ index, scrollTop, viewport, origin, rowHeight }) {
  const top = origin + index * rowHeight;
  if (top < scrollTop) return top;
  if (top + rowHeight > scrollTop + viewport) return top + rowHeight - viewport;
  return null;
}

export class WindowedRows {
  // lead/tail: the spacers before and after the rows; fill(html): puts the
  // markup of the drawn rows in place; firstRow(): the first drawn row or
  // null; rowHtml(item, index): one row; rowHeight: a first guess; overscan
  // and step: the margin and its steps in rows, smaller for heavy rows.
  constructor({ scroller, lead, tail, fill, firstRow, rowHtml, rowHeight, overscan = OVERSCAN_ROWS, step = STEP_ROWS }) {
    Object.assign(this, { scroller, lead, tail, fill, firstRow, rowHtml, overscan, step });
    this.guessHeight = rowHeight;
    this.items = [];
    this.metrics = null;
    this.drawn = null;
    scroller.addEventListener('scroll', () => this.draw(), { passive: true });
    // A view that was hidden has no size; the real one arrives with the
    // first layout after it is shown, and after every resize.
    new ResizeObserver(() => {
      this.metrics = null;
      this.draw();
    }).observe(scroller);
  }

  setItems(items) {
    this.items = items;
    this.drawn = null;
    this.draw();
  }

  // Brings row `index` into view (nearest edge) and draws it at once.
  reveal(index) {
    if (index < 0 || index >= this.items.length || !this.lead.isConnected) return;
    const { origin, rowHeight } = this.measure();
    const target = scrollToReveal({
      index,
      scrollTop: this.scroller.scrollTop,
      viewport: this.scroller.clientHeight,
      origin,
      rowHeight,
    });
    if (target !== null) this.scroller.scrollTop = target;
    this.draw();
  }

  draw() {
    if (!this.lead.isConnected) return;
    const { origin, rowHeight } = this.measure();
    const count = this.items.length;
    const { start, end } = windowRange({
      scrollTop: this.scroller.scrollTop,
      viewport: this.scroller.clientHeight,
      origin,
      rowHeight,
      count,
      overscan: this.overscan,
      step: this.step,
    });
    if (this.drawn && this.drawn.start === start && this.drawn.end === end) return;
    this.drawn = { start, end };
    this.lead.style.height = `${start * rowHeight}px`;
    this.tail.style.height = `${(count - end) * rowHeight}px`;
    this.fill(this.items.slice(start, end).map((item, i) => this.rowHtml(item, start + i)).join(''));
    if (!this.metrics.measured) this.learnMetrics();
  }

  measure() {
    if (!this.metrics) {
      this.metrics = { origin: this.contentTop(this.lead), rowHeight: this.guessHeight, measured: false };
      if (this.drawn) this.learnMetrics();
    }
    return this.metrics;
  }

  // The top of an element in the coordinates of the scrolled content.
  contentTop(element) {
    const box = this.scroller.getBoundingClientRect();
    return element.getBoundingClientRect().top - box.top - this.scroller.clientTop + this.scroller.scrollTop;
  }

  // Reads the real row height and where the rows begin from a drawn row (a
  // table's rows begin below its header); when the guess was off, the window
  // is drawn again with the real figures.
  learnMetrics() {
    const row = this.firstRow();
    const height = row?.getBoundingClientRect().height;
    if (!height) return;
    const origin = this.contentTop(row) - this.drawn.start * this.metrics.rowHeight;
    const changed = Math.abs(height - this.metrics.rowHeight) > 0.01 || Math.abs(origin - this.metrics.origin) > 0.5;
    this.metrics = { origin, rowHeight: height, measured: true };
    this.guessHeight = height;
    if (!changed) return;
    this.drawn = null;
    this.draw();
  }
}
