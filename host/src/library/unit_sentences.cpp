#include "library/unit_sentences.h"

#include <optional>
#include <unordered_map>

#include "common/json.h"
#include "common/json_read.h"
#include "library/read_json_object.h"
#include "library/unit_rules.h"
#include "library/value_text.h"

namespace tovek {
namespace {

// Builds a value nested inside a sentence's English (rare: content files hold strings there) so
// it reads as the same text the document would give. Repeated names keep their first place.
class ValueBuilder {
 public:
  bool active() const { return !open_.empty(); }

  void start(Json container) {
    Json& slot = place(std::move(container));
    open_.push_back(&slot);
  }
  void key(std::string name) { key_ = std::move(name); }
  void add(Json value) { place(std::move(value)); }
  // Closes the innermost container; the finished value once the outermost closes.
  std::optional<Json> end() {
    open_.pop_back();
    if (!open_.empty()) return std::nullopt;
    return std::move(root_);
  }

 private:
  Json& place(Json value) {
    if (open_.empty()) return root_ = std::move(value);
    Json& parent = *open_.back();
    if (parent.is_array()) {
      parent.push_back(std::move(value));
      return parent.back();
    }
    return parent[key_] = std::move(value);
  }

  Json root_;
  std::vector<Json*> open_;
  std::string key_;
};

// Where the reader stands in units.json's shape: {name: [{ko: en, ...}, ...], ...}.
enum class Level { Start, Units, Elements, Sentences, Done };

class SentenceReader : public nlohmann::json_sax<Json> {
 public:
  SentenceTexts texts;
  bool top_is_object = false;
  std::optional<std::string> failure;
  const std::filesystem::path* file = nullptr;

  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool value) override { return scalar(Json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(Json(value)); }
  bool binary(binary_t&) override { return true; }  // JSON text holds no binary values

  bool string(string_t& value) override {
    if (builder_.active()) {
      builder_.add(Json(std::move(value)));
    } else if (skipped_ == 0 && level_ == Level::Sentences) {
      add_sentence(value);
    } else {
      return scalar(Json());
    }
    return true;
  }

  bool key(string_t& name) override {
    if (builder_.active()) {
      builder_.key(std::move(name));
    } else if (skipped_ == 0 && level_ == Level::Units) {
      unit_name_ = std::move(name);
    } else if (skipped_ == 0 && level_ == Level::Sentences) {
      korean_ = std::move(name);
    }
    return true;
  }

  bool start_object(std::size_t) override { return start(Json::object()); }
  bool start_array(std::size_t) override { return start(Json::array()); }
  bool end_object() override { return end(); }
  bool end_array() override { return end(); }

  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::json::exception& error) override {
    failure = content_parse_failure(*file, json_error_reason(error));
    return false;
  }

 private:
  bool scalar(Json value) {
    if (builder_.active()) {
      builder_.add(std::move(value));
    } else if (skipped_ > 0) {
      // inside a value that holds no sentences
    } else if (level_ == Level::Units) {
      begin_unit();
    } else if (level_ == Level::Sentences) {
      add_sentence(value_text(value));
    }
    return true;
  }

  bool start(Json container) {
    if (builder_.active() || (skipped_ == 0 && level_ == Level::Sentences)) {
      builder_.start(std::move(container));
    } else if (skipped_ > 0) {
      ++skipped_;
    } else if (level_ == Level::Start && container.is_object()) {
      top_is_object = true;
      level_ = Level::Units;
    } else if (level_ == Level::Units && container.is_array()) {
      begin_unit();
      level_ = Level::Elements;
    } else if (level_ == Level::Elements && container.is_object()) {
      begin_element();
      level_ = Level::Sentences;
    } else {
      if (level_ == Level::Units) begin_unit();
      skipped_ = 1;
    }
    return true;
  }

