#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <ctime>
#include <deque>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovek {

// What a file looked like: enough to tell that it was not written since, without reading it.
// Any write or rename changes the change time, which no program can set back.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;

  static FileStamp of(const struct stat& info);
  bool operator==(const FileStamp&) const = default;
};

// A file whose bytes were known to have `crc` when stamped `stamp`. `as_recorded`: known from the
// record itself, which already holds it so.
struct KnownFile {
  FileStamp stamp;
  std::uint32_t crc = 0;
  bool as_recorded = false;
};

// The CRC-32 of the pictures and recordings of a data folder, each with the stamp its file had
// when the CRC was known, kept in data/media-checksums.bin so that a re-import tells unchanged
// files by a stat instead of reading them. It is only a cache: a file whose stamp differs is read
// as if the record did not exist, a damaged or missing record is an empty one, and older copies
// of the program, which write files without updating it, only make their files' stamps differ.
// Keys are the files' paths in the data folder ("mp3/Unit01_1.mp3").
class MediaChecksums {
 public:
  static constexpr char kFileName[] = "media-checksums.bin";

  // The record of the data folder; empty when missing or damaged.
  static MediaChecksums load(const std::filesystem::path& data_dir);

  // Whether a folder's stamps can be trusted: only on local file systems that stamp with the
  // kernel's clock and keep inode numbers (a network file system takes its server's clock).
  static bool stamps_trusted(int folder_fd);

  // Whether a change after `watched_from` would show in `stamp`: its change time must lie
  // before that by more than the file system's timestamp granularity, else a write in the same
  // tick could leave the stamp as it was.
  static bool settled(const FileStamp& stamp, timespec watched_from);

  // The CRC recorded for `key` when its file is still stamped `now`.
  std::optional<std::uint32_t> crc_of(std::string_view key, const FileStamp& now) const;

  // Records what is known of `key` when its stamp was settled by `watched_from` (a time of the
  // system clock from which on a change would have been seen), else forgets it.
  void put(std::string_view key, const KnownFile& known, timespec watched_from);
  void forget(std::string_view key);
  // Forgets every key for which `gone(key)` holds.
  void forget_if(const std::function<bool(std::string_view key)>& gone);

  // Replaces the record file atomically when anything changed since load. It is not flushed:
  // after a power cut an old or damaged record only costs a reading of the files.
  std::expected<void, std::string> save(const std::filesystem::path& data_dir) const;

  std::size_t size() const { return entries_.size(); }

  MediaChecksums() = default;
  MediaChecksums(MediaChecksums&&) = default;
  MediaChecksums& operator=(MediaChecksums&&) = default;

 private:
  struct Entry {
    FileStamp stamp;
    std::uint32_t crc;
    bool operator==(const Entry&) const = default;
  };
  // Keys are views of the loaded file or of `added_keys_`: a course's thirty thousand keys cost
  // no allocation each.
  std::string loaded_;
  std::deque<std::string> added_keys_;
  std::unordered_map<std::string_view, Entry> entries_;
  bool changed_ = false;
};

}  // namespace tovek
