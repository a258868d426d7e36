#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tovek::testing {

// tovek-cli of the same build, for tests that need other processes.
std::filesystem::path cli_program();
bool cli_built();

// One tovek-cli run on `data_dir`; stdout and stderr go to files in `scratch`.
class CliProcess {
 public:
  CliProcess(const std::filesystem::path& data_dir, const std::vector<std::string>& words,
             const std::filesystem::path& scratch);
  CliProcess(const CliProcess&) = delete;
  CliProcess& operator=(const CliProcess&) = delete;
  ~CliProcess();

  pid_t pid() const { return pid_; }
  // Waits for the end; the exit status, or -1 when it was killed by a signal.
  int wait();
  void kill_now();  // SIGKILL, then waits
  long peak_memory_kib() const { return peak_kib_; }
  std::string err() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  long peak_kib_ = 0;
  std::filesystem::path err_;
};

// Runs tovek-cli to its end and gives its exit status; its stderr is added to the test's
// failure message when `must_succeed` and it fails.
int run_cli(const std::filesystem::path& data_dir, const std::vector<std::string>& words,
            const std::filesystem::path& scratch, bool must_succeed = true);

}  // namespace tovek::testing
