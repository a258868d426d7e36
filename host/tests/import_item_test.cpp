/*
 * Checks how archive entry names are sorted into the table of contents, the units file, unit
 * images and unit recordings, and what name each is stored under in the data folder. One table
 * gives each name its expected kind, target name and numbered-copy flag. A missing kind means the
 * entry is ignored. A second test checks that a name ending in either kind of separator counts as
 * a folder entry.
 */
#include "import/import_item.h"

#include <gtest/gtest.h>

namespace tovek {
namespace {

// Worked example from the table: "Images/UNIT 3.PNG" becomes "Unit03.png". Case does not matter,
// the space is dropped, the unit number is padded to two digits and the extension is lowered.
// Names under __MACOSX, names starting with "._" and names containing ".." are ignored.
TEST(ClassifyEntry, OnlyTheImmediateParentFolderDecides) {
  const struct {
    const char* name;
    // An empty optional means classify_entry must return nothing. The other three fields are then
    // not checked.
    std::optional<ItemKind> kind;
    const char* target;
    // Set only for a name like "Unit01_3 2.mp3", whose copy number follows a space. The copy keeps
    // the plain target "Unit01_3.mp3".
    bool numbered_copy;
  } cases[] = {
      {"data/toc.json", ItemKind::Toc, "", false},
      {"Pack/Lesson A/DATA/Units.JSON", ItemKind::Units, "", false},
      {"//pack\\\\data//toc.json", ItemKind::Toc, "", false},
      {"images/Unit01.png", ItemKind::Image, "Unit01.png", false},
      {"Images/UNIT 3.PNG", ItemKind::Image, "Unit03.png", false},
      {"images\\uni 12 .JpEg", ItemKind::Image, "Unit12.jpeg", false},
      {"images/Unit0.jpg", ItemKind::Image, "Unit00.jpg", false},
      {"images/Unit4294967295.png", ItemKind::Image, "Unit4294967295.png", false},
      {".../images/Unit01.png", ItemKind::Image, "Unit01.png", false},
      {"MP3/unit1_03.MP3", ItemKind::Audio, "Unit01_3.mp3", false},
      {"mp3/Unit12_+10.mp3", ItemKind::Audio, "Unit12_10.mp3", false},
      {"mp3/Unit01_3 2.mp3", ItemKind::Audio, "Unit01_3.mp3", true},
      {"toc.json", std::nullopt, "", false},
      {"data/toc.json.bak", std::nullopt, "", false},
      {"data/images/Unit01.png", ItemKind::Image, "Unit01.png", false},
      {"images/data/toc.json", ItemKind::Toc, "", false},
      {"images/Unit1a.png", std::nullopt, "", false},
      {"images/01.jpg", std::nullopt, "", false},
      {"images/Unit01.gif", std::nullopt, "", false},
      {"mp3/Unit01_.mp3", std::nullopt, "", false},
      {"mp3/Unit01_3 (2).mp3", std::nullopt, "", false},
      {"mp3/Unit4294967296_1.mp3", std::nullopt, "", false},
      {"__MACOSX/data/toc.json", std::nullopt, "", false},
      {"pack/._images/Unit01.png", std::nullopt, "", false},
      {"images/._Unit01.png", std::nullopt, "", false},
      {"pack/../data/toc.json", std::nullopt, "", false},
      {"__macosx/data/toc.json", ItemKind::Toc, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto what = classify_entry(c.name);
    // The kinds must agree first. An ignored entry has no target or flag to compare, so the loop
    // moves on.
    ASSERT_EQ(what.has_value(), c.kind.has_value());
    if (!what) continue;
    EXPECT_EQ(what->kind, *c.kind);
    EXPECT_EQ(what->target, c.target);
    EXPECT_EQ(what->numbered_copy, c.numbered_copy);
  }
}

TEST(IsFolderEntry, TrailingSeparatorOfEitherKind) {
  EXPECT_TRUE(is_folder_entry("images/"));
  EXPECT_TRUE(is_folder_entry("pack\\images\\"));
  EXPECT_FALSE(is_folder_entry("images/Unit01.png"));
  // An empty name has no trailing separator, so it is not a folder.
  EXPECT_FALSE(is_folder_entry(""));
}

}  // namespace
}  // namespace tovek
