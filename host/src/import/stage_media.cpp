#include "import/stage_media.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/unique_fd.h"

namespace tovek {
namespace {

std::string write_failure(const std::filesystem::path& target, const std::string& reason) {
  return target.filename().string() + " 저장 실패: " + reason;
}

// The present file is the entry when it is a regular file of the entry's declared size whose
// bytes have the entry's declared CRC-32: the archive is not inflated and nothing is compared
// byte by byte, so a re-import reads only the folder. `name` (relative to `folder_fd`) is known
// to be a regular file, from the folder's listing or because this import wrote it; it is never
// opened through a link, and a FIFO put in its place since reads as nothing, so differs. The
// size is that of what the file holds: one byte more than the entry is read to see its end.
bool holds_entry(int folder_fd, const std::string& name, std::uint64_t size,
                 std::optional<std::uint32_t> crc) {
  if (!crc) return false;
  UniqueFd fd(::openat(folder_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return false;
  std::string chunk(chunk_bytes_for(size + 1), '\0');
  uLong present = ::crc32(0L, Z_NULL, 0);
  std::uint64_t seen = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    seen += static_cast<std::uint64_t>(n);
    if (n == 0 || seen > size) break;
    present = ::crc32(present, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(n));
    if (seen == size && static_cast<std::size_t>(n) < chunk.size()) break;  // a short read: the end
  }
  return seen == size && present == *crc;
}

// What `name` holds before this entry: the file staged for it by an earlier entry of the
// archive, or the folder's own file, which is only looked at when the listing shows one.
bool already_holds(ListedFolder& folder, const std::string& name,
                   const std::optional<StagedMedia>& staged, std::uint64_t size,
                   std::optional<std::uint32_t> crc) {
  if (staged) return holds_entry(AT_FDCWD, staged->file.path().string(), size, crc);
  if (!folder.lists_as(name, ListedFolder::Kind::File)) return false;
  const auto fd = folder.descriptor();
  return fd && holds_entry(*fd, name, size, crc);
}

std::expected<TempFile, std::string> copy_entry(const ZipReader& zip, const ImportItem& item,
                                                ListedFolder& folder, Staging staging,
                                                const std::filesystem::path& target) {
  const auto folder_fd = folder.descriptor();
  if (!folder_fd) return std::unexpected(write_failure(target, folder_fd.error()));
  const auto name = target.filename().string();
  auto file = staging == Staging::InFreshFolder
                  ? TempFile::create_named_in(*folder_fd, folder.path(), name)
                  : TempFile::create_in(*folder_fd, folder.path(), name);
  if (!file) return std::unexpected(write_failure(target, file.error()));
  std::string write_error;
  auto complete = zip.stream_entry(item.index, [&](std::string_view chunk) {
    auto written = file->write(chunk);
    if (!written) write_error = written.error();
    return written.has_value();
  });
  if (!complete) return std::unexpected(read_failure(item, complete.error()));
  if (!write_error.empty()) return std::unexpected(write_failure(target, write_error));
  if (auto closed = file->close(); !closed) {
    return std::unexpected(write_failure(target, closed.error()));
  }
  return std::move(*file);
}

}  // namespace

std::string read_failure(const ImportItem& item, const ZipReadError& error) {
  if (error.stage == ZipReadError::Stage::Open) {
    return "ZIP 파일이 손상되었습니다: " + error.reason;
  }
  return item.name + " 압축 해제 실패: " + error.reason;
}

std::expected<WriteOutcome, std::string> stage_media(const ZipReader& zip, const ImportItem& item,
                                                     ListedFolder& folder, Staging staging,
                                                     const std::string& name,
                                                     std::optional<StagedMedia>& staged) {
  const auto size = zip.declared_size(item.index);
  if (!size) return std::unexpected(read_failure(item, {ZipReadError::Stage::Open, size.error()}));
  if (already_holds(folder, name, staged, *size, zip.declared_crc(item.index))) {
    return WriteOutcome::Unchanged;
  }
  const auto target = folder.path() / name;
  // In a fresh folder the earlier entry's file has the very name the new one takes.
  if (staging == Staging::InFreshFolder) staged.reset();
  auto copy = copy_entry(zip, item, folder, staging, target);
  if (!copy) return std::unexpected(copy.error());
  staged = StagedMedia{std::move(*copy), target, staging,
                       !folder.lists_as(name, ListedFolder::Kind::Folder)};
  return WriteOutcome::Written;
}

}  // namespace tovek
