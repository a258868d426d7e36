// Atomic replacement, staged batches and the data-folder lock: what keeps files whole and
// writers apart.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/data_folder_lock.h"
#include "common/flush.h"
#include "common/staged_files.h"
#include "common/write_atomic.h"
#include "support/data_folder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::listed_names;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

TempFile written_temp(const fs::path& target, std::string_view bytes) {
  auto file = TempFile::create_beside(target);
  EXPECT_TRUE(file) << file.error();
  EXPECT_TRUE(file->write(bytes));
  EXPECT_TRUE(file->close());
  return std::move(*file);
}

TEST(WriteAtomic, ReplacesALinkAtTheTargetInsteadOfWritingThroughIt) {
  TempDir outside;
  TempDir dir;
  write_file(outside.path() / "precious", "keep");
  fs::create_symlink(outside.path() / "precious", dir.path() / "status.json");

  ASSERT_TRUE(write_atomic(dir.path() / "status.json", "new"));
  EXPECT_EQ(read_file(outside.path() / "precious"), "keep");
  EXPECT_FALSE(fs::is_symlink(dir.path() / "status.json"));
  EXPECT_EQ(read_file(dir.path() / "status.json"), "new");
}

TEST(TempFile, NamesAreUniqueHiddenAndRemovedUnlessRenamed) {
  TempDir dir;
  const auto target = dir.path() / "units.json";
  auto first = TempFile::create_beside(target);
  auto second = TempFile::create_beside(target);
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->path(), second->path());
  EXPECT_TRUE(first->path().filename().string().starts_with(".units.json."));
  EXPECT_EQ(listed_names(dir.path()).size(), 2u);
  { const auto dropped = std::move(*second); }
  ASSERT_TRUE(first->rename_to(target));
  EXPECT_EQ(listed_names(dir.path()), std::vector<std::string>{"units.json"});
}

TEST(StagedFiles, CommitPutsEveryFileInPlaceWithAFewFlushes) {
  TempDir dir;
  StagedFiles staged;
  for (int i = 0; i < 300; ++i) {
    const auto folder = dir.path() / (i % 2 == 0 ? "images" : "mp3");
    staged.add(written_temp(folder / std::to_string(i), std::to_string(i)),
               folder / std::to_string(i));
  }
  // Staging a name again keeps only the later file.
  staged.add(written_temp(dir.path() / "mp3" / "1", "again"), dir.path() / "mp3" / "1");
  EXPECT_EQ(staged.size(), 300u);
  EXPECT_EQ(read_file(staged.pending(dir.path() / "mp3" / "1").value()), "again");

  const auto flushes = flush_count();
  ASSERT_TRUE(staged.commit());
  EXPECT_LE(flush_count() - flushes, 4u);
  EXPECT_EQ(listed_names(dir.path() / "images").size(), 150u);
  EXPECT_EQ(listed_names(dir.path() / "mp3").size(), 150u);
  EXPECT_EQ(read_file(dir.path() / "mp3" / "1"), "again");
  EXPECT_EQ(read_file(dir.path() / "images" / "298"), "298");
}

TEST(StagedFiles, AFailedRenameKeepsWhatCameBeforeAndRemovesTheRest) {
  TempDir dir;
  fs::create_directories(dir.path() / "b" / "inside");  // a folder where a file should go
  {
    StagedFiles staged;
    for (const char* name : {"a", "b", "c"}) {
      staged.add(written_temp(dir.path() / name, name), dir.path() / name);
    }
    const auto committed = staged.commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().target, dir.path() / "b");
    EXPECT_FALSE(committed.error().reason.empty());
  }
  EXPECT_EQ(read_file(dir.path() / "a"), "a");
  EXPECT_EQ(listed_names(dir.path()).size(), 2u) << "c must not be left as a temporary file";

  {
    StagedFiles dropped;
    dropped.add(written_temp(dir.path() / "d", "d"), dir.path() / "d");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "d"));
  EXPECT_EQ(listed_names(dir.path()).size(), 2u);
}

TEST(DataFolderLock, AWriterWaitsForAnotherAndGivesUpWithAMessage) {
  TempDir dir;
  // Another process's lock: its own open file description on the folder.
  const int other = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);

  const auto refused = DataFolderLock::acquire(dir.path(), std::chrono::milliseconds(50));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "다른 작업이 데이터 폴더에 쓰고 있어 기다렸지만 끝나지 않았습니다. 잠시 후 다시 "
            "시도해 주세요.");

  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::close(other);
  });
  const auto waited = DataFolderLock::acquire(dir.path(), std::chrono::seconds(10));
  release.join();
  ASSERT_TRUE(waited) << waited.error();
  // The same thread may take it again (a writer calling a writer) without waiting for itself.
  EXPECT_TRUE(DataFolderLock::acquire(dir.path(), std::chrono::milliseconds(0)));
}

TEST(DataFolderLock, OtherThreadsOfTheProcessWait) {
  TempDir dir;
  auto held = DataFolderLock::acquire(dir.path());
  ASSERT_TRUE(held);
  bool refused = false;
  std::thread other(
      [&] { refused = !DataFolderLock::acquire(dir.path(), std::chrono::milliseconds(20)); });
  other.join();
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace tovek
