/*
 * Tests the first-start data preparation: finding the archive shipped with the program (beside it
 * in bin or in a Resources folder), installing it into the data folder with progress events, and
 * writing a marker file built from the archive's size and modification seconds. A later start
 * compares that marker with the table of contents to decide whether to install again, and reports
 * null when it does nothing. Merges keep the units a user imported, and a damaged archive fails
 * every start without leaving a marker.
 */
#include "import/prepare_data.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <utility>
#include <vector>

#include "support/data_folder.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;
using testing::read_file;
using testing::TempDir;
using testing::ZipEntry;

using Events = std::vector<std::pair<std::size_t, std::size_t>>;

// Four entries under the TovekData folder: a table of contents with two units, units data, one
// image and one deflated recording.
const std::vector<ZipEntry> kShipped{
    {.name = "TovekData/data/toc.json", .data = R"({"Unit01": {"제목": "인사"}, "Unit02": {}})"},
    {.name = "TovekData/data/units.json", .data = R"({"Unit01": [{"안녕": "Hi."}]})"},
    {.name = "TovekData/images/Unit01.png", .data = "png"},
    {.name = "TovekData/mp3/Unit01_1.mp3", .data = "mp3", .deflate = true},
};

void set_mtime(const fs::path& file, std::chrono::seconds since_1970) {
  // Seconds since 1970 are converted through the system clock to the file clock, so the marker's
  // seconds part can be predicted.
  fs::last_write_time(file,
                      fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(since_1970)));
}

// Every file with its bytes and time, to show that a start wrote nothing.
std::map<std::string, std::pair<std::string, fs::file_time_type>> snapshot(const fs::path& root) {
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), root).string()] = {read_file(entry.path()),
                                                          entry.last_write_time()};
    }
  }
  return files;
}

class PrepareDataTest : public ::testing::Test {
 protected:
  // The install layout puts the program and one candidate archive in bin, and the other candidate
  // in a Resources folder beside bin.
  fs::path program() const { return install_.path() / "bin" / "tovek-english"; }
  fs::path beside() const { return install_.path() / "bin" / "TovekData.zip"; }
  fs::path in_resources() const { return install_.path() / "Resources" / "TovekData.zip"; }

  void ship(const fs::path& where, const std::vector<ZipEntry>& entries,
            std::int64_t mtime = 1000) {
    // The fixed modification time of 1000 seconds by default makes the marker's seconds part
    // predictable.
    testing::write_zip(where, entries);
    set_mtime(where, std::chrono::seconds(mtime));
  }

  std::expected<Json, std::string> start() {
    // The events are cleared first, so each start's progress list stands alone.
    events.clear();
    return prepare_data(folder.root(), program(), [this](std::size_t done, std::size_t total) {
      events.emplace_back(done, total);
    });
  }

  std::string marker() const { return read_file(folder.data_file(".bundle")); }

  DataFolder folder;
  Events events;

 private:
  TempDir install_;
};

