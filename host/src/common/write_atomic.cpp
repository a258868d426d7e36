#include "common/write_atomic.h"

#include <cerrno>
#include <cstring>

#include "common/flush.h"
#include "common/temp_file.h"

namespace tovek {

std::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                              std::string_view bytes) {
  auto file = TempFile::create_beside(target);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write(bytes); !written) return written;
  if (!flush_file(file->fd())) return std::unexpected(std::string(std::strerror(errno)));
  if (auto renamed = file->rename_to(target); !renamed) return renamed;
  // Without this the rename may be lost on a power cut even though the data blocks are on disk.
  flush_folder(target.parent_path());
  return {};
}

}  // namespace tovek
