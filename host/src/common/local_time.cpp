#include "common/local_time.h"

#include <chrono>
#include <ctime>

namespace tovek {
namespace {

std::string format_now(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  const size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

}  // namespace

std::string local_time_text() {
  return format_now("%Y-%m-%d %H:%M:%S");
}

std::string file_stamp() {
  return format_now("%Y%m%d-%H%M%S");
}

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::int64_t end_of_local_day_ms(std::int64_t time_ms) {
  // Floor division: a time before 1970 still falls in its own second.
  const std::time_t seconds = static_cast<std::time_t>(time_ms / 1000 - (time_ms % 1000 < 0));
  std::tm day{};
  localtime_r(&seconds, &day);
  // mktime normalises the 32nd and a midnight that does not exist (it becomes the first
  // moment that does); tm_isdst = -1 lets it find whether summer time applies then.
  day.tm_mday += 1;
  day.tm_hour = day.tm_min = day.tm_sec = 0;
  day.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&day)) * 1000 - 1;
}

}  // namespace tovek
