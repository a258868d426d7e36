// What an import costs and what it refuses, whatever the archive holds: flushes, progress events,
// memory, archives that are no regular file, and links planted in the data folder.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/flush.h"
#include "import/import_archive.h"
#include "support/cli_process.h"
#include "support/data_folder.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;
using testing::read_file;
using testing::TempDir;
using testing::ZipEntry;

constexpr char kToc[] = R"({"Unit01": {"제목": "인사"}})";
constexpr char kUnits[] = R"({"Unit01": [{"안녕": "Hello."}]})";

std::vector<ZipEntry> course_with_recordings(int count) {
  std::vector<ZipEntry> entries{{.name = "data/toc.json", .data = kToc},
                                {.name = "data/units.json", .data = kUnits}};
  for (int i = 1; i <= count; ++i) {
    entries.push_back({.name = "mp3/Unit01_" + std::to_string(i) + ".mp3",
                       .data = "recording " + std::to_string(i)});
  }
  return entries;
}

class ImportBoundsTest : public ::testing::Test {
 protected:
  fs::path archive(const std::vector<ZipEntry>& entries) { return archives_.write(entries); }

  // Imports into the fixture's data folder with an empty progress callback.
  std::expected<ImportSummary, std::string> run(const fs::path& zip) {
    return import_archive(folder.root(), zip, {});
  }

  DataFolder folder;
  testing::ArchiveFolder archives_;
};

TEST_F(ImportBoundsTest, FlushesStayFewWhateverTheArchiveHolds) {
  folder.units("not json");  // set aside first: one more durable write
  const auto zip = archive(course_with_recordings(500));
  // The same archive is imported twice. The limit of 16 flushes must hold both when all 500
  // recordings are new and when all are already there.
  for (const char* round : {"first import", "re-import"}) {
    SCOPED_TRACE(round);
    const auto before = flush_count();
    const auto summary = run(zip);
    ASSERT_TRUE(summary) << summary.error();
    EXPECT_LE(flush_count() - before, 16u);
  }
  // After both rounds there are exactly 500 recordings, so re-importing made no extra copies.
  EXPECT_EQ(testing::listed_names(folder.root() / "mp3").size(), 500u);
}

TEST_F(ImportBoundsTest, ProgressIsThrottledFromZeroToTheTotal) {
  // 1000 recordings plus toc.json and units.json make 1002 entries, which is the total every event
  // must carry.
  const auto zip = archive(course_with_recordings(1000));
  std::vector<std::pair<std::size_t, std::size_t>> events;
  const auto summary = import_archive(folder.root(), zip, [&](std::size_t done, std::size_t total) {
    events.emplace_back(done, total);
  });
  ASSERT_TRUE(summary) << summary.error();
  ASSERT_FALSE(events.empty());
  // Far fewer events than the 1002 entries, but still at least 100 updates, so progress is thinned
  // without going quiet.
  EXPECT_LE(events.size(), 201u);
  EXPECT_GE(events.size(), 100u);
  EXPECT_EQ(events.front(), std::make_pair(std::size_t{0}, std::size_t{1002}));
  EXPECT_EQ(events.back(), std::make_pair(std::size_t{1002}, std::size_t{1002}));
  // Pairs are compared by done count first. Both forms of the check require every event to be
  // strictly above the one before it, so no event repeats and none goes back.
  EXPECT_TRUE(std::ranges::is_sorted(events, std::ranges::less_equal{}) ||
              std::ranges::adjacent_find(events, std::ranges::greater_equal{}) == events.end());
}

TEST_F(ImportBoundsTest, AnArchiveThatIsNoRegularFileFailsAtOnce) {
  // Opening a FIFO for reading waits for a writer, and /dev/zero never ends. Both must be refused
  // by their file type before any read.
  const auto fifo = archives_.path() / "x.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& odd : {fifo, fs::path("/dev/zero")}) {
    SCOPED_TRACE(odd);
    const auto summary = run(odd);
    ASSERT_FALSE(summary);
    EXPECT_EQ(summary.error(), "파일을 열 수 없습니다: 일반 파일이 아닙니다");
  }
  // Nothing was left locked.
  EXPECT_TRUE(run(archive(course_with_recordings(1))));
}

TEST_F(ImportBoundsTest, LinksPlantedInTheDataFolderAreReplacedNeverWrittenThrough) {
  // "victim" and "toc" sit outside the data folder. Links to them are planted exactly where the
  // import will write a recording and the table of contents.
  TempDir outside;
  testing::write_file(outside.path() / "victim", "keep");
  testing::write_file(outside.path() / "toc", kToc);
  fs::create_directories(folder.root() / "mp3");
  fs::create_directories(folder.root() / "data");
  fs::create_symlink(outside.path() / "victim", folder.audio_path("Unit01_1.mp3"));
  fs::create_symlink(outside.path() / "toc", folder.data_file("toc.json"));

  // The files outside must keep their content, and the paths in the data folder must end up
  // holding real files in place of the links.
  ASSERT_TRUE(run(archive(course_with_recordings(1))));
  EXPECT_EQ(read_file(outside.path() / "victim"), "keep");
  EXPECT_EQ(read_file(outside.path() / "toc"), kToc);
  EXPECT_EQ(read_file(folder.audio_path("Unit01_1.mp3")), "recording 1");
  EXPECT_FALSE(fs::is_symlink(folder.data_file("toc.json")));
}

// A recording well beyond the memory an import may use, in a child tovek-cli whose peak resident
// size the kernel reports. Stored uncompressed, so building the archive takes no time.
TEST_F(ImportBoundsTest, ABigRecordingIsNeverHeldWhole) {
  if (!testing::cli_built()) GTEST_SKIP() << "tovek-cli is not built";
  // 80 MiB, well above the 64 MiB peak allowed below.
  constexpr std::size_t kBig = std::size_t{80} << 20;
  std::string recording(kBig, '\0');
  // Sets the first byte of each 4 KiB page to the page's index, cut to a char, so the recording is
  // not all zeros.
  for (std::size_t i = 0; i < kBig; i += 4096) recording[i] = static_cast<char>(i >> 12);
  auto entries = course_with_recordings(0);
  entries.push_back({.name = "mp3/Unit01_1.mp3", .data = std::move(recording)});
  const auto zip = archive(entries);
  // Frees this process's copy of the 80 MiB once the archive is written. Only the child process is
  // measured.
  entries.clear();

  const std::string args = R"({"path": ")" + zip.string() + R"("})";
  for (const char* round : {"first import", "re-import"}) {
    SCOPED_TRACE(round);
    // Each round starts a new child process, so the peak it reports covers that import alone.
    testing::CliProcess cli(folder.root(), {"import_data", args}, archives_.path() / "cli");
    ASSERT_EQ(cli.wait(), 0) << cli.err();
    // 64 * 1024 KiB is 64 MiB, less than the 80 MiB recording, so holding it whole in memory would
    // break the limit.
    EXPECT_LT(cli.peak_memory_kib(), 64 * 1024);
  }
  // The stored recording keeps its full size of 80 << 20 bytes.
  EXPECT_EQ(fs::file_size(folder.audio_path("Unit01_1.mp3")), kBig);
}

}  // namespace
}  // namespace tovek
