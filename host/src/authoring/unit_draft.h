#pragma once

#include <string>
#include <vector>

namespace tovek {

// One sentence of a unit being made: the Korean prompt, the model English sentence, and further
// fair answers, each a literal sentence or an answer pattern.
struct DraftSentence {
  std::string korean;
  std::string english;
  std::vector<std::string> answers;
};

// A unit as its author writes it, before it becomes archive entries.
struct UnitDraft {
  std::string key;            // "Unit13"
  std::string title;          // Korean title
  std::string title_english;  // the sheet's second line; may be empty
  std::string point;          // the grammar point in one line; may be empty
  std::string video;          // lecture address; may be empty
  std::vector<DraftSentence> sentences;
};

}  // namespace tovek
