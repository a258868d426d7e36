/*
 * Parses the command line and runs the shell with the set-up step. A start-up failure becomes a
 * message on standard error and a dialog, with exit status 1.
 */
#include "shell/startup.h"

#include <cstdlib>
#include <iostream>
#include <string_view>

#include "lib/data_dir.h"
#include "shell/fatal_dialog.h"
#include "shell/setup_step.h"
#include "shell/shell.h"
#include "shell/shell_config.h"

namespace tovek {
namespace {

bool has_flag(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i < argc; ++i) {
    // Exact match only; argv[0], the program name, is skipped, and "--automation=1" does not
    // count.
    if (argv[i] == flag) return true;
  }
  return false;
}

}  // namespace

int start_program(int argc, char** argv) {
  const ShellOptions options{.automation = has_flag(argc, argv, "--automation")};
  auto status = run_shell(options, [](Shell& shell) {
    // std::getenv gives nullptr when TOVEK_DATA_DIR is unset.
    return run_setup(shell, std::getenv("TOVEK_DATA_DIR"), xdg_data_home());
  });
  if (status) return *status;
  const std::string fatal = std::string(shell_config::kFatalPrefix) + status.error();
  std::cerr << fatal << std::endl;
  show_fatal_dialog(fatal);
  return 1;
}

}  // namespace tovek
