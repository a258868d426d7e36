#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tovek {

// Why an answer pattern cannot be used. The names are the ones check_archive reports.
enum class PatternProblem {
  Unbalanced,       // a bracket left open, closed by the other kind, or closing no group
  BarOutsideGroup,  // "|" outside any group
  GluedGroup,       // a group written against letters, as inside a word: walk(s)
  MatchesNothing,   // every reading of the pattern is empty
  TooDeep,          // groups nested deeper than kMaxPatternDepth
  TooLong,          // more than kMaxPatternLength characters
};

inline constexpr std::size_t kMaxPatternDepth = 8;
inline constexpr std::size_t kMaxPatternLength = 1000;

struct PatternError {
  PatternProblem problem;
  std::size_t position;  // 1-based, in Unicode code points, of the offending character
};

// Checks the syntax of one answer pattern (UTF-8): words separated by white space,
// "[A|B]" for exactly one alternative, "(A)" or "(A|B)" for an optional part, groups nested.
// Nothing when the pattern is well formed.
std::optional<PatternError> check_answer_pattern(std::string_view pattern);

// The reason's name as reported: "unbalanced", "barOutsideGroup", ...
const char* pattern_problem_name(PatternProblem problem);

}  // namespace tovek
