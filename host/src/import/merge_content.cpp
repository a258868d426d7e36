#include "import/merge_content.h"

#include <unordered_map>

#include "common/file_bytes.h"
#include "common/json_members.h"
#include "common/json_style.h"
#include "common/local_time.h"
#include "common/path_text.h"
#include "import/content_equal.h"
#include "library/read_json_object.h"
#include "library/unit_rules.h"

namespace tovek {
namespace {

std::filesystem::path corrupt_copy_path(const std::filesystem::path& file) {
  const auto name = file.stem().string() + ".corrupt-" + file_stamp() + ".json";
  return file.parent_path() / name;
}

// A broken content file must not stop the import, yet its bytes may be the user's only copy of
// hand-made units: they go aside with the import's other files. When even its bytes cannot be
// read, nothing can be secured, so the import stops with the reader's message and the file stays
// as it is.
std::expected<Json, std::string> set_aside(const std::filesystem::path& file,
                                           const std::string& read_error, StagedFiles& staged) {
  const auto bytes = read_file_bytes(file);
  if (!bytes) return std::unexpected(read_error);
  const auto copy = corrupt_copy_path(file);
  if (auto added = staged.add_bytes(copy, *bytes); !added) {
    return std::unexpected(path_text(copy) + " 저장 실패: " + added.error());
  }
  return Json::object();
}

std::expected<Json, std::string> starting_object(const std::filesystem::path& file,
                                                 StagedFiles& staged) {
  if (!metadata_readable(file)) return Json::object();
  auto object = read_json_object(file);
  if (!object) return set_aside(file, object.error(), staged);
  return object;
}

// An object under construction whose members are found through a table, so that merging n
// units costs n steps rather than n² (archives may name a hundred thousand).
class KeyedObject {
 public:
  explicit KeyedObject(std::size_t expected) { index_.reserve(expected); }

  Json* find(const std::string& key) {
    const auto it = index_.find(key);
    return it == index_.end() ? nullptr : &members_of(object_)[it->second].second;
  }

  // Replaces the value in place when the key is present, else appends it.
  void put(std::string key, Json value) {
    if (Json* present = find(key)) {
      *present = std::move(value);
      return;
    }
    index_.emplace(key, members_of(object_).size());
    append_new_member(object_, std::move(key), std::move(value));
  }

  Json take() { return std::move(object_); }

 private:
  Json object_ = Json::object();
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace

// Older spellings ("unit 1") become keys in place; when two spellings meet, the first position
// keeps the last value, as a repeated member name would.
MergedContent merge_content(Json base, Json imported) {
  KeyedObject merged(base.size() + imported.size());
  for (auto& [name, value] : base.items()) merged.put(unit_key(name), std::move(value));
  MergeCounts counts;
  for (auto& [name, value] : imported.items()) {
    auto key = unit_key(name);
    if (const Json* present = merged.find(key); present == nullptr) {
      ++counts.added;
    } else if (!content_equal(*present, value)) {
      ++counts.updated;
    }
    merged.put(std::move(key), std::move(value));
  }
  return {merged.take(), counts};
}

std::expected<MergeCounts, std::string> stage_content_merge(const std::filesystem::path& file,
                                                            Json imported, StagedFiles& staged) {
  auto start = starting_object(file, staged);
  if (!start) return std::unexpected(start.error());
  auto [merged, counts] = merge_content(std::move(*start), std::move(imported));
  if (auto added = staged.add_bytes(file, to_json_text(merged)); !added) {
    return std::unexpected(path_text(file) + " 저장 실패: " + added.error());
  }
  return counts;
}

}  // namespace tovek
