/*
 * Tests sheet_svg, which fills a shipped SVG template from a UnitDraft, and render_png, which
 * draws that SVG as a PNG. unit_of builds a draft of identical sentences whose title holds "<",
 * ">" and "&" to exercise escaping.
 */
#include <gtest/gtest.h>

#include <string>

#include "authoring/sheet_layout.h"
#include "authoring/sheet_picture.h"

namespace tovek {
namespace {

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t n = 0;
  // Searching again from at + 1 also counts overlapping occurrences.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

UnitDraft unit_of(std::size_t sentences) {
  UnitDraft unit{"Unit13", "아침 습관 <초급> & 기초", "Morning Habits", "현재시제", "", {}};
  for (std::size_t i = 1; i <= sentences; ++i) {
    unit.sentences.push_back({"저는 아침마다 걸어요.", "I walk every morning.", {}});
  }
  return unit;
}

// Eight sentences are drawn as only six circle markers. The key Unit13 shows as "UNIT 13" and the
// count as "8 sentences".
TEST(SheetSvg, FillsTheShippedTemplateEscapedWithAtMostSixKeySentences) {
  auto svg = sheet_svg(unit_of(8));
  ASSERT_TRUE(svg) << svg.error();
  EXPECT_NE(svg->find("UNIT 13"), std::string::npos);
  EXPECT_NE(svg->find("아침 습관 &lt;초급&gt; &amp; 기초"), std::string::npos);
  EXPECT_NE(svg->find("8 sentences"), std::string::npos);
  EXPECT_EQ(count(*svg, "<circle cx=\"100\""), 6u);
  EXPECT_EQ(svg->find('$'), std::string::npos) << "every placeholder is filled";
}

// A title of 180 x's behind a short prefix is shortened and ends in an ellipsis. A 200-character
// point is refused with an error naming the grammar point.
TEST(SheetSvg, ShortensATitleTooWideAndRefusesAPointTooLong) {
  UnitDraft unit = unit_of(1);
  unit.title = std::string(60 * 3, 'x').replace(0, 0, "아주 긴 제목 ");
  auto svg = sheet_svg(unit);
  ASSERT_TRUE(svg) << svg.error();
  EXPECT_NE(svg->find("…</text>"), std::string::npos);

  unit.point = std::string(200, 'p');
  auto refused = sheet_svg(unit);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("문법 포인트"), std::string::npos);
}

TEST(RenderPng, DrawsTheSheetAtItsOwnSize) {
  auto svg = sheet_svg(unit_of(3));
  ASSERT_TRUE(svg);
  auto png = render_png(*svg);
  ASSERT_TRUE(png) << png.error();
  ASSERT_GT(png->size(), 24u);
  EXPECT_EQ(png->substr(1, 3), "PNG");
  // Reads four bytes at `at` as a big-endian 32-bit number.
  const auto be32 = [&](std::size_t at) {
    return (unsigned char)(*png)[at] << 24 | (unsigned char)(*png)[at + 1] << 16 |
           (unsigned char)(*png)[at + 2] << 8 | (unsigned char)(*png)[at + 3];
  };
  EXPECT_EQ(be32(16), 1280);  // the IHDR chunk's width and height
  EXPECT_EQ(be32(20), 960);
  // A truncated SVG is refused.
  EXPECT_FALSE(render_png("<svg"));
}

}  // namespace
}  // namespace tovek
