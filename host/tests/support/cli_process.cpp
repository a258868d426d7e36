#include "support/cli_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "support/data_folder.h"

extern char** environ;

namespace tovek::testing {

namespace fs = std::filesystem;

// The build puts tovek-cli at the top of the build folder, three levels above the tests.
fs::path cli_program() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "../../tovek-cli";
}

bool cli_built() {
  return fs::exists(cli_program());
}

namespace {

// The parent's environment with the data folder set, so concurrent runs never race on setenv.
std::vector<std::string> child_environment(const fs::path& data_dir) {
  std::vector<std::string> env{"TOVEK_DATA_DIR=" + data_dir.string()};
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!std::string_view(*entry).starts_with("TOVEK_DATA_DIR=")) env.emplace_back(*entry);
  }
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> list;
  for (auto& word : words) list.push_back(word.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

// fork rather than posix_spawn: a vfork-style spawn hands the child the parent's memory until
// exec, and the kernel then counts the parent's peak as the child's.
CliProcess::CliProcess(const fs::path& data_dir, const std::vector<std::string>& words,
                       const fs::path& scratch)
    : err_(scratch / "err") {
  fs::create_directories(scratch);
  const auto out = scratch / "out";
  std::vector<std::string> argv{cli_program().string()};
  argv.insert(argv.end(), words.begin(), words.end());
  auto env = child_environment(data_dir);
  const auto argv_list = pointers(argv);
  const auto env_list = pointers(env);
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out_fd < 0 || err_fd < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0) ::_exit(127);
    ::execve(argv_list[0], argv_list.data(), env_list.data());
    ::_exit(127);
  }
  if (pid_ < 0) ADD_FAILURE() << "cannot start tovek-cli";
}

CliProcess::~CliProcess() {
  if (pid_ > 0) kill_now();
}

int CliProcess::wait() {
  if (pid_ <= 0) return status_;
  int raw = 0;
  rusage usage{};
  while (::wait4(pid_, &raw, 0, &usage) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  peak_kib_ = usage.ru_maxrss;
  status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return status_;
}

void CliProcess::kill_now() {
  if (pid_ > 0) ::kill(pid_, SIGKILL);
  wait();
}

std::string CliProcess::err() const {
  return fs::exists(err_) ? read_file(err_) : std::string();
}

int run_cli(const fs::path& data_dir, const std::vector<std::string>& words,
            const fs::path& scratch, bool must_succeed) {
  CliProcess cli(data_dir, words, scratch);
  const int status = cli.wait();
  if (must_succeed) {
    EXPECT_EQ(status, 0) << words.front() << ": " << cli.err();
  }
  return status;
}

}  // namespace tovek::testing