TEST_F(PrepareDataTest, FirstStartInstallsAndSecondStartWritesNothing) {
  ship(beside(), kShipped);

  const auto first = start();

  ASSERT_TRUE(first) << first.error();
  // Two units are added because the table of contents lists Unit01 and Unit02.
  EXPECT_EQ(*first, Json::parse(R"({"unitsAdded": 2, "unitsUpdated": 0, "images": 1,
                                    "audio": 1, "skipped": 0})"));
  // One progress event is sent before the first entry and one after each of the four archive
  // entries, each giving the total of 4.
  EXPECT_EQ(events, (Events{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));
  // The marker is the archive's byte size, a dash, then its modification seconds.
  EXPECT_EQ(marker(), std::to_string(fs::file_size(beside())) + "-1000");
  const auto installed = snapshot(folder.root());

  const auto second = start();

  ASSERT_TRUE(second) << second.error();
  // A start that installs nothing returns null, sends no progress and leaves every file's bytes
  // and time unchanged.
  EXPECT_TRUE(second->is_null());
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(snapshot(folder.root()), installed);
}

TEST_F(PrepareDataTest, ChangedArchiveIsMergedAgainReportingOnlyWhatChanged) {
  ship(beside(), kShipped);
  ASSERT_TRUE(start());
  // A unit imported by the user, which the shipped archive does not contain.
  folder.toc(R"({"Unit01": {"제목": "인사"}, "Unit02": {}, "Unit50": {"제목": "내가 가져온 것"}})");

  auto changed = kShipped;
  changed[0].data = R"({"Unit01": {"제목": "새 인사"}, "Unit02": {}, "Unit03": {}})";
  changed[2].data = "new png";
  ship(beside(), changed, 2000);
  const auto summary = start();

  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(*summary, Json::parse(R"({"unitsAdded": 1, "unitsUpdated": 1, "images": 1,
                                      "audio": 0, "skipped": 0})"));
  // Unit01, Unit02 and the new Unit03 from the archive, plus the user's Unit50, which the merge
  // keeps.
  EXPECT_EQ(Json::parse(read_file(folder.data_file("toc.json"))).size(), 4u);
  // The marker follows the new archive's time of 2000.
  EXPECT_TRUE(marker().ends_with("-2000"));
}

TEST_F(PrepareDataTest, DecidesByTheMarkerAndTheTableOfContents) {
  ship(beside(), kShipped);
  const auto stamp = install_stamp(beside());
  const struct {
    const char* situation;
    bool has_toc;
    std::optional<std::string> marker;
    bool installs;
  } cases[] = {
      {"first start", false, std::nullopt, true},
      {"toc removed, marker kept", false, stamp, true},
      {"only user imports so far", true, std::nullopt, true},
      {"marker of another archive", true, "99-1000", true},
      {"marker not UTF-8", true, stamp + "\xFF", true},
      {"current marker", true, stamp, false},
      {"marker with a line break and blanks", true, " " + stamp + " \r\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    DataFolder fresh;
    if (c.has_toc) fresh.toc(R"({"Unit01": {"제목": "인사"}})");
    if (c.marker) fresh.file("data/.bundle", *c.marker);

    const auto result = prepare_data(fresh.root(), program(), {});

    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(!result->is_null(), c.installs);
    if (c.installs) {
      EXPECT_EQ(fresh.read("data/.bundle"), stamp);
    }
  }
}

TEST_F(PrepareDataTest, FindsTheArchiveInResourcesAndPassesOverFolders) {
  // The found path is normalized before comparing, so the way it is spelled does not matter.
  auto found = [&] { return find_shipped_archive(program()).value_or("").lexically_normal(); };
  fs::create_directories(program().parent_path());
  ship(in_resources(), kShipped);
  EXPECT_EQ(found(), in_resources());

  fs::create_directories(beside());
  // A folder named like the archive beside the program is passed over for the one in Resources.
  EXPECT_EQ(found(), in_resources());

  fs::remove(beside());
  ship(beside(), kShipped);
  // A real archive beside the program wins over the one in Resources.
  EXPECT_EQ(found(), beside());
}

TEST_F(PrepareDataTest, WithoutAnArchiveOrProgramPathNothingHappens) {
  fs::create_directories(beside());  // a folder of that name is no archive
  folder.units("{}");
  const auto before = snapshot(folder.root());

  // The three program paths cover a program with only a folder beside it, an empty path and a bare
  // name with no folder.
  for (const fs::path& program_path : {program(), fs::path(), fs::path("tovek-english")}) {
    SCOPED_TRACE(program_path);
    const auto result = prepare_data(folder.root(), program_path, {});
    ASSERT_TRUE(result) << result.error();
    EXPECT_TRUE(result->is_null());
  }
  // The test executable has no archive beside it either.
  EXPECT_EQ(prepare_data(folder.root(), {}), Json(nullptr));
  EXPECT_EQ(snapshot(folder.root()), before);
}

TEST_F(PrepareDataTest, DamagedArchiveFailsEveryStartWithoutAMarker) {
  testing::write_not_a_zip(beside());
  // Because no marker is written, the second attempt tries again and fails the same way; the data
  // folder is never created.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const auto result = start();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "유효한 ZIP 파일이 아닙니다.");
    EXPECT_FALSE(fs::exists(folder.root() / "data"));
  }
}

TEST(InstallStamp, IsSizeAndModificationSecondsOrZeroWhenUnknown) {
  TempDir dir;
  const auto file = dir.path() / "TovekData.zip";
  testing::write_file(file, std::string(512, 'x'));

  set_mtime(file, std::chrono::seconds(100));
  // The marker is 512 bytes, a dash, then 100 seconds.
  EXPECT_EQ(install_stamp(file), "512-100");
  set_mtime(file, std::chrono::seconds(-86400));
  // A time before 1970 gives seconds of 0, and a missing file gives 0 for both parts.
  EXPECT_EQ(install_stamp(file), "512-0");
  EXPECT_EQ(install_stamp(dir.path() / "missing.zip"), "0-0");
}

}  // namespace
}  // namespace tovek
