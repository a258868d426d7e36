#include "common/json_read.h"

#include <vector>

#include "common/json_members.h"

namespace tovek {
namespace {

// Builds the value as the parser reads it, iteratively: an array or object that would open past
// kMaxJsonNesting stops the parse before it exists, and members are appended rather than looked
// up, so an object of many members costs one pass (repeated names are settled when it closes).
class BoundedBuilder final : public nlohmann::json_sax<Json> {
 public:
  Json root;
  std::string error;

  bool null() override { return put(nullptr); }
  bool boolean(bool value) override { return put(value); }
  bool number_integer(number_integer_t value) override { return put(value); }
  bool number_unsigned(number_unsigned_t value) override { return put(value); }
  bool number_float(number_float_t value, const string_t&) override { return put(value); }
  bool string(string_t& value) override { return put(std::move(value)); }
  bool binary(binary_t& value) override { return put(Json::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool key(string_t& name) override {
    key_ = std::move(name);
    return true;
  }
  bool end_object() override {
    merge_repeated_members(*open_.back());
    open_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override {
    open_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::json::exception& exception) override {
    error = json_error_reason(exception);
    return false;
  }

 private:
  Json* place(Json value) {
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    Json& parent = *open_.back();
    if (parent.is_object()) return &append_new_member(parent, std::move(key_), std::move(value));
    auto& elements = parent.get_ref<Json::array_t&>();
    elements.push_back(std::move(value));
    return &elements.back();
  }

  bool put(Json value) {
    place(std::move(value));
    return true;
  }

  bool open(Json container) {
    if (open_.size() >= static_cast<std::size_t>(kMaxJsonNesting)) {
      error = json_too_deep_reason();
      return false;
    }
    open_.push_back(place(std::move(container)));
    return true;
  }

  // The arrays and objects not yet closed, outermost first. A pointer stays valid while its
  // value is open: only the innermost open value grows.
  std::vector<Json*> open_;
  std::string key_;
};

}  // namespace

std::string json_error_reason(const nlohmann::json::exception& error) {
  // nlohmann prefixes its messages with "[json.exception.parse_error.101] "; the rest is the
  // reason.
  std::string_view text = error.what();
  if (text.starts_with('[')) {
    const size_t end = text.find("] ");
    if (end != std::string_view::npos) text.remove_prefix(end + 2);
  }
  return std::string(text);
}

bool json_nests_too_deep(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonNesting) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::string json_too_deep_reason() {
  return "배열과 객체가 " + std::to_string(kMaxJsonNesting) + "단계보다 깊게 중첩되어 있습니다";
}

std::expected<Json, std::string> parse_json(std::string_view text) {
  BoundedBuilder builder;
  // Besides syntax errors the parser refuses numbers beyond the double range ("1e400").
  if (!Json::sax_parse(text, &builder)) return std::unexpected(std::move(builder.error));
  return std::move(builder.root);
}

}  // namespace tovek
