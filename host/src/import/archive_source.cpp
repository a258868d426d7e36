/*
 * Builds the libzip source behind archive_file_source. PieceReader answers libzip's source
 * commands, which reach it through dispatch. It serves reads from one buffered piece of
 * kArchivePieceBytes, filled with pread at explicit offsets, so the descriptor's own file position
 * is never used. The reader is heap-allocated, deletes itself on ZIP_SOURCE_FREE, and its
 * destructor closes the descriptor.
 */
#include "import/archive_source.h"

#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace tovek {
namespace {

// Copying is deleted because the destructor closes fd_, and two copies would close it twice.
class PieceReader {
 public:
  PieceReader(int fd, std::uint64_t size) : fd_(fd), size_(size) { zip_error_init(&error_); }
  PieceReader(const PieceReader&) = delete;
  PieceReader& operator=(const PieceReader&) = delete;
  ~PieceReader() {
    ::close(fd_);
    zip_error_fini(&error_);
  }

  // The SUPPORTS reply declares the seekable command set. OPEN rewinds to offset 0. FREE is
  // libzip's last call, so deleting the reader there ends its life with the source's.
  zip_int64_t command(void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        offset_ = 0;
        return 0;
      case ZIP_SOURCE_READ:
        return read(static_cast<char*>(data), length);
      case ZIP_SOURCE_SEEK:
        return seek(data, length);
      case ZIP_SOURCE_TELL:
        return static_cast<zip_int64_t>(offset_);
      case ZIP_SOURCE_STAT:
        return stat(data, length);
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&error_, data, length);
      case ZIP_SOURCE_CLOSE:
        return 0;
      case ZIP_SOURCE_FREE:
        delete this;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_SEEKABLE;
      default:
        zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }

 private:
  // Serves what the piece in memory holds; a read past it loads the piece starting at the
  // offset, or goes straight to the caller's buffer when it is bigger than a piece.
  zip_int64_t read(char* out, zip_uint64_t length) {
    // Clamps the read to the end of the file, e.g. size 100, offset 90, 64 asked gives 10. An
    // offset at or past the end gives 0, which libzip reads as end of file.
    length = std::min<zip_uint64_t>(length, size_ - std::min(offset_, size_));
    if (length == 0) return 0;
    if (!holds(offset_)) {
      // Only reads of at least a full piece bypass the buffer, so a large read does not replace
      // the piece that smaller reads are served from.
      if (length >= kArchivePieceBytes) return read_direct(out, length);
      if (!load(offset_)) return -1;
    }
    const auto at = offset_ - piece_offset_;
    // Returns only what the piece holds from `at`, so a read crossing the piece's end is short,
    // and the next read loads a piece starting there.
    const auto n = std::min<zip_uint64_t>(length, piece_.size() - at);
    std::memcpy(out, piece_.data() + at, n);
    offset_ += n;
    return static_cast<zip_int64_t>(n);
  }

  bool holds(std::uint64_t offset) const {
    return offset >= piece_offset_ && offset < piece_offset_ + piece_.size();
  }

  bool load(std::uint64_t offset) {
    piece_.resize(kArchivePieceBytes);
    // Near the end of the file the piece comes back shorter than kArchivePieceBytes. On error it
    // is emptied, so holds is false for every offset.
    const auto n = pread_fully(piece_.data(), piece_.size(), offset);
    if (n < 0) {
      piece_.clear();
      return false;
    }
    piece_.resize(static_cast<std::size_t>(n));
    piece_offset_ = offset;
    return true;
  }

  zip_int64_t read_direct(char* out, zip_uint64_t length) {
    const auto n = pread_fully(out, length, offset_);
    // On error the offset stays put and -1 passes through to libzip, with error_ already set by
    // pread_fully.
    if (n > 0) offset_ += static_cast<std::uint64_t>(n);
    return n;
  }

  // Short only at the end of the file (one that shrank since it was opened reads as damaged).
  zip_int64_t pread_fully(char* out, std::uint64_t length, std::uint64_t offset) {
    std::uint64_t done = 0;
    while (done < length) {
      const ssize_t n = ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
      // A read interrupted by a signal is retried. A zero return means end of file, so the count
      // can fall short of `length` only there.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        zip_error_set(&error_, ZIP_ER_READ, errno);
        return -1;
      }
      if (n == 0) break;
      done += static_cast<std::uint64_t>(n);
    }
    return static_cast<zip_int64_t>(done);
  }

  zip_int64_t seek(void* data, zip_uint64_t length) {
    // libzip's helper applies the whence in `data` and fails, setting error_, for a result outside
    // 0 to size_.
    const zip_int64_t to = zip_source_seek_compute_offset(offset_, size_, data, length, &error_);
    if (to < 0) return -1;
    offset_ = static_cast<std::uint64_t>(to);
    return 0;
  }

  zip_int64_t stat(void* data, zip_uint64_t length) {
    // Only the size is reported; libzip needs it to find the central directory at the end of the
    // archive.
    if (length < sizeof(zip_stat_t)) {
      zip_error_set(&error_, ZIP_ER_INVAL, 0);
      return -1;
    }
    auto* info = static_cast<zip_stat_t*>(data);
    zip_stat_init(info);
    info->size = size_;
    info->valid |= ZIP_STAT_SIZE;
    return sizeof(zip_stat_t);
  }

  int fd_;
  std::uint64_t size_;
  std::uint64_t offset_ = 0;
  std::vector<char> piece_;
  std::uint64_t piece_offset_ = 0;
  zip_error_t error_;
};

zip_int64_t dispatch(void* state, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
  return static_cast<PieceReader*>(state)->command(data, length, cmd);
}

}  // namespace

// If libzip cannot create the source, deleting the reader closes fd, so the caller never closes it
// in either case.
zip_source* archive_file_source(int fd, std::uint64_t size, zip_error* error) {
  auto* reader = new PieceReader(fd, size);
  zip_source_t* source = zip_source_function_create(dispatch, reader, error);
  if (source == nullptr) delete reader;
  return source;
}

}  // namespace tovek
