/*
 * Keeps a cache from data-folder file keys to the file's stamp and CRC-32, read from and written
 * to one binary record. load keeps the file's bytes in loaded_, and its keys are views into them.
 * put copies new keys into added_keys_ so that entries_ can key on views throughout. crc_of gives
 * a CRC only while the caller's fresh stamp equals the stored one. save writes the record only
 * after put or forget changed something. stamps_trusted and settled judge whether a stamp can be
 * believed at all.
 */
#include "import/media_checksums.h"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/file_bytes.h"
#include "common/temp_file.h"

namespace tovek {
namespace {

// "TOVEKMC" and the layout's version; then the entry count, the entries, and a CRC-32 of all
// that came before, so that a torn or foreign file reads as no record at all.
constexpr std::string_view kMagic{"TOVEKMC1", 8};

std::filesystem::path record_path(const std::filesystem::path& data_dir) {
  return data_dir / "data" / MediaChecksums::kFileName;
}

std::int64_t nanoseconds(const timespec& time) {
  // Two seconds plus five nanoseconds gives 2,000,000,005.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// Appends the value's raw bytes in the host's width and byte order. load reads them back with
// memcpy, field by field, in the order save writes them.
template <typename Number>
void put_number(std::string& out, Number value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads the record's fields in order; any read past the end fails the whole record.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : rest_(bytes) {}

  template <typename Number>
  bool take(Number& value) {
    // A failed take consumes nothing. The caller drops the whole record anyway.
    if (rest_.size() < sizeof value) return false;
    std::memcpy(&value, rest_.data(), sizeof value);
    rest_.remove_prefix(sizeof value);
    return true;
  }

  bool take_text(std::size_t length, std::string_view& text) {
    if (rest_.size() < length) return false;
    text = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return true;
  }

  bool at_end() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

std::uint32_t crc_of_bytes(std::string_view bytes) {
  return static_cast<std::uint32_t>(::crc32_z(
      ::crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

}  // namespace

FileStamp FileStamp::of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size), nanoseconds(info.st_mtim),
          nanoseconds(info.st_ctim)};
}

MediaChecksums MediaChecksums::load(const std::filesystem::path& data_dir) {
  MediaChecksums record;
  auto bytes = read_file_bytes(record_path(data_dir));
  // Anything shorter than the magic plus the trailing four-byte CRC cannot be a record.
  if (!bytes || bytes->size() < kMagic.size() + sizeof(std::uint32_t)) return record;
  record.loaded_ = std::move(*bytes);
  std::string_view body(record.loaded_);
  // The body is everything but the last four bytes, and those four hold the CRC of the body.
  body.remove_suffix(sizeof(std::uint32_t));
  std::uint32_t stored_crc = 0;
  std::memcpy(&stored_crc, record.loaded_.data() + body.size(), sizeof stored_crc);
  // A fresh object is returned rather than `record`, so the loaded bytes are dropped with it.
  if (!body.starts_with(kMagic) || crc_of_bytes(body) != stored_crc) return MediaChecksums();
  RecordReader reader(body.substr(kMagic.size()));
  std::uint64_t count = 0;
  // Every entry takes more than one byte, so a count above the body's length cannot be genuine.
  // Refusing it keeps reserve from asking for a huge table.
  if (!reader.take(count) || count > body.size()) return MediaChecksums();
  record.entries_.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    std::uint16_t length = 0;
    std::string_view key;
    Entry entry{};
    auto& stamp = entry.stamp;
    if (!reader.take(length) || !reader.take_text(length, key) || !reader.take(stamp.device) ||
        !reader.take(stamp.inode) || !reader.take(stamp.size) || !reader.take(stamp.modified_ns) ||
        !reader.take(stamp.changed_ns) || !reader.take(entry.crc)) {
      return MediaChecksums();
    }
    // A key written twice keeps its later entry.
    record.entries_.insert_or_assign(key, entry);
  }
  // Bytes left after the last entry mean the layout does not match, so the whole record is
  // refused.
  if (!reader.at_end()) return MediaChecksums();
  return record;
}

bool MediaChecksums::stamps_trusted(int folder_fd) {
  struct statfs info {};
  // A folder whose file system cannot be queried is not trusted.
  if (::fstatfs(folder_fd, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:  // a container's root: its layers are local file systems
      return true;
    default:
      return false;
  }
}

bool MediaChecksums::settled(const FileStamp& stamp, timespec watched_from) {
  // Times in whole milliseconds come from a file system that keeps seconds (ext4 with small
  // inodes) or two-second steps; any other keeps the kernel's tick, a few milliseconds.
  const bool coarse = stamp.changed_ns % 1'000'000 == 0;
  // With watched_from at 100 s, a fine stamp changed at 99.96 s is not settled, because it lies
  // within 50 ms. One changed at 99.9 s is settled. A whole-millisecond stamp needs a change
  // before 97 s.
  const std::int64_t granularity = coarse ? 3'000'000'000 : 50'000'000;
  return stamp.changed_ns < nanoseconds(watched_from) - granularity;
}

std::optional<std::uint32_t> MediaChecksums::crc_of(std::string_view key,
                                                    const FileStamp& now) const {
  const auto found = entries_.find(key);
  // Any differing field, such as a new inode after a rename or a later change time, hides the CRC.
  if (found == entries_.end() || found->second.stamp != now) return std::nullopt;
  return found->second.crc;
}

void MediaChecksums::put(std::string_view key, const KnownFile& known, timespec watched_from) {
  // A key longer than the record's 16-bit length field, or an unsettled stamp, removes any entry
  // instead.
  if (key.size() > UINT16_MAX || !settled(known.stamp, watched_from)) return forget(key);
  const Entry entry{known.stamp, known.crc};
  auto found = entries_.find(key);
  if (found == entries_.end()) {
    // Growing a deque at its end never moves its elements, so the views held by earlier keys stay
    // valid.
    found = entries_.emplace(added_keys_.emplace_back(key), entry).first;
  } else if (found->second == entry) {
    // An identical entry leaves changed_ untouched, so an import that learns nothing new writes no
    // record.
    return;
  }
  found->second = entry;
  changed_ = true;
}

void MediaChecksums::forget(std::string_view key) {
  if (entries_.erase(key) > 0) changed_ = true;
}

void MediaChecksums::forget_if(const std::function<bool(std::string_view key)>& gone) {
  if (std::erase_if(entries_, [&](const auto& entry) { return gone(entry.first); }) > 0) {
    changed_ = true;
  }
}

std::expected<void, std::string> MediaChecksums::save(const std::filesystem::path& data_dir) const {
  // With nothing changed, the file on disk, even a damaged one, is left as it is.
  if (!changed_) return {};
  std::string bytes(kMagic);
  put_number(bytes, static_cast<std::uint64_t>(entries_.size()));
  for (const auto& [key, entry] : entries_) {
    put_number(bytes, static_cast<std::uint16_t>(key.size()));
    bytes += key;
    const auto& stamp = entry.stamp;
    // These fields must follow the order in which load takes them: device, inode, size, modified,
    // changed, CRC.
    for (const std::uint64_t field : {stamp.device, stamp.inode, stamp.size}) {
      put_number(bytes, field);
    }
    put_number(bytes, stamp.modified_ns);
    put_number(bytes, stamp.changed_ns);
    put_number(bytes, entry.crc);
  }
  // The CRC covers the magic, the count and every entry.
  put_number(bytes, crc_of_bytes(bytes));
  const auto target = record_path(data_dir);
  // The temporary file beside the target is renamed over it, so a reader finds either the old
  // record or the new one whole.
  auto file = TempFile::create_beside(target);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write(bytes); !written) return written;
  return file->rename_to(target);
}

}  // namespace tovek
