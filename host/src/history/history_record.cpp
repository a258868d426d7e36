/*
 * Turns one study session into the record stored in status.json. Accuracy and duration are
 * formatted as text in fixed shapes, and the wrong-answer count is capped the same way in both
 * places it appears.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "history/history_store.h"

namespace tovek {

std::string accuracy_text(std::uint32_t total, std::uint32_t wrong) {
  // A total of 0 is counted as 1 question and the wrong answers are capped at the question count.
  // Total 0 with wrong 0 gives "100.00%", wrong 5 with total 0 gives "0.00%", and total 3 with
  // wrong 1 gives 2/3 of 100, "66.67%".
  const std::uint32_t questions = std::max<std::uint32_t>(total, 1);
  const std::uint32_t missed = std::min(wrong, questions);
  const double accuracy =
      static_cast<double>(questions - missed) / static_cast<double>(questions) * 100.0;
  // glibc's printf rounds the exact binary value, ties to even: 90.625 gives "90.62".
  char text[16];
  std::snprintf(text, sizeof text, "%.2f%%", accuracy);
  return text;
}

std::string duration_text(double seconds) {
  constexpr double kLimit = 18446744073709551616.0;  // 2^64
  // Rounding to whole microseconds first keeps the fields consistent. Negative input, and NaN,
  // fail seconds > 0 and become 0, and values of 2^64 microseconds or more are clamped. For
  // example, 3725.5 seconds gives 3,725,500,000 microseconds, which is "1:02:05.500000".
  const double micros = std::round(seconds > 0 ? seconds * 1e6 : 0.0);
  const std::uint64_t m = micros >= kLimit ? UINT64_MAX : static_cast<std::uint64_t>(micros);
  char text[48];
  std::snprintf(text, sizeof text, "%llu:%02llu:%02llu.%06llu",
                static_cast<unsigned long long>(m / 3'600'000'000),
                static_cast<unsigned long long>(m / 60'000'000 % 60),
                static_cast<unsigned long long>(m / 1'000'000 % 60),
                static_cast<unsigned long long>(m % 1'000'000));
  return text;
}

Json study_record(const NewResult& result, const std::string& studied_at) {
  // This is the same cap accuracy_text applies, so the stored wrong count never exceeds the
  // questions the accuracy was computed from; the total is still written as given.
  const std::uint32_t questions = std::max<std::uint32_t>(result.total, 1);
  return {{"학습일", studied_at},
          {"학습시간", duration_text(result.duration_secs)},
          {"유닛명", result.unit},
          {"총문제수", std::to_string(result.total)},
          {"틀린문제수", std::to_string(std::min(result.wrong, questions))},
          {"정답률", accuracy_text(result.total, result.wrong)}};
}

}  // namespace tovek
