/*
 * Reads, checks and saves the learner's review settings in data/settings.json. Reading is lenient:
 * each of the three keys overrides the ReviewSettings default only when present and in range, so
 * one bad value never discards the others. Decoding the page's request is strict and refuses the
 * whole request at the first missing or out-of-range key, with a Korean message. Saving merges the
 * three keys into the stored document under the data-folder lock and writes it atomically.
 */
#include "reviews/review_settings.h"

#include <cmath>

#include "common/data_folder_lock.h"
#include "common/file_bytes.h"
#include "common/json_style.h"
#include "common/write_atomic.h"
#include "library/read_json_object.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;

constexpr char kRetention[] = "desiredRetention";
constexpr char kDailyLimit[] = "dailyReviewLimit";
constexpr char kDayStart[] = "dayStartHour";
constexpr char kSaveFailed[] = "설정을 저장하지 못했습니다: ";

bool retention_in_range(const Json& value) {
  if (!value.is_number()) return false;
  const double retention = value.get<double>();
  // A little slack, so that 0.8 typed as 0.7999999 by a slider still counts as 0.80.
  return std::isfinite(retention) && retention >= kMinRetention - 1e-9 &&
         retention <= kMaxRetention + 1e-9;
}

bool whole_in_range(const Json& value, int low, int high) {
  // Compared as 64-bit before any narrowing to int, so a value like 4294967296 fails the range
  // check instead of wrapping to a small int later.
  return value.is_number_integer() && value.get<std::int64_t>() >= low &&
         value.get<std::int64_t>() <= high;
}

const Json* member(const Json& object, const char* name) {
  // A document that is valid JSON but not an object yields no members, so every setting keeps its
  // default.
  if (!object.is_object()) return nullptr;
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// The stored document, {} when there is none or it cannot be read.
Json stored_document(const fs::path& data_dir) {
  const auto path = settings_path(data_dir);
  if (!metadata_readable(path)) return Json::object();
  auto document = read_json_object(path);
  // An unreadable or malformed file counts as empty; saving over it then keeps only the three
  // settings.
  return document ? std::move(*document) : Json::object();
}

}  // namespace

fs::path settings_path(const fs::path& data_dir) {
  return data_dir / "data" / "settings.json";
}

ReviewSettings read_review_settings(const fs::path& data_dir) {
  const Json document = stored_document(data_dir);
  ReviewSettings settings;
  if (const Json* value = member(document, kRetention); value && retention_in_range(*value)) {
    settings.desired_retention = value->get<double>();
  }
  if (const Json* value = member(document, kDailyLimit);
      value && whole_in_range(*value, 0, kMaxDailyLimit)) {
    // Safe to narrow to int: the range check above already bounded it.
    settings.daily_limit = value->get<int>();
  }
  if (const Json* value = member(document, kDayStart); value && whole_in_range(*value, 0, 23)) {
    settings.day_start_hour = value->get<int>();
  }
  return settings;
}

Json review_settings_json(const ReviewSettings& settings) {
  return {{kRetention, settings.desired_retention},
          {kDailyLimit, settings.daily_limit},
          {kDayStart, settings.day_start_hour}};
}

std::expected<ReviewSettings, std::string> decode_review_settings(const Json& value) {
  const Json* retention = member(value, kRetention);
  if (!retention || !retention_in_range(*retention)) {
    return std::unexpected("기억 목표는 0.80에서 0.95 사이여야 합니다.");
  }
  const Json* limit = member(value, kDailyLimit);
  if (!limit || !whole_in_range(*limit, 0, kMaxDailyLimit)) {
    return std::unexpected("하루 복습 한도는 0에서 9999 사이의 정수여야 합니다.");
  }
  const Json* hour = member(value, kDayStart);
  if (!hour || !whole_in_range(*hour, 0, 23)) {
    return std::unexpected("하루 시작 시각은 0시에서 23시 사이여야 합니다.");
  }
  return ReviewSettings{retention->get<double>(), limit->get<int>(), hour->get<int>()};
}

std::expected<Json, std::string> save_review_settings(const fs::path& data_dir,
                                                      const ReviewSettings& settings) {
  // Held across the read, merge and write, so two saves cannot each read the old file and lose the
  // other's keys.
  const auto lock = DataFolderLock::acquire(data_dir);
  if (!lock) return std::unexpected(kSaveFailed + lock.error());
  Json document = stored_document(data_dir);
  const Json wanted = review_settings_json(settings);
  // Only these three keys are replaced; any other keys in the stored document survive the save.
  for (const auto& [name, value] : wanted.items()) document[name] = value;
  if (auto written = write_atomic(settings_path(data_dir), to_json_text(document)); !written) {
    return std::unexpected(kSaveFailed + written.error());
  }
  return review_settings_json(settings);
}

}  // namespace tovek
