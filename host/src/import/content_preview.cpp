#include "import/content_preview.h"

#include "common/file_bytes.h"
#include "import/merge_content.h"
#include "library/read_json_object.h"

namespace tovek {
namespace {

// The object the merge would start from. A file that is no readable object but whose bytes can
// be read is set aside by the import; one whose bytes cannot be read stops it with the reader's
// message. Without an archive object the import leaves the file alone, and the preview reads it
// as the library would: an unreadable one as empty.
std::expected<Json, std::string> starting_object(const std::filesystem::path& file, bool merged,
                                                 std::string& set_aside_reason) {
  if (!metadata_readable(file)) return Json::object();
  auto object = read_json_object(file);
  if (object || !merged) return object ? std::move(*object) : Json::object();
  if (!read_file_bytes(file)) return std::unexpected(object.error());
  set_aside_reason = object.error();
  return Json::object();
}

}  // namespace

std::expected<ContentPreview, std::string> preview_content(const std::filesystem::path& file,
                                                           const std::optional<Json>& imported) {
  ContentPreview preview;
  auto start = starting_object(file, imported.has_value(), preview.set_aside_reason);
  if (!start) return std::unexpected(start.error());
  preview.before = merge_content(*start, Json::object()).object;
  if (!imported) {
    preview.after = preview.before;
    return preview;
  }
  auto merged = merge_content(*start, *imported);
  preview.after = std::move(merged.object);
  preview.added = merged.counts.added;
  preview.updated = merged.counts.updated;
  return preview;
}

}  // namespace tovek
