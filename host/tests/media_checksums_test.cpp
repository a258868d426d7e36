/*
 * Tests the media checksum record, which maps a file's relative path and stat stamp (device,
 * inode, size, modification and change times) to its CRC-32, so an import can skip reading files
 * it already knows. The record is saved under data/ and loaded back, and any damage to it makes it
 * load as empty. A stamp is only kept when it changed clearly before the moment the file was
 * watched, and the record is only used on file systems whose stamps are trusted. The import
 * fixture runs an import twice so that the second run records all three recordings, then changes
 * files behind the record's back.
 */
#include "import/media_checksums.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <chrono>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "common/unique_fd.h"
#include "import/import_archive.h"
#include "support/data_folder.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;
using testing::read_file;
using testing::TempDir;
using testing::write_file;
using testing::ZipEntry;

// Stamps and watch times are in nanoseconds.
constexpr std::int64_t kSecond = 1'000'000'000;

timespec at(std::int64_t ns) {
  // For example, 11 * kSecond + 123'457 becomes 11 seconds and 123457 nanoseconds.
  return {static_cast<time_t>(ns / kSecond), static_cast<long>(ns % kSecond)};
}

FileStamp stamp_of(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
  // The test fails, but still returns a stamp, when stat fails.
  return FileStamp::of(info);
}

