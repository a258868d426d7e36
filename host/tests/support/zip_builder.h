#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/data_folder.h"

namespace tovek::testing {

// One entry of a test archive. The compression is libzip's own; the headers are written here so
// that a test can plant faults no archiver would produce.
struct ZipEntry {
  std::string name{};  // stored as given: "\" separators, a trailing "/" for folders
  std::string data{};
  bool deflate = false;
  bool encrypted = false;  // the encryption flag set over plain data: no password opens it
  bool bad_crc = false;    // the headers carry a checksum the data does not have
  // The uncompressed size the central directory claims instead of the true one; sizes beyond
  // 32 bits go into a ZIP64 extra field.
  std::optional<std::uint64_t> declared_size{};
};

// A folder entry ("images/").
ZipEntry folder_entry(std::string name);

// The bytes of a ZIP archive holding `entries` in this order.
std::string zip_bytes(const std::vector<ZipEntry>& entries);

// Writes the archive to `file`, creating its folder.
void write_zip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);

// A file that is no ZIP archive at all.
void write_not_a_zip(const std::filesystem::path& file);

// A temporary folder for the archives a test builds, each written under a name of its own.
class ArchiveFolder {
 public:
  std::filesystem::path write(const std::vector<ZipEntry>& entries);
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  int count_ = 0;
};

}  // namespace tovek::testing
