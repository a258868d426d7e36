/*
 * Opens a ZIP archive from a regular file through libzip and reads its entries by
 * central-directory index, giving every failure as a Korean sentence with libzip's own text in
 * parentheses. open and open_again both end in open_file, which checks the descriptor, gives a
 * duplicate of it to archive_file_source and keeps the original so that another reader can be made
 * later. ReaderOnDemand hands the original to its owning thread and opens a second reader lazily
 * for any other thread. stream_entry checks the declared size, opens the entry and feeds it to a
 * sink through stream_to_end; read_entry collects those chunks into one string.
 */
#include "import/zip_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "import/archive_source.h"

namespace tovek {
namespace {

// libzip's own words are English; the reader says what happened in Korean and keeps libzip's
// text after it for whoever debugs the archive.
const char* korean_zip_error(int code) {
  // Any code without a sentence of its own falls to the general one at the end; libzip's text
  // after it still carries the detail.
  switch (code) {
    case ZIP_ER_MULTIDISK:
      return "여러 디스크로 나뉜 ZIP 파일은 읽을 수 없습니다";
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_READ:
      return "파일을 읽는 중 오류가 났습니다";
    case ZIP_ER_CRC:
      return "검사값(CRC)이 맞지 않습니다";
    case ZIP_ER_NOENT:
      return "항목을 찾을 수 없습니다";
    case ZIP_ER_OPEN:
      return "파일을 열 수 없습니다";
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return "압축된 데이터가 손상되었습니다";
    case ZIP_ER_MEMORY:
      return "메모리가 부족합니다";
    case ZIP_ER_COMPNOTSUPP:
      return "지원하지 않는 압축 방식입니다";
    case ZIP_ER_EOF:
      return "파일이 중간에 끝납니다";
    case ZIP_ER_NOZIP:
      return "ZIP 형식이 아닙니다";
    case ZIP_ER_INCONS:
      return "ZIP 구조가 서로 맞지 않습니다";
    case ZIP_ER_ENCRNOTSUPP:
      return "지원하지 않는 암호화 방식입니다";
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return "암호가 걸려 있어 열 수 없습니다";
    default:
      return "ZIP 파일을 처리하지 못했습니다";
  }
}

std::string zip_reason(zip_error_t* error) {
  return std::string(korean_zip_error(zip_error_code_zip(error))) + " (" +
         zip_error_strerror(error) + ")";
}

// zip_fclose returns a bare code without an error object, so one is built around the code just
// long enough to format it.
std::string zip_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_reason(&error);
  zip_error_fini(&error);
  return text;
}

struct FileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using OpenEntry = std::unique_ptr<zip_file_t, FileCloser>;

// Reads until libzip reports the end: only then does it compare the CRC and the size, so a read
// that stops after exactly the declared bytes would never notice a damaged entry.
std::expected<bool, std::string> stream_to_end(zip_file_t* file, std::uint64_t declared,
                                               const EntrySink& sink) {
  // The buffer is the declared size, capped at kChunkBytes: a 300-byte entry gets 300 bytes and a
  // 1 MB entry gets 64 KiB. A zero-byte entry still gets one byte, so zip_fread is always asked
  // for something.
  std::string chunk(chunk_bytes_for(declared), '\0');
  std::uint64_t seen = 0;
  for (;;) {
    const zip_int64_t n = zip_fread(file, chunk.data(), chunk.size());
    if (n < 0) return std::unexpected(zip_reason(zip_file_get_error(file)));
    if (n == 0) break;
    // Compared against declared - seen, which cannot underflow because seen never passes declared.
    // With declared 100, seen 90 and a 20-byte chunk, the read fails before the sink sees those
    // bytes.
    if (static_cast<std::uint64_t>(n) > declared - seen) {
      return std::unexpected("선언된 크기보다 데이터가 많습니다");
    }
    seen += static_cast<std::uint64_t>(n);
    if (!sink(std::string_view(chunk.data(), static_cast<std::size_t>(n)))) return false;
  }
  // Data that ends early, such as 90 of 100 declared bytes, is refused here even when libzip
  // itself reported no error.
  if (seen != declared) return std::unexpected("선언된 크기보다 데이터가 적습니다");
  return true;
}

// A FIFO, a device or a socket could block or never end; only a regular file is an archive.
std::string not_regular_reason(const struct stat& info, int stat_error) {
  // info is zero-initialised, so an st_mode of zero means fstat failed, and its errno is reported.
  if (info.st_mode == 0) return std::strerror(stat_error);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  return "일반 파일이 아닙니다";
}

}  // namespace

void ZipReader::Close::operator()(zip_t* archive) const {
  zip_discard(archive);
}

std::expected<ZipReader, ZipOpenError> ZipReader::open(const std::filesystem::path& archive) {
  // O_NONBLOCK keeps open from waiting for a FIFO's writer, and open_file then refuses anything
  // that is not a regular file.
  UniqueFd fd(::open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    return std::unexpected(ZipOpenError{ZipOpenError::Kind::File, std::strerror(errno)});
  }
  return open_file(std::move(fd));
}

std::expected<ZipReader, ZipOpenError> ZipReader::open_again() const {
  // The kept descriptor is duplicated instead of the path being opened again, so the second reader
  // reads the same file even if the path now names another one.
  UniqueFd fd(::fcntl(file_.get(), F_DUPFD_CLOEXEC, 0));
  if (fd.get() < 0) {
    return std::unexpected(ZipOpenError{ZipOpenError::Kind::File, std::strerror(errno)});
  }
  return open_file(std::move(fd));
}

