#include "common/local_time.h"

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

}  // namespace tovek
