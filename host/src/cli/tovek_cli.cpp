// tovek-cli COMMAND [ARGS_JSON]: runs one page command against the data folder from a terminal,
// through the same command table the window uses. Content authors and the benchmarks rely on its
// output: the result as one JSON line on stdout (exit 0), or the message on stderr (exit 1; 2
// with the usage for a command line it does not understand, an unknown command included).
//
// check_archive is the terminal's own command, not the page's: authors run it on an archive
// before they share it, the page never needs it, and every command in the table is one more the
// page can send. It exits 3 when the archive imports but the report holds findings.
// export_accepted, for the same authors, writes the answers learners counted as right in the
// table of contents' layout; the page never needs it either.
// make_archive, likewise the terminal's own, builds a one-unit archive from a spreadsheet table.

#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "authoring/make_archive.h"
#include "common/json_read.h"
#include "common/json_style.h"
#include "common/path_text.h"
#include "common/write_atomic.h"
#include "import/archive_check.h"
#include "import/archive_check_summary.h"
#include "lib/command_args.h"
#include "lib/commands.h"
#include "lib/data_dir.h"
#include "reviews/learner_answer_export.h"

extern char** environ;

namespace {

using tovek::Json;

constexpr int kRejected = 1;
constexpr int kUsage = 2;
constexpr int kFindings = 3;
constexpr std::string_view kCheckArchive = "check_archive";
constexpr std::string_view kExportAccepted = "export_accepted";
constexpr std::string_view kMakeArchive = "make_archive";
// Commands of the terminal only, beside the page's command table.
constexpr std::array kToolCommands = {kCheckArchive, kExportAccepted, kMakeArchive};

bool known_command(std::string_view name) {
  return tovek::find_command(name) != nullptr ||
         std::ranges::find(kToolCommands, name) != kToolCommands.end();
}

class TerminalServices final : public tovek::HostServices {
 public:
  // xdg-open gets the path as its own argument, never through a shell, so no character of the
  // folder name can turn into a command. An absolute path also keeps a name that starts with
  // "-" or looks like an address from being read as an option or URL.
  std::expected<void, std::string> open_path(const std::string& path) override {
    std::error_code ec;
    const std::string target = std::filesystem::absolute(path, ec).string();
    if (ec) return std::unexpected(ec.message());
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(target.c_str()), nullptr};
    // Whatever the opener or the file manager prints goes to stderr: stdout carries only the
    // one line of JSON that callers parse.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    pid_t child = 0;
    const int spawned = ::posix_spawnp(&child, program, &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::unexpected(std::string("xdg-open: ") + std::strerror(spawned));
    return wait_for(child);
  }

  void emit(std::string_view event, const Json& payload) override {
    std::cerr << event << ' ' << tovek::to_json_line(payload) << std::endl;
  }

