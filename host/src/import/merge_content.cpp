#include "import/merge_content.h"

#include "common/file_bytes.h"
#include "common/json_style.h"
#include "common/local_time.h"
#include "common/path_text.h"
#include "common/write_atomic.h"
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
// hand-made units: they go aside first. When even its bytes cannot be read, nothing can be
// secured, so the import stops with the reader's message and the file stays as it is.
std::expected<Json, std::string> set_aside(const std::filesystem::path& file,
                                           const std::string& read_error) {
  const auto bytes = read_file_bytes(file);
  if (!bytes) return std::unexpected(read_error);
  const auto copy = corrupt_copy_path(file);
  if (auto written = write_atomic(copy, *bytes); !written) {
    return std::unexpected(path_text(copy) + " 저장 실패: " + written.error());
  }
  return Json::object();
}

std::expected<Json, std::string> starting_object(const std::filesystem::path& file) {
  if (!metadata_readable(file)) return Json::object();
  auto object = read_json_object(file);
  if (!object) return set_aside(file, object.error());
  return object;
}

// Older spellings ("unit 1") become keys in place; when two spellings meet, the first position
// keeps the last value, as a repeated member name would.
Json by_unit_keys(const Json& object) {
  Json keyed = Json::object();
  for (const auto& [name, value] : object.items()) keyed[unit_key(name)] = value;
  return keyed;
}

}  // namespace

MergedContent merge_content(const Json& base, const Json& imported) {
  MergedContent result{by_unit_keys(base), {}};
  for (const auto& [name, value] : imported.items()) {
    const auto key = unit_key(name);
    const auto present = result.object.find(key);
    if (present == result.object.end()) {
      ++result.counts.added;
    } else if (!content_equal(*present, value)) {
      ++result.counts.updated;
    }
    result.object[key] = value;
  }
  return result;
}

std::expected<MergeCounts, std::string> merge_content_file(const std::filesystem::path& file,
                                                           const Json& imported) {
  auto start = starting_object(file);
  if (!start) return std::unexpected(start.error());
  auto [merged, counts] = merge_content(*start, imported);
  if (auto written = write_atomic(file, to_json_text(merged)); !written) {
    return std::unexpected(path_text(file) + " 저장 실패: " + written.error());
  }
  return counts;
}

}  // namespace tovek
