/*
 * Tests run_setup. It takes the data folder from the given string, or else a fixed folder name
 * under the user data folder, and makes the folder with its data subfolder. It then allows the
 * shell to serve files under it, registers a HostState for it and sets the window title.
 * RecordingShell keeps each allowed folder, state and title so the tests can check what was
 * published, and that nothing is published when the folder cannot be made.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "shell/setup_step.h"

namespace fs = std::filesystem;

namespace {

// Records what the set-up step asks of the shell.
class RecordingShell final : public tovek::Shell {
 public:
  std::expected<void, std::string> open_path(const std::string&) override { return {}; }
  void emit(std::string_view, const tovek::Json&) override {}
  void set_title(const std::string& title) override { title_ = title; }
  void present() override {}
  std::expected<void, std::string> open_url(const std::string&) override { return {}; }
  void pick_zip(std::function<void(std::optional<fs::path>)>) override {}
  // Records every folder passed and always reports success, so a failure can only come from
  // run_setup itself.
  std::expected<void, std::string> allow_files_under(const fs::path& dir) override {
    allowed_.push_back(dir);
    return {};
  }
  void register_state(tovek::HostState state) override { states_.push_back(state); }

  std::string title_;
  std::vector<fs::path> allowed_;
  std::vector<tovek::HostState> states_;
};

class SetupStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tovek-setup-XXXXXX";
    root_ = fs::path(::mkdtemp(pattern));
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  RecordingShell shell_;
};

// The folder name ends in a blank and its parent does not yet exist, so creation must make every
// level and keep the name exactly.
TEST_F(SetupStepTest, CreatesTheDataFolderOpensItToThePageAndTitlesTheWindow) {
  const auto data_dir = root_ / "new folder" / "TovekEnglish ";  // blanks kept verbatim
  ASSERT_TRUE(tovek::run_setup(shell_, data_dir.c_str(), std::nullopt).has_value());
  EXPECT_TRUE(fs::is_directory(data_dir / "data"));
  EXPECT_EQ(shell_.allowed_, std::vector<fs::path>{data_dir});
  ASSERT_EQ(shell_.states_.size(), 1u);
  EXPECT_EQ(shell_.states_[0].data_dir, data_dir);
  EXPECT_EQ(shell_.title_, "Tovek English V2 (20261022.2)");
}

TEST_F(SetupStepTest, WithoutTheVariableUsesTheUserDataFolder) {
  ASSERT_TRUE(tovek::run_setup(shell_, nullptr, root_ / "xdg").has_value());
  EXPECT_TRUE(fs::is_directory(root_ / "xdg/TovekEnglish/data"));
  EXPECT_EQ(shell_.states_.at(0).data_dir, root_ / "xdg/TovekEnglish");
}

// The working folder is restored before any assertion, so a failing check cannot leave the process
// inside the temporary folder that TearDown deletes.
TEST_F(SetupStepTest, ARelativeFolderIsResolvedOnceAgainstTheWorkingFolder) {
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  const auto setup = tovek::run_setup(shell_, "rel", std::nullopt);
  fs::current_path(before);
  ASSERT_TRUE(setup.has_value()) << setup.error();
  EXPECT_TRUE(fs::is_directory(root_ / "rel/data"));
  EXPECT_EQ(shell_.allowed_, std::vector<fs::path>{root_ / "rel"});
  EXPECT_EQ(shell_.states_.at(0).data_dir, root_ / "rel");
}

// A plain file already sits at the requested path, so the folder cannot be made. The error names
// that path, and no folder, state or title has been handed to the shell.
TEST_F(SetupStepTest, AFolderThatCannotBeCreatedStopsBeforeAnythingIsPublished) {
  std::ofstream(root_ / "plain-file") << "x";
  const auto blocked = root_ / "plain-file";
  auto result = tovek::run_setup(shell_, blocked.c_str(), std::nullopt);
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().find("plain-file"), std::string::npos);
  EXPECT_TRUE(shell_.allowed_.empty());
  EXPECT_TRUE(shell_.states_.empty());
  EXPECT_TRUE(shell_.title_.empty());
}

}  // namespace
