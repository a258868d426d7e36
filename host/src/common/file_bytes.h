#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace tovek {

// True when the file's metadata can be read: it exists and its folder can be reached.
bool metadata_readable(const std::filesystem::path& file);

// The whole content of a file; the error is the operating system's text.
std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& file);

// Copies `from` byte for byte to `to` through write_atomic, replacing `to`; the error is the
// operating system's text.
std::expected<void, std::string> copy_file_atomic(const std::filesystem::path& from,
                                                  const std::filesystem::path& to);

}  // namespace tovek
