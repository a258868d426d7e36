/*
 * Replaces a file through write_atomic only when its contents differ from `bytes`, and reports
 * whether it wrote, so callers can tell a real change from a rewrite that would only have touched
 * the file's times.
 */
#include "import/write_if_changed.h"

#include "common/file_bytes.h"
#include "common/write_atomic.h"

namespace tovek {
namespace {

bool holds_exactly(const std::filesystem::path& file, std::string_view bytes) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  // A missing file reports an error code here and so counts as different, which makes the first
  // write go through write_atomic.
  if (ec || size != bytes.size()) return false;
  const auto present = read_file_bytes(file);
  return present && *present == bytes;
}

}  // namespace

std::expected<WriteOutcome, std::string> write_if_changed(const std::filesystem::path& file,
                                                          std::string_view bytes) {
  if (holds_exactly(file, bytes)) return WriteOutcome::Unchanged;
  if (auto written = write_atomic(file, bytes); !written) return std::unexpected(written.error());
  return WriteOutcome::Written;
}

}  // namespace tovek
