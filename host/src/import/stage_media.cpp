#include "import/stage_media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/unique_fd.h"
#include "import/import_archive.h"

namespace tovek {
namespace {

std::string write_failure(const std::filesystem::path& target, const std::string& reason) {
  return target.filename().string() + " 저장 실패: " + reason;
}

// The folder's file's stamp when the record holds it, stamped so, with the entry's CRC-32.
std::optional<FileStamp> recorded_as_entry(int folder_fd, const MediaTarget& target,
                                           std::uint64_t size, std::uint32_t crc) {
  struct stat info {};
  if (::fstatat(folder_fd, target.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  const auto stamp = FileStamp::of(info);
  if (stamp.size != size || target.record->crc_of(target.record_key, stamp) != crc) {
    return std::nullopt;
  }
  return stamp;
}

// What the target holds before this entry: the file staged for it by an earlier entry of the
// archive, or the folder's own file, which is only looked at when the listing shows one.
bool already_holds(const MediaTarget& target, const std::unique_ptr<StagedMedia>& staged,
                   std::uint64_t size, std::optional<std::uint32_t> crc,
                   std::optional<KnownFile>& unchanged) {
  if (staged) {
    return file_holds_entry(AT_FDCWD, staged->file.path().string(), size, crc).has_value();
  }
  if (!crc || !target.folder.lists_as(target.name, ListedFolder::Kind::File)) return false;
  const auto fd = target.folder.descriptor();
  if (!fd) return false;
  if (target.record) {
    if (const auto stamp = recorded_as_entry(*fd, target, size, *crc)) {
      unchanged = KnownFile{*stamp, *crc, true};
      return true;
    }
  }
  const auto stamp = file_holds_entry(*fd, target.name, size, crc);
  if (!stamp) return false;
  if (target.record) unchanged = KnownFile{*stamp, *crc};
  return true;
}

// The new file's stamp, for the record: taken before it is closed, while no one else knows it.
std::optional<KnownFile> stamp_written(const TempFile& file, const MediaTarget& target,
                                       const ImportItem& item) {
  struct stat info {};
  if (!target.record || !item.crc || ::fstat(file.fd(), &info) != 0) return std::nullopt;
  return KnownFile{FileStamp::of(info), *item.crc};
}

std::expected<std::unique_ptr<StagedMedia>, std::string> copy_entry(const ZipReader& zip,
                                                                    const ImportItem& item,
                                                                    const MediaTarget& target) {
  auto& folder = target.folder;
  const auto path = folder.path() / target.name;
  const auto folder_fd = folder.descriptor();
  if (!folder_fd) return std::unexpected(write_failure(path, folder_fd.error()));
  auto file = target.staging == Staging::InFreshFolder
                  ? TempFile::create_named_in(*folder_fd, folder.path(), target.name)
                  : TempFile::create_in(*folder_fd, folder.path(), target.name);
  if (!file) return std::unexpected(write_failure(path, file.error()));
  std::string write_error;
  auto complete = zip.stream_entry(item.index, [&](std::string_view chunk) {
    auto written = file->write(chunk);
    if (!written) write_error = written.error();
    return written.has_value();
  });
  if (!complete) return std::unexpected(read_failure(item, complete.error()));
  if (!write_error.empty()) return std::unexpected(write_failure(path, write_error));
  auto written = stamp_written(*file, target, item);
  if (auto closed = file->close(); !closed) {
    return std::unexpected(write_failure(path, closed.error()));
  }
  return std::make_unique<StagedMedia>(
      StagedMedia{std::move(*file), path, target.staging,
                  !folder.lists_as(target.name, ListedFolder::Kind::Folder), written});
}

}  // namespace

// The archive is not inflated and nothing is compared byte by byte, so a re-import reads only the
// folder. Only a regular file counts; it is opened without blocking, so a FIFO put in its place
// is no wait. The size is that of what the file holds: one byte more than the entry is read to
// see its end. The stamp is taken before the reading, so that a write during it shows in it.
std::optional<FileStamp> file_holds_entry(int folder_fd, const std::string& name,
                                          std::uint64_t size, std::optional<std::uint32_t> crc) {
  if (!crc) return std::nullopt;
  UniqueFd fd(::openat(folder_fd, name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  std::string chunk(chunk_bytes_for(size + 1), '\0');
  uLong present = ::crc32(0L, Z_NULL, 0);
  std::uint64_t seen = 0;
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    seen += static_cast<std::uint64_t>(n);
    if (n == 0 || seen > size) break;
    present = ::crc32(present, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(n));
    if (seen == size && static_cast<std::size_t>(n) < chunk.size()) break;  // a short read: the end
  }
  if (seen != size || present != *crc) return std::nullopt;
  return FileStamp::of(info);
}

std::string read_failure(const ImportItem& item, const ZipReadError& error) {
  if (error.stage == ZipReadError::Stage::Open) {
    return "ZIP 파일이 손상되었습니다: " + error.reason;
  }
  return item.name + " 압축 해제 실패: " + error.reason;
}

std::expected<WriteOutcome, std::string> stage_media(ReaderOnDemand& zip, const ImportItem& item,
                                                     const MediaTarget& target,
                                                     std::unique_ptr<StagedMedia>& staged,
                                                     std::optional<KnownFile>& unchanged) {
  if (already_holds(target, staged, item.size, item.crc, unchanged)) {
    return WriteOutcome::Unchanged;
  }
  const auto reader = zip.get();
  if (!reader) return std::unexpected(archive_open_failure(reader.error()));
  // In a fresh folder the earlier entry's file has the very name the new one takes.
  if (target.staging == Staging::InFreshFolder) staged.reset();
  auto copy = copy_entry(**reader, item, target);
  if (!copy) return std::unexpected(copy.error());
  staged = std::move(*copy);
  unchanged.reset();
  return WriteOutcome::Written;
}

}  // namespace tovek
