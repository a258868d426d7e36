#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

// Answers the learner counted as right ("내 답도 맞아요"), kept in the review log beside the
// attempts, never in the learning content: an import can neither lose nor overwrite them. A
// sentence is known as the review log knows it, by unit, Korean and English together.
struct LearnerAnswer {
  std::string unit;
  std::string korean;
  std::string english;
  std::string answer;
};

// The longest answer kept, in code points: as long as the longest answer pattern.
inline constexpr std::size_t kMaxLearnerAnswerLength = 1000;

// Keeps `answer` (white space trimmed at both ends) for its sentence; keeping it again changes
// nothing. The entry as get_learner_answers lists it, with the time it was first kept.
std::expected<Json, std::string> accept_learner_answer(const std::filesystem::path& data_dir,
                                                       const LearnerAnswer& answer,
                                                       std::int64_t now_ms);

// Forgets an answer; {"removed": false} when it was not kept.
std::expected<Json, std::string> remove_learner_answer(const std::filesystem::path& data_dir,
                                                       const LearnerAnswer& answer);

// Every kept answer as {unit, korean, english, answer, addedAt}, oldest first; [] without a log.
std::expected<Json, std::string> learner_answers(const std::filesystem::path& data_dir);

}  // namespace tovek
