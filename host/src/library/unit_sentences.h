#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovek {

// Where a sentence's Korean and English texts (trimmed of white space) lie in the texts' store.
struct Sentence {
  std::size_t ko_at, ko_size, en_at, en_size;
};

// A unit's sentences in file order.
using Sentences = std::vector<Sentence>;

struct UnitSentences {
  std::string name;  // the member name as written in units.json
  Sentences sentences;
};

// Every sentence text lives in one store rather than in a string of its own: a large course has
// tens of thousands, and one allocation each would cost more than reading the file.
struct SentenceTexts {
  std::string store;
  std::vector<UnitSentences> units;

  std::string_view ko(const Sentence& s) const { return text(s.ko_at, s.ko_size); }
  std::string_view en(const Sentence& s) const { return text(s.en_at, s.en_size); }

 private:
  std::string_view text(std::size_t at, std::size_t size) const {
    return std::string_view(store).substr(at, size);
  }
};

// The members of units.json in file order, read in one pass without building the document. It
// reads as the document would: a repeated member name keeps its first place and its last value;
// a value that is not an array has no sentences, an element that is not an object is skipped,
// and each member of an element is a sentence whose English is the value as text. Fails with
// the content-file messages.
std::expected<SentenceTexts, std::string> read_unit_sentences(const std::filesystem::path& file);

}  // namespace tovek
