// Rows pasted from a spreadsheet into the unit editor: tab-separated as spreadsheets copy them,
// or comma-separated as a CSV opened in a text editor; fields in double quotes may hold the
// separator, line breaks and doubled quotes. Blank rows and a first row of column names are left
// out, as the host does for a table file.

const KOREAN_HEADERS = new Set(["한국어", "한글", "국문", "우리말", "korean", "문장", "한국어 문장"]);
const ENGLISH_HEADERS = new Set(["영어", "영문", "english", "영어 문장", "정답", "모범답안"]);

// True when the text is more than one cell: a paste the editor spreads over its rows.
export function isTablePaste(text) {
  return /[\t\n]/.test(text.replace(/\n+$/, ""));
}

function splitRows(text, separator) {
  const rows = [];
  let row = [];
  let cell = "";
  let quoted = false;
  let started = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (c === '"') quoted = false;
      else cell += c;
    } else if (c === '"' && !started) {
      quoted = started = true;
    } else if (c === separator) {
      row.push(cell);
      cell = "";
      started = false;
    } else if (c === "\n" || c === "\r") {
      if (c === "\r" && text[i + 1] === "\n") i++;
      row.push(cell);
      rows.push(row);
      row = [];
      cell = "";
      started = false;
    } else {
      cell += c;
      started = true;
    }
  }
  if (started || row.length) {
    row.push(cell);
    rows.push(row);
  }
  return rows;
}

function isHeader([korean = "", english = ""]) {
  return KOREAN_HEADERS.has(korean.toLowerCase()) || ENGLISH_HEADERS.has(english.toLowerCase());
}

// The pasted text as rows of { ko, en, answers }.
export function parsePastedRows(text) {
  const clean = text.replace(/^\uFEFF/, "");
  const firstLine = clean.split("\n").find((line) => line.trim()) ?? "";
  const separator = firstLine.includes("\t") ? "\t" : ",";
  const rows = splitRows(clean, separator)
    .map((cells) => cells.map((cell) => cell.trim()))
    .filter((cells) => cells.some(Boolean));
  if (rows.length && isHeader(rows[0])) rows.shift();
  return rows.map(([ko = "", en = "", ...answers]) => ({
    ko,
    en,
    answers: answers.filter(Boolean),
  }));
}
