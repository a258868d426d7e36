#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

// The learner's review settings, kept in data/settings.json (a file older copies of the program
// never read). Members other than these are kept as they are when the file is saved, so a newer
// copy's settings survive this one.
struct ReviewSettings {
  double desired_retention = 0.9;  // the recall chance a review is scheduled for
  int daily_limit = 0;             // reviews per learner day; 0 means no limit
  int day_start_hour = 4;          // the local hour a new learner day starts
};

inline constexpr double kMinRetention = 0.80;
inline constexpr double kMaxRetention = 0.95;
inline constexpr int kMaxDailyLimit = 9999;

std::filesystem::path settings_path(const std::filesystem::path& data_dir);

// The stored settings: a missing or unreadable file, or a member out of range, reads as the
// default of what is missing.
ReviewSettings read_review_settings(const std::filesystem::path& data_dir);

// {"desiredRetention", "dailyReviewLimit", "dayStartHour"}: the file's and the page's form.
Json review_settings_json(const ReviewSettings& settings);

// The settings the page sends; every member must be there and in range. The error names the
// member in Korean.
std::expected<ReviewSettings, std::string> decode_review_settings(const Json& value);

// Replaces settings.json atomically under the data-folder lock; the settings as stored.
std::expected<Json, std::string> save_review_settings(const std::filesystem::path& data_dir,
                                                      const ReviewSettings& settings);

}  // namespace tovek
