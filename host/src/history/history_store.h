#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

// The outcome of one study session, as the page sends it to save_result.
struct NewResult {
  std::string unit;
  std::uint32_t total = 0;
  std::uint32_t wrong = 0;
  double duration_secs = 0;
};

// The "학습결과" array of status.json as stored; [] when the file is missing or unreadable.
Json get_history(const std::filesystem::path& data_dir);
// Appends one study record and returns it.
std::expected<Json, std::string> save_result(const std::filesystem::path& data_dir,
                                             const NewResult& result);
// Empties the history and the review log, keeping a copy of each that held anything; the path
// of status.json's copy as text, else the review log's, or null when nothing was kept.
std::expected<Json, std::string> reset_history(const std::filesystem::path& data_dir);

// The pieces of the store, exposed for the commands above and their tests.
std::filesystem::path status_path(const std::filesystem::path& data_dir);
// The document of status.json; {} when missing, {} plus a corrupt copy when unreadable.
Json load_status(const std::filesystem::path& data_dir);
Json history_records(const std::filesystem::path& data_dir);
std::expected<void, std::string> save_status(const std::filesystem::path& data_dir,
                                             const Json& document);

// The record values whose exact form older readers depend on.
std::string accuracy_text(std::uint32_t total, std::uint32_t wrong);  // "66.67%"
std::string duration_text(double seconds);                            // "1:02:05.500000"
Json study_record(const NewResult& result, const std::string& studied_at);

}  // namespace tovek