std::expected<const ZipReader*, ZipOpenError> ReaderOnDemand::get() {
  // Another thread's reader is made once and then reused; when the open fails, nothing is stored
  // and the next call tries again.
  if (owner_) return &original_;
  if (!opened_) {
    auto reader = original_.open_again();
    if (!reader) return std::unexpected(reader.error());
    opened_.emplace(std::move(*reader));
  }
  return &*opened_;
}

std::expected<ZipReader, ZipOpenError> ZipReader::open_file(UniqueFd file) {
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::unexpected(ZipOpenError{ZipOpenError::Kind::File, not_regular_reason(info, errno)});
  }
  // libzip takes an empty file for a new, empty archive; for reading it is no archive at all.
  if (info.st_size == 0)
    return std::unexpected(ZipOpenError{ZipOpenError::Kind::NotZip, "empty file"});
  // The source reads through a copy of the descriptor; the reader keeps the file open to open it
  // again.
  const int source_fd = ::fcntl(file.get(), F_DUPFD_CLOEXEC, 0);
  if (source_fd < 0) {
    return std::unexpected(ZipOpenError{ZipOpenError::Kind::File, std::strerror(errno)});
  }
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source =
      archive_file_source(source_fd, static_cast<std::uint64_t>(info.st_size), &error);
  // A null source skips the open and takes the same failure path, so the message is whatever
  // archive_file_source wrote into `error`.
  zip_t* opened = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
  if (opened == nullptr) {
    if (source != nullptr) zip_source_free(source);  // left to the caller when the open fails
    const std::string reason = zip_reason(&error);
    zip_error_fini(&error);
    return std::unexpected(ZipOpenError{ZipOpenError::Kind::NotZip, reason});
  }
  zip_error_fini(&error);
  // The archive now holds the source, and the reader keeps the original descriptor for open_again.
  return ZipReader(opened, std::move(file));
}

std::uint64_t ZipReader::entry_count() const {
  const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
  // A negative count from libzip is taken as an empty archive.
  return count < 0 ? 0 : static_cast<std::uint64_t>(count);
}

std::string ZipReader::raw_name(std::uint64_t index) const {
  const char* name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_RAW);
  // An index out of range yields an empty string.
  return name == nullptr ? std::string() : std::string(name);
}

std::expected<std::uint64_t, std::string> ZipReader::declared_size(std::uint64_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_.get(), index, ZIP_FL_ENC_RAW, &stat) != 0) {
    return std::unexpected(zip_reason(zip_get_error(archive_.get())));
  }
  // An entry without a declared size is refused, since no bound could then be held on its data.
  if ((stat.valid & ZIP_STAT_SIZE) == 0) return std::unexpected("크기를 알 수 없습니다");
  return stat.size;
}

std::optional<std::uint32_t> ZipReader::declared_crc(std::uint64_t index) const {
  zip_stat_t stat;
  zip_stat_init(&stat);
  // A failed stat and a missing CRC both come back as no CRC, so the caller cannot tell them
  // apart.
  if (zip_stat_index(archive_.get(), index, ZIP_FL_ENC_RAW, &stat) != 0) return std::nullopt;
  if ((stat.valid & ZIP_STAT_CRC) == 0) return std::nullopt;
  return stat.crc;
}

std::expected<void, std::string> ZipReader::check_entry(std::uint64_t index) const {
  OpenEntry entry(zip_fopen_index(archive_.get(), index, 0));
  if (!entry) return std::unexpected(zip_reason(zip_get_error(archive_.get())));
  return {};
}

std::expected<bool, ZipReadError> ZipReader::stream_entry(std::uint64_t index,
                                                          const EntrySink& sink) const {
  using Stage = ZipReadError::Stage;
  // The size is checked before the entry is opened, so stream_to_end always has a bound.
  const auto declared = declared_size(index);
  if (!declared) return std::unexpected(ZipReadError{Stage::Open, declared.error()});
  OpenEntry entry(zip_fopen_index(archive_.get(), index, 0));
  if (!entry) {
    return std::unexpected(ZipReadError{Stage::Open, zip_reason(zip_get_error(archive_.get()))});
  }
  auto complete = stream_to_end(entry.get(), *declared, sink);
  if (!complete) return std::unexpected(ZipReadError{Stage::Data, complete.error()});
  // zip_fclose can still report a failure. That failure is raised only for an entry that was read
  // to its end; after the sink stops the read, it is dropped and false is returned.
  if (const int closed = zip_fclose(entry.release()); closed != 0 && *complete) {
    return std::unexpected(ZipReadError{Stage::Data, zip_error_text(closed)});
  }
  return *complete;
}

// The buffer is reserved, not filled: its pages are committed only as data arrives, so an entry
// that declares much and holds little costs little.
std::expected<std::string, ZipReadError> ZipReader::read_entry(std::uint64_t index) const {
  const auto declared = declared_size(index);
  if (!declared) return std::unexpected(ZipReadError{ZipReadError::Stage::Open, declared.error()});
  std::string bytes;
  try {
    // A declared size too large to reserve becomes a Data error instead of an escaping exception.
    bytes.reserve(*declared);
  } catch (const std::bad_alloc&) {
    return std::unexpected(ZipReadError{ZipReadError::Stage::Data, "메모리가 부족합니다"});
  }
  auto read = stream_entry(index, [&bytes](std::string_view chunk) {
    // stream_to_end has already refused any chunk that would pass the declared size, so `bytes`
    // never grows beyond what was reserved.
    bytes.append(chunk);
    return true;
  });
  if (!read) return std::unexpected(read.error());
  return bytes;
}

}  // namespace tovek
