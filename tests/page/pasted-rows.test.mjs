import { test } from "node:test";
import assert from "node:assert/strict";
import { isTablePaste, parsePastedRows } from "../../src/js/pasted-rows.js";

test("spreadsheet rows become sentences, with a header and blank rows left out", () => {
  const cases = [
    [
      "\n한국어\t영어\t허용답안\n가요.\tLet's go.\t[Let's|We should] go.\n\n잘 자.\tGood night.\t\n",
      [
        { ko: "가요.", en: "Let's go.", answers: ["[Let's|We should] go."] },
        { ko: "잘 자.", en: "Good night.", answers: [] },
      ],
    ],
    [
      '"네, 좋아요.","Yes, ""sure""."\r\n"두 줄\n문장",Two lines.',
      [
        { ko: "네, 좋아요.", en: 'Yes, "sure".', answers: [] },
        { ko: "두 줄\n문장", en: "Two lines.", answers: [] },
      ],
    ],
    ["\uFEFFKorean,English\n 밥 , Rice. ", [{ ko: "밥", en: "Rice.", answers: [] }]],
  ];
  for (const [text, rows] of cases) assert.deepEqual(parsePastedRows(text), rows);
});

test("only a paste of several cells is spread over the table", () => {
  assert.equal(isTablePaste("I walk."), false);
  assert.equal(isTablePaste("I walk.\n"), false);
  assert.equal(isTablePaste("걸어요.\tI walk."), true);
  assert.equal(isTablePaste("걸어요.\n뛰어요."), true);
});
