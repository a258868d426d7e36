/*
 * Tests read_table, which decodes spreadsheet bytes into rows of trimmed cells, and
 * table_sentences, which turns those rows into sentences. The encodings tried are UTF-8 with a
 * BOM, CP949 and UTF-16 with a BOM. Cells are split on commas or on tabs, and header and blank
 * rows are dropped. table_sentences refuses a row that cannot be studied with a message naming its
 * line. TableRow carries that line number beside its cells.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/table_reader.h"
#include "authoring/table_sentences.h"

namespace tovek {
namespace {

using Cells = std::vector<std::vector<std::string>>;

// Drops each row's line number so only cell text is compared.
Cells cells_of(const std::vector<TableRow>& rows) {
  Cells cells;
  for (const auto& row : rows) cells.push_back(row.cells);
  return cells;
}

// "저는 커피를 마셔요." as Korean Excel saves it.
const std::string kCp949Coffee =
    "\xC0\xFA\xB4\xC2 \xC4\xBF\xC7\xC7\xB8\xA6 \xB8\xB6\xBC\xC5\xBF\xE4.";

struct TableCase {
  const char* label;
  std::string bytes;
  Cells expected;
};

class ReadTable : public ::testing::TestWithParam<TableCase> {};

// Each case's label becomes the test name. Headers in Korean or English are dropped, but a first
// row that is no header is kept.
TEST_P(ReadTable, GivesTheRowsASpreadsheetMeant) {
  auto rows = read_table(GetParam().bytes);
  ASSERT_TRUE(rows) << rows.error();
  EXPECT_EQ(cells_of(*rows), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ReadTable,
    ::testing::Values(
        TableCase{"CommasWithBomHeaderAndCrlf",
                  "\xEF\xBB\xBF한국어,영어,허용답안\r\n안녕하세요.,Hello.,Hi.\r\n",
                  {{"안녕하세요.", "Hello.", "Hi."}}},
        TableCase{"QuotedCommasQuotesAndLineBreaks",
                  "\"네, 좋아요.\",\"Yes, \"\"sure\"\".\"\n\"두 줄\n문장\",Two lines.",
                  {{"네, 좋아요.", "Yes, \"sure\"."}, {"두 줄\n문장", "Two lines."}}},
        TableCase{"TabsKeepCommasAndBlankRowsAreDropped",
                  "\n밥 먹었어, 너는?\tDid you eat, and you?\n\n \t \n잘 자.\tGood night.\n\n",
                  {{"밥 먹었어, 너는?", "Did you eat, and you?"}, {"잘 자.", "Good night."}}},
        TableCase{"Cp949WithEnglishHeader",
                  "Korean,English\r\n" + kCp949Coffee + ",I drink coffee.",
                  {{"저는 커피를 마셔요.", "I drink coffee."}}},
        TableCase{"Utf16WithBom",
                  std::string("\xFF\xFE\x54\xAC\x09\x00\x47\x00\x6F\x00\x0A\x00", 12),
                  {{"걔", "Go"}}},
        TableCase{"CellsAreTrimmedAndAFirstDataRowIsKept",
                  "  가요.  ,  Let's go. \n",
                  {{"가요.", "Let's go."}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Input one byte over kMaxTableBytes is refused. An unclosed quote is reported by its line. Bytes
// that decode in none of the encodings are refused.
TEST(ReadTableRefusal, TooLargeUnclosedQuoteAndUnknownEncoding) {
  struct Case {
    std::string bytes;
    std::string message_part;
  };
  const Case cases[] = {
      {std::string(kMaxTableBytes + 1, 'a'), "너무 큽니다"},
      {"가,B\n\"나,C\n", "2번째 줄: 따옴표"},
      {"\x81\x20\xFF\xFF,B", "인코딩"},
  };
  for (const auto& c : cases) {
    auto rows = read_table(c.bytes);
    ASSERT_FALSE(rows) << c.message_part;
    EXPECT_NE(rows.error().find(c.message_part), std::string::npos) << rows.error();
  }
}

// Columns after the English one are answers, empty ones are skipped, and a bracketed pattern is
// kept as written.
TEST(TableSentences, FurtherColumnsAreAnswersAndEmptyOnesAreSkipped) {
  auto sentences = table_sentences({{1, {"가요.", "Let's go.", "", "[Let's|We should] go."}}});
  ASSERT_TRUE(sentences) << sentences.error();
  ASSERT_EQ(sentences->size(), 1u);
  EXPECT_EQ((*sentences)[0].answers, std::vector<std::string>{"[Let's|We should] go."});
}

TEST(TableSentences, RefusesRowsALearnerCouldNotStudyNamingTheLine) {
  struct Case {
    std::vector<TableRow> rows;
    std::string message;
  };
  const Case cases[] = {
      {{{1, {"가요."}}}, "1번째 줄: 영어 문장이 없습니다."},
      {{{1, {"가요.", "Go."}}, {4, {"", "Come."}}}, "4번째 줄: 한국어 문장이 없습니다."},
      {{{2, {"가요.", "Go."}}, {3, {"가요.", "Let's go."}}},
       "3번째 줄: 같은 한국어 문장이 2번째 줄에도 있습니다."},
      {{}, "표에 문장이 없습니다."},
  };
  for (const auto& c : cases) {
    auto sentences = table_sentences(c.rows);
    ASSERT_FALSE(sentences) << c.message;
    EXPECT_EQ(sentences.error(), c.message);
  }
}

}  // namespace
}  // namespace tovek
