#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

namespace tovek {

// What an entry of an archive being written holds: its bytes in memory or a file to copy in.
using EntryContent = std::variant<std::string, std::filesystem::path>;

struct ArchiveEntry {
  std::string name;
  EntryContent content;
  bool deflate = false;  // content files are compressed; recordings and pictures already are
};

// Writes the entries in the given order as a ZIP archive at `target`, replacing it only once the
// archive is complete. Every entry carries one fixed time, so the same content gives the same
// bytes. The error is a Korean message.
std::expected<void, std::string> write_archive(const std::filesystem::path& target,
                                               const std::vector<ArchiveEntry>& entries);

}  // namespace tovek
