// Where in the unit editor a refused save points: the host names a row of the table as
// "3번째 줄: 영어 문장이 없습니다." and a malformed answer pattern as check_archive does,
// "Unit40 3번 2번째 패턴 5번째 글자 (괄호 짝이 맞지 않음)", the pattern counted among the
// sentence's distinct patterns and the position in characters of that pattern.

const ROW = /^(\d+)번째 줄: /;
const PATTERN = /(\d+)번 (\d+)번째 패턴(?: (\d+)번째 글자)?/;

// What the host writes as an answer pattern rather than a literal sentence.
const isPattern = (answer) => /[[\]()|]/.test(answer);

// The row (from 0) and the cell a refusal is about, with the pattern (from 0) and the character
// position (from 1) for a malformed pattern; null when the message names no row.
export function refusalPlace(message) {
  const pattern = PATTERN.exec(message);
  if (pattern) {
    const [, sentence, index, position] = pattern;
    return { row: Number(sentence) - 1, col: "answers", pattern: Number(index) - 1, position: Number(position || 1) };
  }
  const row = ROW.exec(message);
  if (!row) return null;
  const col = /영어 문장이 없습니다/.test(message) ? "en" : "ko";
  return { row: Number(row[1]) - 1, col };
}

// The [start, end) of the named character in the text of an answers cell (one answer a line),
// for selecting it; null when the cell no longer holds that pattern.
export function patternSelection(text, pattern, position) {
  const seen = new Set();
  let offset = 0;
  for (const line of text.split("\n")) {
    const answer = line.trim();
    if (answer && isPattern(answer) && !seen.has(answer)) {
      if (seen.size === pattern) {
        const before = Array.from(answer).slice(0, position - 1).join("");
        const start = offset + line.indexOf(answer) + before.length;
        const char = Array.from(answer)[position - 1] ?? "";
        return [start, start + char.length];
      }
      seen.add(answer);
    }
    offset += line.length + 1;
  }
  return null;
}
