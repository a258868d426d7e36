// Atomic replacement, staged batches and the data-folder lock: what keeps files whole and
// writers apart.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "common/data_folder_links.h"
#include "common/data_folder_lock.h"
#include "common/flush.h"
#include "common/staged_files.h"
#include "common/stale_temp_files.h"
#include "common/write_atomic.h"
#include "history/history_store.h"
#include "import/import_archive.h"
#include "reviews/review_log.h"
#include "support/data_folder.h"
#include "support/review_fixture.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::listed_names;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// Makes a temporary file beside target holding bytes and closes it without renaming it, so the
// caller decides whether it is staged or dropped. Failures are reported but the test carries on.
TempFile written_temp(const fs::path& target, std::string_view bytes) {
  auto file = TempFile::create_beside(target);
  EXPECT_TRUE(file) << file.error();
  EXPECT_TRUE(file->write(bytes));
  EXPECT_TRUE(file->close());
  return std::move(*file);
}

// The link points at a file outside. Replacing the link rather than writing through it leaves that
// file reading keep and puts a plain file holding new at the target.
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
  // Names start with a dot, the target's name and a dot, so they sit hidden beside it.
  EXPECT_TRUE(first->path().filename().string().starts_with(".units.json."));
  EXPECT_EQ(listed_names(dir.path()).size(), 2u);
  { const auto dropped = std::move(*second); }
  // Moving *second into the scoped object above made its destruction at the brace remove that
  // file, so this rename leaves only units.json.
  ASSERT_TRUE(first->rename_to(target));
  EXPECT_EQ(listed_names(dir.path()), std::vector<std::string>{"units.json"});
}

TEST(StagedFiles, CommitPutsEveryFileInPlaceWithAFewFlushes) {
  TempDir dir;
  StagedFiles staged;
  for (int i = 0; i < 300; ++i) {
    // Even numbers go to images and odd ones to mp3, 150 each.
    const auto folder = dir.path() / (i % 2 == 0 ? "images" : "mp3");
    staged.add(written_temp(folder / std::to_string(i), std::to_string(i)),
               folder / std::to_string(i));
  }
  // Staging a name again keeps only the later file.
  staged.add(written_temp(dir.path() / "mp3" / "1", "again"), dir.path() / "mp3" / "1");
  // The second add for mp3/1 replaces the first, so the count stays 300 and the pending file holds
  // again.
  EXPECT_EQ(staged.size(), 300u);
  EXPECT_EQ(read_file(staged.pending(dir.path() / "mp3" / "1").value()), "again");

  const auto flushes = flush_count();
  ASSERT_TRUE(staged.commit());
  // At most 4 flushes for 300 files, so commit does not flush once per file.
  EXPECT_LE(flush_count() - flushes, 4u);
  EXPECT_EQ(listed_names(dir.path() / "images").size(), 150u);
  EXPECT_EQ(listed_names(dir.path() / "mp3").size(), 150u);
  EXPECT_EQ(read_file(dir.path() / "mp3" / "1"), "again");
  EXPECT_EQ(read_file(dir.path() / "images" / "298"), "298");
}

TEST(StagedFiles, AFolderInTheWayFailsTheCommitBeforeAnyRename) {
  TempDir dir;
  fs::create_directories(dir.path() / "b" / "inside");  // a folder where a file should go
  {
    StagedFiles staged;
    for (const char* name : {"a", "b", "c"}) {
      staged.add(written_temp(dir.path() / name, name), dir.path() / name);
    }
    // The error names the blocked target b with a reason. The check after the block needs staged
    // destroyed first, so its temporary files are gone by then.
    const auto committed = staged.commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().target, dir.path() / "b");
    EXPECT_FALSE(committed.error().reason.empty());
  }
  EXPECT_EQ(listed_names(dir.path()), std::vector<std::string>{"b"})
      << "neither a nor c may be in place or left as a temporary file";

  {
    // A StagedFiles destroyed without commit removes its temporary file and never places d, so
    // only b stays.
    StagedFiles dropped;
    dropped.add(written_temp(dir.path() / "d", "d"), dir.path() / "d");
  }
  EXPECT_FALSE(fs::exists(dir.path() / "d"));
  EXPECT_EQ(listed_names(dir.path()).size(), 1u);
}

