#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/json.h"
#include "history/history_store.h"
#include "reviews/review_run.h"

namespace tovek {

// Argument decoding for the commands that take one. A failure is the full rejection text: a
// Korean sentence naming the command, the argument and what was wrong, then in parentheses the
// technical detail ("invalid args `KEY` for command `NAME`: ..." or "command NAME missing
// required key KEY").
std::expected<std::filesystem::path, std::string> decode_path_arg(const Json& args,
                                                                  std::string_view command);
std::expected<NewResult, std::string> decode_result_arg(const Json& args, std::string_view command);
std::expected<ReviewRun, std::string> decode_run_arg(const Json& args, std::string_view command);
// A unit id, e.g. "Unit01".
std::expected<std::string, std::string> decode_unit_arg(const Json& args, std::string_view command);
// Any text argument, under `key`.
std::expected<std::string, std::string> decode_text_arg(const Json& args, std::string_view key,
                                                        std::string_view command);

// The rejection texts of an argument that is missing, and of arguments that are no object.
std::string missing_argument(std::string_view key, std::string_view command);
std::string arguments_not_an_object(std::string_view command);

}  // namespace tovek
