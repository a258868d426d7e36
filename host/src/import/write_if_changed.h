#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovek {

enum class WriteOutcome { Written, Unchanged };

// Writes `bytes` to `file` through write_atomic unless the file already holds exactly these
// bytes; an unchanged file is not touched and keeps its times. Compares the size first so a
// changed file is usually recognised without reading it. The error is the operating system's.
std::expected<WriteOutcome, std::string> write_if_changed(const std::filesystem::path& file,
                                                          std::string_view bytes);

}  // namespace tovek
