/*
 * Tests ReaderOnDemand, which hands back either the ZipReader it was built from or a second reader
 * opened on the same archive, creating that second reader on the first get and returning the same
 * one afterwards. The fixture writes a two-entry archive, one entry stored and one deflated, and
 * opens it as the original reader.
 */
#include "import/zip_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "support/data_folder.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

class ReaderOnDemandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entry 1 is deflated, so reading it through the second reader checks decompression and not
    // just a plain copy of stored bytes.
    zip_ = archives_.write({{.name = "mp3/a.mp3", .data = "first"},
                            {.name = "mp3/b.mp3", .data = "second", .deflate = true}});
    auto opened = ZipReader::open(zip_);
    ASSERT_TRUE(opened);
    original_.emplace(std::move(*opened));
  }

  testing::ArchiveFolder archives_;
  fs::path zip_;
  std::optional<ZipReader> original_;
};

TEST_F(ReaderOnDemandTest, TheOwnerReadsThroughTheOriginalAndAnotherThroughItsOwnReader) {
  auto owner = ReaderOnDemand::of_owner(*original_);
  auto another = ReaderOnDemand::another(*original_);

  const auto owners = owner.get();
  const auto others = another.get();

  ASSERT_TRUE(owners && others);
  EXPECT_EQ(*owners, &*original_);
  EXPECT_NE(*others, &*original_);
  EXPECT_EQ(*another.get(), *others) << "opened once";
  const auto bytes = (*others)->read_entry(1);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, "second");
}

// Opened again through the same open file: an archive replaced by something else in between is
// no archive for the second reader, and says so.
TEST_F(ReaderOnDemandTest, AnArchiveOverwrittenSinceFailsToOpenAgain) {
  std::ofstream(zip_, std::ios::binary | std::ios::trunc) << "no longer an archive";

  auto another = ReaderOnDemand::another(*original_);
  const auto reader = another.get();

  ASSERT_FALSE(reader);
  // get passes the open error through unchanged, so the caller sees why the second reader could
  // not be made.
  EXPECT_EQ(reader.error().kind, ZipOpenError::Kind::NotZip);
}

}  // namespace
}  // namespace tovek
