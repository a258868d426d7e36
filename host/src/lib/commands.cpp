/*
 * Holds the table of the host's commands and runs a named command for the shell. Each entry gives
 * the name, the argument keys as text and the thread the shell should run the command on. Both
 * entry points first ask text_answer whether the name is a read command whose answer is built
 * directly as JSON text. run_command parses that text into a document, while run_command_text
 * passes it through unchanged. Every other name goes to dispatch, which decodes the arguments and
 * calls the library with the data folder from HostState. Both entry points run inside guarded, so
 * any exception becomes the Korean failure text.
 */
#include "lib/commands.h"

#include <array>
#include <exception>
#include <optional>

#include "authoring/authoring_commands.h"
#include "common/json_style.h"
#include "common/local_time.h"
#include "history/history_store.h"
#include "import/import_archive.h"
#include "import/prepare_data.h"
#include "lib/app_info.h"
#include "lib/command_args.h"
#include "lib/learner_answer_commands.h"
#include "library/library.h"
#include "reviews/fitted_parameters.h"
#include "reviews/learner_day.h"
#include "reviews/review_log.h"
#include "reviews/review_settings.h"

namespace tovek {
namespace {

// Each name listed here needs a branch in text_answer, dispatch or the learner-answer group; a
// listed name with no branch reaches the unknown-command text. The array size must equal the
// number of entries.
constexpr std::array<CommandSpec, 24> kCommands = {{
    {"app_info", "", CommandThread::Window},
    {"prepare_data", "", CommandThread::Blocking},
    {"get_library", "", CommandThread::Worker},
    {"get_history", "", CommandThread::Worker},
    {"save_result", "result", CommandThread::Worker},
    {"reset_history", "", CommandThread::Worker},
    {"import_data", "path", CommandThread::Blocking},
    {"open_data_dir", "", CommandThread::Window},
    {"record_reviews", "run", CommandThread::Worker},
    {"get_review_queue", "", CommandThread::Worker},
    {"get_sentence_memory", "unit", CommandThread::Worker},
    {"get_missed_sentences", "", CommandThread::Worker},
    {"accept_answer", "unit, korean, english, answer", CommandThread::Worker},
    {"remove_learner_answer", "unit, korean, english, answer", CommandThread::Worker},
    {"get_learner_answers", "", CommandThread::Worker},
    {"get_review_settings", "", CommandThread::Worker},
    {"save_review_settings", "settings", CommandThread::Worker},
    {"get_rating_history", "", CommandThread::Worker},
    {"get_fitted_parameters", "", CommandThread::Worker},
    {"save_fitted_parameters", "parameters", CommandThread::Worker},
    {"get_unit_draft", "unit", CommandThread::Worker},
    {"save_unit", "draft", CommandThread::Blocking},
    {"cancel_save_unit", "", CommandThread::Window},
    {"export_units", "export", CommandThread::Blocking},
}};

// Import progress goes to the page as the "import-progress" event.
ImportProgress progress_events(HostServices& services) {
  // The callback keeps a reference to `services`, so it must not outlive them. import_data and
  // prepare_data only use it for the length of their own call.
  return [&services](std::size_t done, std::size_t total) {
    services.emit("import-progress", Json{{"done", done}, {"total", total}});
  };
}

// A bad "path" argument and a failed import both come back as the rejection text. On success the
// import summary is converted to a JSON document.
CommandResult import_data(const HostState& state, HostServices& services, const Json& args) {
  auto archive = decode_path_arg(args, "import_data");
  if (!archive) return std::unexpected(archive.error());
  auto summary = import_archive(state.data_dir, *archive, progress_events(services));
  if (!summary) return std::unexpected(summary.error());
  return to_json(*summary);
}

// The store's own CommandResult is returned as it is, whether it succeeded or failed.
CommandResult save_result_command(const HostState& state, const Json& args) {
  auto result = decode_result_arg(args, "save_result");
  if (!result) return std::unexpected(result.error());
  return save_result(state.data_dir, *result);
}

// The count of recorded reviews is wrapped as {"recorded": n}, so the page gets an object rather
// than a bare number.
CommandResult record_reviews_command(const HostState& state, const Json& args) {
  auto run = decode_run_arg(args, "record_reviews");
  if (!run) return std::unexpected(run.error());
  auto recorded = record_reviews(state.data_dir, *run);
  if (!recorded) return std::unexpected(recorded.error());
  return Json{{"recorded", *recorded}};
}

// The learner day that holds now, by the learner's day-start hour.
LearnerDay learner_today(const HostState& state) {
  // The settings are read from disk on every call, so a changed day-start hour takes effect at the
  // next queue request without a restart.
  return learner_day_of(now_ms(), read_review_settings(state.data_dir).day_start_hour);
}

// The one argument of `command` under `key`, whole; the rejection text when it is missing.
std::expected<const Json*, std::string> whole_arg(const Json& args, std::string_view command,
                                                  const char* key) {
  // Arguments that are not an object are treated as missing the key, so the text names the key.
  // The returned pointer points into `args` and is valid only while `args` lives.
  if (args.is_object()) {
    if (const auto found = args.find(key); found != args.end()) return &*found;
  }
  return std::unexpected(missing_argument(key, command));
}

// The whole "settings" value is decoded at once; its decode error and the result of the save pass
// through unchanged.
CommandResult save_review_settings_command(const HostState& state, const Json& args) {
  auto arg = whole_arg(args, "save_review_settings", "settings");
  if (!arg) return std::unexpected(arg.error());
  auto settings = decode_review_settings(**arg);
  if (!settings) return std::unexpected(settings.error());
  return save_review_settings(state.data_dir, *settings);
}

// The save result carries no value, so success is reported as {"saved": true}.
CommandResult save_fitted_parameters_command(const HostState& state, const Json& args) {
  auto arg = whole_arg(args, "save_fitted_parameters", "parameters");
  if (!arg) return std::unexpected(arg.error());
  auto fit = decode_fitted_parameters(**arg);
  if (!fit) return std::unexpected(fit.error());
  if (auto saved = save_fitted_parameters(state.data_dir, *fit); !saved) {
    return std::unexpected(saved.error());
  }
  return Json{{"saved", true}};
}

// The read commands whose answer is built as text: large answers (the library, the review queue
// of a long break) are never built as a document first. None for the other commands.
std::optional<CommandText> text_answer(const HostState& state, std::string_view name,
                                       const Json& args) {
  // text_answer is consulted before dispatch, so these names never reach dispatch, which has no
  // branch for them.
  if (name == "get_library") return get_library_text(state.data_dir);
  if (name == "get_review_queue") {
    return review_queue_text(state.data_dir, learner_today(state));
  }
  if (name == "get_sentence_memory") {
    auto unit = decode_unit_arg(args, "get_sentence_memory");
    // A bad unit returns an engaged optional that holds the rejection, so the caller still treats
    // the command as handled here and does not fall through to dispatch.
    if (!unit) return std::unexpected(unit.error());
    return sentence_memory_text(state.data_dir, *unit);
  }
  if (name == "get_missed_sentences") return missed_sentences_text(state.data_dir, now_ms());
  if (name == "get_rating_history") return rating_history_text(state.data_dir);
  if (name == "get_fitted_parameters") return fitted_parameters_text(state.data_dir);
  return std::nullopt;
}

CommandResult dispatch(const HostState& state, HostServices& services, std::string_view name,
                       const Json& args) {
  // Names are compared in sequence. The three learner-answer commands are handed over as a group
  // by is_learner_answer_command.
  if (name == "app_info") return app_info(state);
  if (name == "prepare_data") return prepare_data(state.data_dir, progress_events(services));
  if (name == "get_history") return get_history(state.data_dir);
  if (name == "save_result") return save_result_command(state, args);
  if (name == "reset_history") return reset_history(state.data_dir);
  if (name == "import_data") return import_data(state, services, args);
  if (name == "open_data_dir") return open_data_dir(state, services);
  if (name == "record_reviews") return record_reviews_command(state, args);
  if (is_learner_answer_command(name)) return run_learner_answer_command(state, name, args);
  if (name == "get_review_settings") {
    return review_settings_json(read_review_settings(state.data_dir));
  }
  if (name == "save_review_settings") return save_review_settings_command(state, args);
  if (name == "save_fitted_parameters") return save_fitted_parameters_command(state, args);
  if (name == "get_unit_draft") return get_unit_draft_command(state, args);
  if (name == "save_unit") return save_unit_command(state, services, args);
  if (name == "cancel_save_unit") return cancel_save_unit_command();
  if (name == "export_units") return export_units_command(state, args);
  // Reached by any name with no branch, including names that are not in kCommands.
  return std::unexpected("알 수 없는 명령입니다: " + std::string(name));
}

// The command boundary: nothing may escape to the shell's event loop.
template <typename Run>
auto guarded(Run run) -> decltype(run()) {
  // The return type is taken from run(), so one guard serves both CommandResult and CommandText.
  // Both hold a std::string error, which the unexpected text converts to. A std::exception adds
  // its what() text; anything else gets the fixed sentence.
  try {
    return run();
  } catch (const std::exception& error) {
    return std::unexpected(std::string("명령을 처리하지 못했습니다: ") + error.what());
  } catch (...) {
    return std::unexpected(std::string("명령을 처리하지 못했습니다."));
  }
}

}  // namespace

// The span views the static table, so it stays valid for the life of the program.
std::span<const CommandSpec> command_table() {
  return kCommands;
}

// A linear scan that returns the first entry with this name, or nullptr for an unknown name.
const CommandSpec* find_command(std::string_view name) {
  for (const auto& spec : kCommands) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

CommandResult run_command(const HostState& state, HostServices& services, std::string_view name,
                          const Json& args) {
  return guarded([&]() -> CommandResult {
    // The outer test means the name was handled as text; the inner test means it succeeded. An
    // exception from parsing is caught by guarded.
    if (auto text = text_answer(state, name, args)) {
      if (!*text) return std::unexpected(text->error());
      return Json::parse(**text);
    }
    return dispatch(state, services, name, args);
  });
}

CommandText run_command_text(const HostState& state, HostServices& services, std::string_view name,
                             const Json& args) {
  return guarded([&]() -> CommandText {
    // The text is moved out, whether it is an answer or a rejection, with no parse. The other
    // commands are serialized from their document by to_json_line.
    if (auto text = text_answer(state, name, args)) return std::move(*text);
    auto result = dispatch(state, services, name, args);
    if (!result) return std::unexpected(result.error());
    return to_json_line(*result);
  });
}

}  // namespace tovek
