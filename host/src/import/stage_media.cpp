#include "import/stage_media.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace tovek {
namespace {

std::string write_failure(const std::filesystem::path& target, const std::string& reason) {
  return target.filename().string() + " 저장 실패: " + reason;
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// The present file is the entry when it is a regular file of the entry's declared size whose
// bytes have the entry's declared CRC-32: the archive is not inflated and nothing is compared
// byte by byte, so a re-import reads only the folder. Never through a link, and never a FIFO or
// device planted under the name: anything else counts as different and is replaced.
bool holds_entry(const std::filesystem::path& file, std::uint64_t size,
                 std::optional<std::uint32_t> crc) {
  if (!crc) return false;
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<std::uint64_t>(info.st_size) != size) return false;
  std::string chunk(ZipReader::kChunkBytes, '\0');
  uLong present = ::crc32(0L, Z_NULL, 0);
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    present = ::crc32(present, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(n));
  }
  return present == *crc;
}

std::expected<TempFile, std::string> copy_entry(const ZipReader& zip, const ImportItem& item,
                                                const std::filesystem::path& target) {
  auto file = TempFile::create_beside(target);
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
                                                     const std::filesystem::path& target,
                                                     StagedFiles& staged) {
  const auto size = zip.declared_size(item.index);
  if (!size) return std::unexpected(read_failure(item, {ZipReadError::Stage::Open, size.error()}));
  const auto current = staged.pending(target).value_or(target);
  if (holds_entry(current, *size, zip.declared_crc(item.index))) return WriteOutcome::Unchanged;
  auto copy = copy_entry(zip, item, target);
  if (!copy) return std::unexpected(copy.error());
  staged.add(std::move(*copy), target);
  return WriteOutcome::Written;
}

}  // namespace tovek