TEST(DataFolderLock, AWriterWaitsForAnotherAndGivesUpWithAMessage) {
  TempDir dir;
  // Another process's lock: its own open file description on the folder.
  const int other = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  // flock locks on separate open file descriptions conflict even within one process, so the
  // acquires below find the folder held.
  ASSERT_EQ(::flock(other, LOCK_EX), 0);

  // With only 50 ms to wait, acquire gives up with the message the user sees.
  const auto refused = DataFolderLock::acquire(dir.path(), std::chrono::milliseconds(50));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "다른 작업이 데이터 폴더에 쓰고 있어 기다렸지만 끝나지 않았습니다. 잠시 후 다시 "
            "시도해 주세요.");

  // Closing the only descriptor of that description drops the flock after about 100 ms, well
  // inside the 10 seconds the next acquire waits.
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
  // held stays alive to the end, so the other thread's acquire can only time out after 20 ms; the
  // lock keeps threads apart as well as processes.
  auto held = DataFolderLock::acquire(dir.path());
  ASSERT_TRUE(held);
  bool refused = false;
  std::thread other(
      [&] { refused = !DataFolderLock::acquire(dir.path(), std::chrono::milliseconds(20)); });
  // join comes before reading refused, so the thread's write is visible.
  other.join();
  EXPECT_TRUE(refused);
}

// Every file written through a link out of the folder would land beyond the user's data; one
// that stays inside, or a data folder that is itself a link, is the user's own arrangement.
TEST(DataFolderLinks, WritersRefuseALinkOutOfTheFolder) {
  // Each case links one name in a fresh data folder. The link leads to an outside folder, a
  // missing outside path, or an outside file for reviews.sqlite3. In the mp3 inside case it leads
  // to a folder inside the data folder, and that is the one case that must pass.
  const struct {
    const char* name;
    bool inside;  // the link leads to a folder or file inside the data folder
    bool dangling;
  } cases[] = {
      {"data", false, false},  {"mp3", false, false}, {"images", false, false},
      {"images", false, true}, {"mp3", true, false},  {"data/reviews.sqlite3", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.inside ? " inside" : "") +
                 (c.dangling ? " dangling" : ""));
    TempDir outside;
    testing::DataFolder folder;
    const bool is_file = std::string_view(c.name).ends_with(".sqlite3");
    const auto target = c.inside ? folder.root() / "elsewhere" : outside.path() / "target";
    if (!c.dangling && !is_file) fs::create_directories(target);
    if (is_file) write_file(target, "");
    // data/ has to exist before data/reviews.sqlite3 can be linked.
    fs::create_directories((folder.root() / c.name).parent_path());
    fs::create_symlink(target, folder.root() / c.name);

    const auto checked = check_data_folder_links(folder.root());
    EXPECT_EQ(checked.has_value(), c.inside);
    // Only the inside link passes the check; the writers are tried only for refused links.
    if (c.inside) continue;
    EXPECT_TRUE(checked.error().starts_with("데이터 폴더의 " + std::string(c.name) + " 이(가) "))
        << checked.error();
    const auto zip = outside.path() / "in.zip";
    testing::write_zip(zip, {{.name = "data/toc.json", .data = R"({"Unit02": {}})"},
                             {.name = "mp3/Unit02_1.mp3", .data = "x"},
                             {.name = "images/Unit02.png", .data = "x"}});
    // Import must refuse with exactly the check's message, and save_result and record_reviews must
    // fail too.
    EXPECT_EQ(import_archive(folder.root(), zip, nullptr).error(), checked.error());
    EXPECT_FALSE(save_result(folder.root(), {"Unit01", 1, 0, 1.0}));
    EXPECT_FALSE(
        record_reviews(folder.root(), testing::one_missed_review("Unit01", "하나", "One.")));
    std::set<std::string> present;
    for (const auto& entry : fs::recursive_directory_iterator(outside.path())) {
      present.insert(fs::relative(entry.path(), outside.path()).string());
    }
    const std::set<std::string> planted{"in.zip", "target"};
    // Recursing would list anything written into a linked folder as target/... For a dangling
    // link, target never existed, so its appearance would also show a write through it.
    EXPECT_EQ(present, c.dangling ? std::set<std::string>{"in.zip"} : planted)
        << "something was written through the link";
  }
  TempDir holder;
  testing::DataFolder real;
  fs::create_symlink(real.root(), holder.path() / "linked data");
  EXPECT_TRUE(check_data_folder_links(holder.path() / "linked data"));
}

