/*
 * Runs the page's authoring commands over the data folder. The save command is guarded by one
 * process-wide RunningSave: a save takes its stop token from begin and gives it back through a
 * scope guard. cancel_save_unit_command reaches the same stop source from the window thread.
 */
#include "authoring/authoring_commands.h"

#include <mutex>
#include <optional>
#include <stop_token>

#include "authoring/authoring_args.h"
#include "authoring/unit_draft_read.h"
#include "authoring/unit_export.h"
#include "authoring/unit_save.h"

namespace tovek {
namespace {

// The stop source of the save in progress: the page's cancel button reaches it from the window
// thread while the save runs on a thread of its own.
class RunningSave {
 public:
  // Hands out a token only when no save holds one; a second caller gets nothing at once rather
  // than waiting.
  std::optional<std::stop_token> begin() {
    std::lock_guard lock(mutex_);
    if (current_) return std::nullopt;
    current_.emplace();
    return current_->get_token();
  }
  void end() {
    std::lock_guard lock(mutex_);
    current_.reset();
  }
  bool cancel() {
    std::lock_guard lock(mutex_);
    // False when no save runs, and also when stop was already requested, since request_stop then
    // returns false.
    return current_ && current_->request_stop();
  }

 private:
  std::mutex mutex_;
  std::optional<std::stop_source> current_;
};

RunningSave& running_save() {
  // A function-local static, so every command shares one instance and its construction is
  // thread-safe.
  static RunningSave save;
  return save;
}

const Json& member(const Json& args, std::string_view key) {
  // A missing member, or args that are not an object, read as this null value, so lookups can be
  // chained, as export_units_command does with "export" and then "path".
  static const Json missing;
  if (!args.is_object()) return missing;
  const auto it = args.find(key);
  return it == args.end() ? missing : *it;
}

}  // namespace

CommandResult save_unit_command(const HostState& state, HostServices& services, const Json& args) {
  // Decoding first means a malformed draft is refused without ever taking the turn.
  auto unit = decode_unit_draft(member(args, "draft"));
  if (!unit) return std::unexpected(unit.error());
  auto stop = running_save().begin();
  if (!stop) return std::unexpected("다른 유닛을 저장하고 있습니다. 끝난 뒤에 다시 저장해 주세요.");
  // Ends the turn however the save ends, so a failed save never blocks the next one.
  struct Turn {
    ~Turn() { running_save().end(); }
  } turn;
  auto progress = [&services](std::size_t done, std::size_t total) {
    services.emit("unit-save-progress", Json{{"done", done}, {"total", total}});
  };
  return save_unit(state.data_dir, std::move(*unit), progress, *stop);
}

CommandResult cancel_save_unit_command() {
  return Json{{"cancelled", running_save().cancel()}};
}

CommandResult get_unit_draft_command(const HostState& state, const Json& args) {
  auto key = required_text(args, "unit", "get_unit_draft");
  if (!key) return std::unexpected(key.error());
  return read_unit_draft(state.data_dir, *key);
}

CommandResult export_units_command(const HostState& state, const Json& args) {
  const Json& request = member(args, "export");
  auto target = required_text(request, "path", "export_units");
  if (!target) return std::unexpected(target.error());
  std::vector<std::string> keys;
  for (const auto& key : member(request, "units")) {
    // Entries of "units" that are not strings are dropped without a message.
    if (key.is_string()) keys.push_back(key.get<std::string>());
  }
  return export_units(state.data_dir, keys, *target);
}

}  // namespace tovek
