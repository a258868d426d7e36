/*
 * Tests FileScope, which limits file opening to allowed folders. open follows the path to its real
 * location and accepts only a regular file that lies inside an allowed folder, returning its
 * descriptor, size and real path. contains compares whole path components. The fixture builds a
 * temporary tree with the data folder, an outside folder and a sibling whose name begins with the
 * data folder's name, and it allows only the data folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "shell/file_scope.h"

namespace fs = std::filesystem;
using tovek::FileScope;

namespace {

// root/TovekEnglish is the data folder; everything else lies beside it.
class FileScopeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the XXXXXX in place, so the pattern has to be a writable array rather
    // than a string literal.
    char pattern[] = "/tmp/tovek-scope-XXXXXX";
    root_ = fs::path(::mkdtemp(pattern));
    data_ = root_ / "TovekEnglish";
    fs::create_directories(data_ / "images");
    fs::create_directories(root_ / "outside");
    fs::create_directories(root_ / "TovekEnglish2");
    write(data_ / "images/Unit01.png", "picture");
    write(root_ / "outside/secret.txt", "secret");
    write(root_ / "TovekEnglish2/Unit01.png", "sibling");
    // An ASSERT in SetUp stops the test, so no test runs against a scope that failed to allow the
    // data folder.
    ASSERT_TRUE(scope_.allow(data_).has_value());
  }
  void TearDown() override { fs::remove_all(root_); }

  static void write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

  fs::path root_;
  fs::path data_;
  FileScope scope_;
};

TEST_F(FileScopeTest, OpensRegularFilesInsideAndReportsTheirSize) {
  auto file = scope_.open(data_ / "images/Unit01.png");
  ASSERT_TRUE(file.has_value());
  // The file holds "picture", seven bytes.
  EXPECT_EQ(file->size, 7u);
  EXPECT_EQ(file->real_path, fs::canonical(data_ / "images/Unit01.png"));
  EXPECT_GE(file->fd.get(), 0);
}

// Each spelling is refused by where it really leads. Dot-dot and links pointing outside resolve
// out of the folder. A directory, a missing file and a FIFO are not regular files; opening a FIFO
// for reading would wait for a writer. Relative paths are refused.
TEST_F(FileScopeTest, RefusesEverySpellingOfAPathOutside) {
  fs::create_symlink(root_ / "outside/secret.txt", data_ / "images/link-out.png");
  fs::create_directory_symlink(root_ / "outside", data_ / "images/dir-out");
  ASSERT_EQ(::mkfifo((data_ / "images/pipe.png").c_str(), 0600), 0);

  const fs::path refused[] = {
      root_ / "outside/secret.txt",
      data_ / "../outside/secret.txt",
      data_ / "images/../../outside/secret.txt",
      root_ / "TovekEnglish2/Unit01.png",  // shares the folder's name as a prefix
      data_ / "images/link-out.png",
      data_ / "images/dir-out/secret.txt",
      data_ / "images",           // a folder, not a file
      data_ / "images/pipe.png",  // must not block the caller
      data_ / "images/missing.png",
      "images/Unit01.png",  // relative
      "/etc/passwd",
  };
  for (const auto& path : refused) {
    EXPECT_FALSE(scope_.open(path).has_value()) << path;
  }
}

// A link placed outside is accepted because its target lies inside; the link's own location does
// not matter.
TEST_F(FileScopeTest, FollowsLinksThatLeadInside) {
  fs::create_symlink(data_ / "images/Unit01.png", root_ / "outside/link-in.png");
  EXPECT_TRUE(scope_.open(root_ / "outside/link-in.png").has_value());
  EXPECT_TRUE(scope_.open(data_ / "images/../images/Unit01.png").has_value());
}

// The allowed folder itself counts as inside, but its parent and a sibling sharing its name as a
// prefix do not.
TEST_F(FileScopeTest, ContainsComparesWholeComponents) {
  EXPECT_TRUE(scope_.contains(fs::canonical(data_)));
  EXPECT_TRUE(scope_.contains(fs::canonical(data_) / "images/x.png"));
  EXPECT_FALSE(scope_.contains(fs::canonical(root_) / "TovekEnglish2/x.png"));
  EXPECT_FALSE(scope_.contains(fs::canonical(root_)));
}

// The failed allow's message names the folder it could not allow.
TEST(FileScope, EmptyScopeRefusesEverythingAndAMissingFolderCannotBeAllowed) {
  FileScope scope;
  EXPECT_FALSE(scope.open("/etc/passwd").has_value());
  auto allowed = scope.allow("/nonexistent/tovek-folder");
  ASSERT_FALSE(allowed.has_value());
  EXPECT_NE(allowed.error().find("/nonexistent/tovek-folder"), std::string::npos);
}

// Allowing the empty path allows the current working directory.
TEST(FileScope, TheEmptyPathStandsForTheWorkingDirectory) {
  FileScope scope;
  ASSERT_TRUE(scope.allow("").has_value());
  EXPECT_TRUE(scope.contains(fs::current_path() / "anything"));
}

}  // namespace
