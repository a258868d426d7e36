#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/unique_fd.h"

struct zip;

namespace tovek {

// Why an archive could not be opened: the file itself (with the operating system's text) or its
// content, which is not a ZIP archive libzip can read.
struct ZipOpenError {
  enum class Kind { File, NotZip } kind;
  std::string reason;
};

// Why an entry could not be read: opening it (header, encryption, method) or its data.
struct ZipReadError {
  enum class Stage { Open, Data } stage;
  std::string reason;
};

// Takes the decompressed bytes of an entry piece by piece; false stops the reading.
using EntrySink = std::function<bool(std::string_view chunk)>;

// Read-only access to a ZIP archive through libzip, entries addressed by their index in the
// central directory. Reasons in errors are Korean: libzip's failures as a Korean sentence with
// libzip's own description after it in parentheses, this reader's own checks (sizes, memory) as
// a short sentence.
class ZipReader {
 public:
  // Never waits: the file is opened without blocking and must be a regular file, so a FIFO or a
  // device named like an archive fails at once.
  static std::expected<ZipReader, ZipOpenError> open(const std::filesystem::path& archive);
  // Another reader of the same open file, for another thread: a reader is never shared between
  // threads, libzip's archives are not made for it.
  std::expected<ZipReader, ZipOpenError> open_again() const;

  std::uint64_t entry_count() const;
  // The stored name bytes, undecoded: libzip's own decoding would turn CP437 guesses into UTF-8.
  std::string raw_name(std::uint64_t index) const;
  // The uncompressed size the central directory declares for the entry.
  std::expected<std::uint64_t, std::string> declared_size(std::uint64_t index) const;
  // The CRC-32 the central directory declares for the entry's uncompressed bytes, if any.
  std::optional<std::uint32_t> declared_crc(std::uint64_t index) const;
  // Opens the entry and closes it unread: checks its local header, encryption and method.
  std::expected<void, std::string> check_entry(std::uint64_t index) const;
  // The whole decompressed entry, CRC verified. Never holds more than the declared size.
  std::expected<std::string, ZipReadError> read_entry(std::uint64_t index) const;
  // The decompressed entry in chunks of at most kChunkBytes, never held whole. True when it was
  // read to its end, with the CRC and the declared size verified; false when the sink stopped.
  std::expected<bool, ZipReadError> stream_entry(std::uint64_t index, const EntrySink& sink) const;

  static constexpr std::size_t kChunkBytes = 64 * 1024;

 private:
  struct Close {
    void operator()(zip* archive) const;
  };
  ZipReader(zip* archive, UniqueFd file) : archive_(archive), file_(std::move(file)) {}
  static std::expected<ZipReader, ZipOpenError> open_file(UniqueFd file);
  std::unique_ptr<zip, Close> archive_;
  UniqueFd file_;
};

// The archive as one of several threads reads it: through `original` itself on the thread that
// owns it, else through a reader of its own, opened the first time it is asked for. Opening costs
// a reading of the central directory, which a thread that never reads an entry (a re-import that
// finds every file unchanged) never pays.
class ReaderOnDemand {
 public:
  static ReaderOnDemand of_owner(const ZipReader& original) { return {original, true}; }
  static ReaderOnDemand another(const ZipReader& original) { return {original, false}; }

  std::expected<const ZipReader*, ZipOpenError> get();

 private:
  ReaderOnDemand(const ZipReader& original, bool owner) : original_(original), owner_(owner) {}
  const ZipReader& original_;
  bool owner_;
  std::optional<ZipReader> opened_;
};

// The buffer for reading `size` bytes in chunks: a small file's own size (at least one byte), so
// the thousands of small recordings of a course do not each clear a whole chunk.
inline std::size_t chunk_bytes_for(std::uint64_t size) {
  return static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1, ZipReader::kChunkBytes));
}

}  // namespace tovek
