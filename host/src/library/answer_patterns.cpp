/*
 * Checks the syntax of an answer pattern. The text is decoded to code points, and anything longer
 * than the limit is refused. Checker then reads each code point once, keeping a stack of open
 * groups: brackets push and pop groups, a bar ends the current alternative, and letters or digits
 * mark the current alternative, or the top level, as holding a word. After the last code point, an
 * open group or a top level with no guaranteed word is an error. Every position is reported
 * 1-based, in code points.
 */
#include "library/answer_patterns.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>
#include <vector>

namespace tovek {
namespace {

// Ill-formed UTF-8 counts as one replacement character per bad sequence, as the page sees it.
std::vector<UChar32> code_points(std::string_view text) {
  std::vector<UChar32> points;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  for (std::int32_t at = 0; at < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, at, length, c);
    // U8_NEXT yields a negative value for an ill-formed sequence. That sequence is replaced by
    // U+FFFD, so it counts as a single position.
    points.push_back(c < 0 ? 0xFFFD : c);
  }
  return points;
}

bool is_opening(UChar32 c) {
  return c == '[' || c == '(';
}

bool is_closing(UChar32 c) {
  return c == ']' || c == ')';
}

// A letter or digit: what makes a word, and what a group may not touch.
bool is_word_character(UChar32 c) {
  return u_isalnum(c) != 0;
}

// One open group while the pattern is read.
struct Group {
  UChar32 opening;
  std::size_t position;
  // These two flags decide whether a required group is sure to produce a word. The position is
  // already 1-based because open stores i + 1.
  bool alternative_has_word = false;  // the alternative being read holds a word
  bool some_alternative_empty = false;
};

class Checker {
 public:
  explicit Checker(std::vector<UChar32> points) : points_(std::move(points)) {}

  std::optional<PatternError> run() {
    for (std::size_t i = 0; i < points_.size(); ++i) {
      if (auto error = step(i)) return error;
    }
    // An unclosed group is reported at its opening bracket. For example, "a (b" gives position 3.
    if (!groups_.empty()) return PatternError{PatternProblem::Unbalanced, groups_.back().position};
    // "(a)" reaches this point: the optional group never marks the top level, so every reading can
    // be empty.
    if (!top_has_word_) return PatternError{PatternProblem::MatchesNothing, 1};
    return std::nullopt;
  }

 private:
  std::optional<PatternError> step(std::size_t i) {
    const UChar32 c = points_[i];
    if (is_opening(c)) return open(i);
    if (is_closing(c)) return close(i);
    if (c == '|') return bar(i);
    if (is_word_character(c)) mark_word();
    return std::nullopt;
  }

  std::optional<PatternError> open(std::size_t i) {
    // "walk(s)": the "(" at index 4 follows "k", so the result is GluedGroup at position 5.
    if (i > 0 && is_word_character(points_[i - 1])) return error(PatternProblem::GluedGroup, i);
    // The depth is checked before the push, so eight nested groups are allowed and the ninth
    // opening bracket reports TooDeep.
    if (groups_.size() == kMaxPatternDepth) return error(PatternProblem::TooDeep, i);
    groups_.push_back({points_[i], i + 1});
    return std::nullopt;
  }

  std::optional<PatternError> close(std::size_t i) {
    const UChar32 c = points_[i];
    // "[" must close with "]" and "(" with ")". "(a]" gives Unbalanced at 3, as does a closing
    // bracket with no group open.
    if (groups_.empty() || (groups_.back().opening == '[') != (c == ']')) {
      return error(PatternProblem::Unbalanced, i);
    }
    if (i + 1 < points_.size() && is_word_character(points_[i + 1])) {
      return error(PatternProblem::GluedGroup, i);
    }
    const Group group = groups_.back();
    groups_.pop_back();
    // An optional group never guarantees a word. A "[...]" group guarantees one only if every
    // alternative has a word: earlier alternatives are recorded in some_alternative_empty, and the
    // last is checked through alternative_has_word. Both "[a|]" and "[|a]" may therefore be empty.
    const bool may_be_empty =
        group.opening == '(' || group.some_alternative_empty || !group.alternative_has_word;
    // A guaranteed word counts for the enclosing alternative, or for the top level when no group
    // is open.
    if (!may_be_empty) mark_word();
    return std::nullopt;
  }

  std::optional<PatternError> bar(std::size_t i) {
    if (groups_.empty()) return error(PatternProblem::BarOutsideGroup, i);
    auto& group = groups_.back();
    // The flag for the alternative just ended is folded in before the next alternative starts with
    // no word.
    group.some_alternative_empty |= !group.alternative_has_word;
    group.alternative_has_word = false;
    return std::nullopt;
  }

  void mark_word() {
    if (groups_.empty()) {
      top_has_word_ = true;
    } else {
      groups_.back().alternative_has_word = true;
    }
  }

  // Turns the 0-based index into the 1-based position that is reported.
  static std::optional<PatternError> error(PatternProblem problem, std::size_t index) {
    return PatternError{problem, index + 1};
  }

  std::vector<UChar32> points_;
  std::vector<Group> groups_;
  bool top_has_word_ = false;
};

}  // namespace

std::optional<PatternError> check_answer_pattern(std::string_view pattern) {
  auto points = code_points(pattern);
  // The length is counted in code points before any syntax check. The reported position is the
  // first one past the limit, 1001.
  if (points.size() > kMaxPatternLength) {
    return PatternError{PatternProblem::TooLong, kMaxPatternLength + 1};
  }
  return Checker(std::move(points)).run();
}

const char* pattern_problem_name(PatternProblem problem) {
  switch (problem) {
    case PatternProblem::Unbalanced:
      return "unbalanced";
    case PatternProblem::BarOutsideGroup:
      return "barOutsideGroup";
    case PatternProblem::GluedGroup:
      return "gluedGroup";
    case PatternProblem::MatchesNothing:
      return "matchesNothing";
    case PatternProblem::TooDeep:
      return "tooDeep";
    case PatternProblem::TooLong:
      return "tooLong";
  }
  // Reached only for a value outside the listed enumerators.
  return "unbalanced";
}

}  // namespace tovek
