#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tovek {

// A unit's sentences as (Korean, English) texts, trimmed of white space, in file order.
using Sentences = std::vector<std::pair<std::string, std::string>>;

struct UnitSentences {
  std::string name;  // the member name as written in units.json
  Sentences sentences;
};

// The members of units.json in file order, read in one pass without building the document. It
// reads as the document would: a repeated member name keeps its first place and its last value;
// a value that is not an array has no sentences, an element that is not an object is skipped,
// and each member of an element is a sentence whose English is the value as text. Fails with
// the content-file messages.
std::expected<std::vector<UnitSentences>, std::string> read_unit_sentences(
    const std::filesystem::path& file);

}  // namespace tovek