// As the cases show, a file is removed only when it lies in data/, mp3/ or images/, is older than
// the cutoff, and is named with a dot, the target name, ten lowercase letters or digits and .tmp.
// Three cases meet all of that.
TEST(StaleTempFiles, OnlyThisProgramsOldTemporaryFilesAreRemoved) {
  testing::DataFolder folder;
  folder.toc("{}").audio("Unit01_1.mp3").image("Unit01.png");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const auto make = [&](const fs::path& path, bool aged) {
    write_file(path, "partial");
    // The age is set after writing, since writing updates the time.
    if (aged) fs::last_write_time(path, old);
  };
  const struct {
    fs::path path;
    bool aged;
    bool removed;
  } cases[] = {
      {folder.data_file(".toc.json.0a1b2c3d4e.tmp"), true, true},
      {folder.audio_path(".Unit01_1.mp3.zzzzzzzzzz.tmp"), true, true},
      {folder.image_path(".Unit01.png.0123456789.tmp"), true, true},
      {folder.data_file(".toc.json.0a1b2c3d4e.tmp.keep"), true, false},
      {folder.data_file(".toc.json.0A1B2C3D4E.tmp"), true, false},  // not a name we give
      {folder.data_file(".toc.json.0a1b2c3d4.tmp"), true, false},
      {folder.data_file("notes.tmp"), true, false},
      {folder.root() / ".toc.json.0a1b2c3d4e.tmp", true, false},  // not a folder we write in
      {folder.audio_path(".Unit01_2.mp3.0123456789.tmp"), false, false},  // a writer at work
  };
  for (const auto& c : cases) make(c.path, c.aged);
  // A folder with a temporary file's name is left alone and not counted.
  fs::create_directories(folder.data_file(".units.json.0123456789.tmp"));

  // The cutoff is a minute ago, so the hour-old files qualify and the fresh one counts as a writer
  // still at work.
  EXPECT_EQ(remove_stale_temp_files(folder.root(),
                                    fs::file_time_type::clock::now() - std::chrono::minutes(1)),
            3u);
  for (const auto& c : cases) EXPECT_EQ(fs::exists(c.path), !c.removed) << c.path;
  EXPECT_TRUE(fs::is_directory(folder.data_file(".units.json.0123456789.tmp")));
  EXPECT_TRUE(fs::exists(folder.audio_path("Unit01_1.mp3")));
}

// A first import fills new mp3/ and images/ folders beside the data folder's own; a killed one
// leaves them, and they go whole. Other folders, young ones and links stay.
TEST(StaleTempFiles, AKilledFirstImportsFoldersAreRemovedWhole) {
  testing::DataFolder folder;
  folder.toc("{}");
  TempDir outside;
  write_file(outside.path() / "keep.mp3", "keep");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  const auto made = [&](const std::string& name, bool aged) {
    write_file(folder.root() / name / "Unit01_1.mp3", "partial");
    // The folder's time is set after the file inside is written, since adding that file updates
    // the folder's time.
    if (aged) fs::last_write_time(folder.root() / name, old);
    return folder.root() / name;
  };
  const auto stale_audio = made(".mp3.0a1b2c3d4e.tmp", true);
  const auto stale_images = made(".images.zzzzzzzzzz.tmp", true);
  const auto young = made(".mp3.0123456789.tmp", false);
  const auto other = made(".notes.0123456789.tmp", true);
  // The link is named like a stale folder, yet it must stay and keep.mp3 behind it must be
  // untouched.
  const auto link = folder.root() / ".mp3.abcdefghij.tmp";
  fs::create_directory_symlink(outside.path(), link);

  // The count is 2: the aged mp3 and images folders. The young folder and the notes folder stay.
  EXPECT_EQ(remove_stale_temp_files(folder.root(),
                                    fs::file_time_type::clock::now() - std::chrono::minutes(1)),
            2u);
  EXPECT_FALSE(fs::exists(stale_audio));
  EXPECT_FALSE(fs::exists(stale_images));
  EXPECT_TRUE(fs::exists(young / "Unit01_1.mp3"));
  EXPECT_TRUE(fs::exists(other / "Unit01_1.mp3"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(outside.path() / "keep.mp3"), "keep");
}

TEST(StaleTempFiles, EveryTemporaryFileNameIsRecognised) {
  TempDir dir;
  for (const char* target :
       {"toc.json", "Unit01_1.mp3", "status.json", "reviews.backup-1.sqlite3"}) {
    auto file = TempFile::create_beside(dir.path() / target);
    ASSERT_TRUE(file);
    EXPECT_TRUE(is_temp_file_name(file->path().filename().string())) << file->path();
  }
}

}  // namespace
}  // namespace tovek