  bool end() {
    if (builder_.active()) {
      if (auto value = builder_.end()) add_sentence(value_text(*value));
    } else if (skipped_ > 0) {
      --skipped_;
    } else if (level_ == Level::Sentences) {
      level_ = Level::Elements;
    } else if (level_ == Level::Elements) {
      level_ = Level::Units;
    } else {
      level_ = Level::Done;
    }
    return true;
  }

  // A member of the top object: a repeated name starts over in its first place.
  void begin_unit() {
    auto& units = texts.units;
    const auto [seen, added] = unit_index_.try_emplace(unit_name_, units.size());
    if (added) {
      units.push_back({std::move(unit_name_), {}});
    } else {
      units[seen->second].sentences.clear();
    }
    unit_ = &units[seen->second].sentences;
  }

  void begin_element() {
    element_start_ = unit_->size();
    names_in_element_ = 0;
    // Clearing costs the table's size, so one huge element must not tax every later one.
    if (element_names_.bucket_count() > kSmallTable) {
      element_names_ = {};
    } else if (!element_names_.empty()) {
      element_names_.clear();
    }
  }

  // The sentence an earlier same name of this element gave, if any.
  std::optional<std::size_t> earlier_sentence(const std::string& name) const {
    if (names_in_element_ == 1 && name == first_name_) return element_start_;
    if (names_in_element_ < 2) return std::nullopt;
    const auto seen = element_names_.find(name);
    if (seen == element_names_.end()) return std::nullopt;
    return seen->second;
  }

  // Nearly every element holds one pair, so its name is kept in a reused string and the table
  // of names is filled only from an element's second name on.
  void remember_name(const std::string& name, std::size_t sentence) {
    if (names_in_element_ == 0) {
      first_name_.assign(name);
    } else {
      if (names_in_element_ == 1) element_names_.try_emplace(first_name_, element_start_);
      element_names_.try_emplace(name, sentence);
    }
    ++names_in_element_;
  }

  // A repeated name inside one element replaces that sentence's English in place.
  void add_sentence(const std::string& english) {
    const auto [en_at, en_size] = store(english);
    if (const auto earlier = earlier_sentence(korean_)) {
      Sentence& sentence = (*unit_)[*earlier];
      sentence.en_at = en_at;
      sentence.en_size = en_size;
      return;
    }
    remember_name(korean_, unit_->size());
    const auto [ko_at, ko_size] = store(korean_);
    unit_->push_back({ko_at, ko_size, en_at, en_size});
  }

  std::pair<std::size_t, std::size_t> store(std::string_view text) {
    const auto trimmed = trim_white_space(text);
    const std::size_t at = texts.store.size();
    texts.store.append(trimmed);
    return {at, trimmed.size()};
  }

  static constexpr std::size_t kSmallTable = 64;

  Level level_ = Level::Start;
  int skipped_ = 0;  // depth inside a value that holds no sentences
  ValueBuilder builder_;
  std::unordered_map<std::string, std::size_t> unit_index_;
  std::string unit_name_;
  Sentences* unit_ = nullptr;
  std::size_t element_start_ = 0;  // the unit's sentence count when the element began
  std::size_t names_in_element_ = 0;
  std::string first_name_;
  std::unordered_map<std::string, std::size_t> element_names_;
  std::string korean_;
};

}  // namespace

std::expected<SentenceTexts, std::string> read_unit_sentences(const std::filesystem::path& file) {
  auto content = read_content_text(file);
  if (!content) return std::unexpected(content.error());
  SentenceReader reader;
  reader.file = &file;
  // The texts are at most the file's size; reserving it spares the store's growth copies.
  reader.texts.store.reserve(content->bytes.size());
  const bool parsed = Json::sax_parse(content->text(), &reader);
  if (!parsed) {
    return std::unexpected(reader.failure.value_or(content_not_object(file)));
  }
  if (!reader.top_is_object) return std::unexpected(content_not_object(file));
  return std::move(reader.texts);
}

}  // namespace tovek