std::uint32_t crc_of(std::string_view bytes) {
  // Starting from seed 0 gives the plain CRC-32 of the bytes, the value an import would store for
  // them.
  return static_cast<std::uint32_t>(
      ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A stamp changed a second ago, with a sub-millisecond part as the kernel's clock gives.
FileStamp settled_stamp(std::uint64_t inode) {
  // The fixed device, size and times let each test vary only the inode or one field at a time.
  return {.device = 7,
          .inode = inode,
          .size = 4,
          .modified_ns = 10 * kSecond + 123'457,
          .changed_ns = 10 * kSecond + 123'457};
}

// Exactly one second after the settled stamp's time, so put treats the stamp as settled and keeps
// it.
const timespec kLater = at(11 * kSecond + 123'457);

TEST(MediaChecksumsTest, ARecordReadBackKnowsAFileOnlyWhileItsStampIsTheSame) {
  TempDir dir;
  MediaChecksums record;
  record.put("mp3/Unit01_1.mp3", {settled_stamp(1), 0xDEADBEEF}, kLater);
  record.put("images/Unit01.png", {settled_stamp(2), 42}, kLater);
  ASSERT_TRUE(record.save(dir.path()));

  const auto loaded = MediaChecksums::load(dir.path());

  EXPECT_EQ(loaded.size(), 2u);
  EXPECT_EQ(loaded.crc_of("mp3/Unit01_1.mp3", settled_stamp(1)), 0xDEADBEEF);
  EXPECT_EQ(loaded.crc_of("images/Unit01.png", settled_stamp(2)), 42u);
  // An unknown path misses even when its stamp matches a recorded one.
  EXPECT_EQ(loaded.crc_of("mp3/Unit01_2.mp3", settled_stamp(1)), std::nullopt);
  const struct {
    const char* what;
    void (*change)(FileStamp&);
  } changes[] = {
      {"device", [](FileStamp& s) { ++s.device; }},
      {"inode (a file renamed over it)", [](FileStamp& s) { ++s.inode; }},
      {"size", [](FileStamp& s) { ++s.size; }},
      {"modification time", [](FileStamp& s) { ++s.modified_ns; }},
      {"change time (written, times set back)", [](FileStamp& s) { ++s.changed_ns; }},
  };
  // Changing any one of the five stamp fields by a single unit is enough to lose the stored
  // checksum.
  for (const auto& c : changes) {
    SCOPED_TRACE(c.what);
    auto stamp = settled_stamp(1);
    c.change(stamp);
    EXPECT_EQ(loaded.crc_of("mp3/Unit01_1.mp3", stamp), std::nullopt);
  }
}

TEST(MediaChecksumsTest, ADamagedOrForeignRecordIsNoRecord) {
  TempDir dir;
  MediaChecksums record;
  // Twenty entries, each with its own inode, make a file long enough to cut, flip and extend
  // meaningfully.
  for (std::uint64_t i = 0; i < 20; ++i) {
    record.put("mp3/Unit01_" + std::to_string(i) + ".mp3", {settled_stamp(i), 1}, kLater);
  }
  ASSERT_TRUE(record.save(dir.path()));
  const auto file = dir.path() / "data" / MediaChecksums::kFileName;
  const auto good = read_file(file);
  ASSERT_EQ(MediaChecksums::load(dir.path()).size(), 20u);

  auto flipped = good;
  // Flipping one bit in the middle must be caught, so the load checks the content and not only the
  // length.
  flipped[good.size() / 2] ^= 0x01;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short (a torn write)", good.substr(0, good.size() - 1)},
      {"one bit flipped", flipped},
      {"more after the end", good + "x"},
      {"another layout", "TOVEKMC9" + good.substr(8)},
      {"no record at all", "{\"Unit01\": []}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(file, c.bytes);
    EXPECT_EQ(MediaChecksums::load(dir.path()).size(), 0u);
  }
  // A missing record file also loads as empty, just like a damaged one.
  fs::remove(file);
  EXPECT_EQ(MediaChecksums::load(dir.path()).size(), 0u);
}

// A write in the same tick of the file system's clock as the stamp would leave the stamp as it
// was: only a stamp changed clearly before the file was watched is kept.
TEST(MediaChecksumsTest, OnlyStampsSettledBeforeTheWatchingAreKept) {
  // The watch time has a sub-second part of 500000123 ns, so whole-second stamps below sit 1.5 and
  // 4.5 seconds before it.
  const std::int64_t watched = 100 * kSecond + 500'000'123;
  const struct {
    const char* what;
    std::int64_t changed;
    bool settled;
  } cases[] = {
      {"a second before", watched - kSecond, true},
      {"a tenth of a second before", watched - kSecond / 10, true},
      {"ten milliseconds before", watched - kSecond / 100, false},
      {"at the same time", watched, false},
      {"after (a clock set back)", watched + kSecond, false},
      {"whole seconds (a coarse file system), a second before", 99 * kSecond, false},
      {"whole seconds, four seconds before", 96 * kSecond, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FileStamp stamp{
        .device = 1, .inode = 1, .size = 1, .modified_ns = c.changed, .changed_ns = c.changed};
    EXPECT_EQ(MediaChecksums::settled(stamp, at(watched)), c.settled);
    MediaChecksums record;
    record.put("mp3/a.mp3", {stamp, 5}, at(watched));
    // Put silently drops an entry whose stamp is not settled, instead of storing it.
    EXPECT_EQ(record.size(), c.settled ? 1u : 0u);
  }
}

TEST(MediaChecksumsTest, AnUnchangedRecordIsNotWrittenAgain) {
  TempDir dir;
  MediaChecksums record;
  record.put("mp3/a.mp3", {settled_stamp(1), 5}, kLater);
  ASSERT_TRUE(record.save(dir.path()));
  const auto file = dir.path() / "data" / MediaChecksums::kFileName;
  // The record file's time is set an hour back, so any rewrite of the file would show as a newer
  // time.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(file, old_time);

  auto loaded = MediaChecksums::load(dir.path());
  loaded.put("mp3/a.mp3", {settled_stamp(1), 5}, kLater);
  ASSERT_TRUE(loaded.save(dir.path()));

  // Saving a record whose content did not change leaves the file, and its time, untouched.
  EXPECT_EQ(fs::last_write_time(file), old_time);
}

TEST(MediaChecksumsTest, StampsAreTrustedOnlyOnLocalFileSystems) {
  const UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Both /proc and an invalid descriptor are refused as places whose stamps can be trusted.
  EXPECT_FALSE(MediaChecksums::stamps_trusted(proc.get()));
  EXPECT_FALSE(MediaChecksums::stamps_trusted(-1));
}

// How an import uses the record: three recordings imported, then imported again once their
// stamps have settled, which records them.
class RecordedImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where the temporary folder's stamps are not trusted, nothing would ever be recorded, so
    // these tests are skipped.
    if (!temp_folder_trusted())
      GTEST_SKIP() << "the temporary folder's file system keeps no record";
    std::vector<ZipEntry> entries{{.name = "data/units.json", .data = R"({"Unit01": []})"}};
    for (int i = 1; i <= 3; ++i) entries.push_back({.name = name(i), .data = take(i)});
    zip_ = archives_.write(entries);
    // The first import writes files whose stamps are too fresh to record against that import's
    // watch time.
    ASSERT_TRUE(import_archive(folder_.root(), zip_, {}));
    // Past the file system's tick, so that the next import may record what it reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    ASSERT_TRUE(import_archive(folder_.root(), zip_, {}));
    ASSERT_EQ(MediaChecksums::load(folder_.root()).size(), 3u);
  }

  static bool temp_folder_trusted() {
    TempDir dir;
    const UniqueFd fd(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return MediaChecksums::stamps_trusted(fd.get());
  }

  static std::string name(int i) { return "mp3/Unit01_" + std::to_string(i) + ".mp3"; }
  static std::string take(int i) { return "take 1 of " + std::to_string(i); }

  // Writes `bytes` over the recording in place and sets its modification time back, as a
  // program that keeps times would: only the change time tells.
  void rewrite_keeping_times(int i, std::string_view bytes) {
    const auto file = folder_.root() / name(i);
    struct stat before {};
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    {
      // The descriptor's block ends before the times are restored, so the write is done before
      // utimensat runs.
      const UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
      // The new text has the same length as the old, so the size stays the same and, after
      // restoring the times, only the change time differs.
      ASSERT_EQ(::pwrite(fd.get(), bytes.data(), bytes.size(), 0),
                static_cast<ssize_t>(bytes.size()));
    }
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }

  DataFolder folder_;
  testing::ArchiveFolder archives_;
  fs::path zip_;
};

TEST_F(RecordedImportTest, ARecordingRewrittenAtItsSizeAndTimeIsWrittenAgain) {
  rewrite_keeping_times(2, "take 9 of 2");

  // The change time no longer matches the record, so the import reads the file, finds it differs,
  // and writes it back; it reports exactly one audio file written.
  const auto summary = import_archive(folder_.root(), zip_, {});

  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ(summary->audio, 1u);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(read_file(folder_.root() / name(i)), take(i));
}

// The other side of the same rule: a file stamped as recorded is taken as recorded and not read.
// (Here the record is made to lie, which no import does, to show the file is not looked into.)
TEST_F(RecordedImportTest, AFileStampedAsRecordedIsNotRead) {
  rewrite_keeping_times(2, "take 9 of 2");
  auto record = MediaChecksums::load(folder_.root());
  // A watch time an hour in the future makes the current stamp count as settled for this entry.
  const timespec an_hour_on{std::time(nullptr) + 3600, 0};
  // The stored CRC is that of the original take while the file holds the new bytes, so reading the
  // file would expose the mismatch.
  record.put(name(2), {stamp_of(folder_.root() / name(2)), crc_of(take(2))}, an_hour_on);
  ASSERT_TRUE(record.save(folder_.root()));

  const auto summary = import_archive(folder_.root(), zip_, {});

  ASSERT_TRUE(summary) << summary.error();
  // No audio is written and the altered bytes survive, which shows the import trusted the record
  // and never read the file.
  EXPECT_EQ(summary->audio, 0u);
  EXPECT_EQ(read_file(folder_.root() / name(2)), "take 9 of 2");
}

TEST_F(RecordedImportTest, RecordingsGoneFromTheFolderAreForgotten) {
  fs::remove(folder_.root() / name(3));
  const auto without_third = archives_.write({{.name = "data/units.json", .data = "{}"},
                                              {.name = name(1), .data = take(1)},
                                              {.name = name(2), .data = take(2)}});

  ASSERT_TRUE(import_archive(folder_.root(), without_third, {}));

  const auto record = MediaChecksums::load(folder_.root());
  EXPECT_EQ(record.size(), 2u);
  // The remaining entries still match their files' current stamps and carry the CRC of the
  // original takes.
  EXPECT_EQ(record.crc_of(name(1), stamp_of(folder_.root() / name(1))), crc_of(take(1)));
}

}  // namespace
}  // namespace tovek
