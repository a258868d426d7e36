#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovek {

// Replaces `target` whole: creates its folder, writes a fresh temporary file beside it (see
// TempFile), flushes it to stable storage, renames it over the target and flushes the folder so
// the rename survives a power cut. A link at the target's name is replaced, never followed. On
// failure the target keeps its previous content, no temporary file is left, and the error is the
// operating system's text.
std::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                              std::string_view bytes);

}  // namespace tovek