 private:
  static std::expected<void, std::string> wait_for(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return std::unexpected(std::string("xdg-open: ") + std::strerror(errno));
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    return std::unexpected("xdg-open이 폴더를 열지 못했습니다 (종료 상태 " +
                           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")");
  }
};

int usage() {
  std::cerr << "사용법: tovek-cli 명령 [인수_JSON]\n명령:";
  for (const auto& spec : tovek::command_table()) std::cerr << ' ' << spec.name;
  for (const auto name : kToolCommands) std::cerr << ' ' << name;
  std::cerr << std::endl;
  return kUsage;
}

std::expected<Json, std::string> parse_args(int argc, char** argv) {
  if (argc < 3) return Json::object();
  auto args = tovek::parse_json(argv[2]);
  if (!args) return std::unexpected("인수 JSON이 올바르지 않습니다: " + args.error());
  return args;
}

// The JSON report goes to stdout for scripts; a person at a terminal also gets it in words.
int check_archive(const tovek::HostState& state, const Json& args) {
  const auto archive = tovek::decode_path_arg(args, kCheckArchive);
  if (!archive) {
    std::cerr << archive.error() << std::endl;
    return kRejected;
  }
  const auto report = tovek::check_archive(state.data_dir, *archive);
  if (!report) {
    std::cerr << report.error() << std::endl;
    return kRejected;
  }
  std::cout << tovek::to_json_line(*report) << std::endl;
  if (::isatty(STDERR_FILENO)) std::cerr << tovek::archive_check_summary(*report) << std::flush;
  return (*report)["clean"].get<bool>() ? 0 : kFindings;
}

int rejected(const std::string& message) {
  std::cerr << message << std::endl;
  return kRejected;
}

// True when `file` would land inside the data folder, whose files only the program writes.
bool inside_data_folder(const std::filesystem::path& file, const std::filesystem::path& data_dir) {
  std::error_code target_error, folder_error;
  const auto target = std::filesystem::weakly_canonical(file, target_error);
  const auto folder = std::filesystem::weakly_canonical(data_dir, folder_error);
  if (target_error || folder_error) return false;
  return std::mismatch(folder.begin(), folder.end(), target.begin(), target.end()).first ==
         folder.end();
}

// Without a path the layout itself is the one line on stdout, and the answers of sentences no
// longer in the library follow on stderr as "not-in-library [...]". With one, the layout goes to
// that file and stdout gets what was written.
int export_accepted(const tovek::HostState& state, const Json& args) {
  const auto exported = tovek::export_accepted(state.data_dir);
  if (!exported) return rejected(exported.error());
  if (args.is_object() && !args.contains("path")) {
    std::cout << tovek::to_json_line(exported->units) << std::endl;
    if (!exported->not_in_library.empty()) {
      std::cerr << "not-in-library " << tovek::to_json_line(exported->not_in_library) << std::endl;
    }
    return 0;
  }
  const auto path = tovek::decode_path_arg(args, kExportAccepted);
  if (!path) return rejected(path.error());
  if (inside_data_folder(*path, state.data_dir)) {
    return rejected("데이터 폴더 안에는 내보낼 수 없습니다: " + tovek::path_text(*path));
  }
  if (auto written = tovek::write_atomic(*path, tovek::to_json_text(exported->units)); !written) {
    return rejected("내보내지 못했습니다: " + written.error());
  }
  std::cout << tovek::to_json_line({{"path", tovek::path_text(std::filesystem::absolute(*path))},
                                    {"units", exported->units.size()},
                                    {"answers", exported->answers},
                                    {"notInLibrary", exported->not_in_library}})
            << std::endl;
  return 0;
}

// Progress goes to stderr as "make-progress {"done":N,"total":M}", like an import's.
int make_archive(const tovek::HostState& state, const Json& args) {
  const auto result =
      tovek::make_archive(state.data_dir, args, [](std::size_t done, std::size_t total) {
        std::cerr << "make-progress " << tovek::to_json_line(Json{{"done", done}, {"total", total}})
                  << std::endl;
      });
  if (!result) {
    std::cerr << result.error() << std::endl;
    return kRejected;
  }
  std::cout << tovek::to_json_line(*result) << std::endl;
  return 0;
}

// Without TZ, glibc looks at /etc/localtime again on every local-time conversion, and libzip
// converts the time of every entry it reads: sixty thousand look-ups in an import of a course.
// Naming the same file gives the same zone without them. Set before any thread starts.
void name_the_local_zone() {
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 0);
}

// A command lives for a moment and may build tables of a course's thirty thousand files, on
// several threads: letting each heap grow 8 MiB at a time instead of page by page spares
// thousands of system calls (and, in a virtual machine, costly faults). Pages not touched are
// never resident, so the memory used does not change.
void grow_the_heap_in_large_steps() {
  ::mallopt(M_TOP_PAD, 8 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  name_the_local_zone();
  grow_the_heap_in_large_steps();
  if (argc < 2 || argc > 3) return usage();
  if (!known_command(argv[1])) {
    std::cerr << "알 수 없는 명령입니다: " << argv[1] << '\n';
    return usage();
  }
  auto args = parse_args(argc, argv);
  if (!args) {
    std::cerr << args.error() << std::endl;
    return kRejected;
  }
  const tovek::HostState state{tovek::absolute_data_dir(
      tovek::resolve_data_dir(std::getenv("TOVEK_DATA_DIR"), tovek::xdg_data_home()))};
  if (argv[1] == kCheckArchive) return check_archive(state, *args);
  if (argv[1] == kExportAccepted) return export_accepted(state, *args);
  if (argv[1] == kMakeArchive) return make_archive(state, *args);
  TerminalServices services;
  const auto result = tovek::run_command_text(state, services, argv[1], *args);
  if (!result) {
    std::cerr << result.error() << std::endl;
    return kRejected;
  }
  std::cout << *result << std::endl;
  return 0;
}
