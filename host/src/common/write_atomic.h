#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tovek {

// Replaces `target` whole: creates its folder, writes the sibling with the extension "tmp",
// flushes it to stable storage, renames it over the target and flushes the folder so the rename
// survives a power cut. On failure the target keeps its previous content and the error is the
// operating system's text.
std::expected<void, std::string> write_atomic(const std::filesystem::path& target,
                                              std::string_view bytes);

// The sibling that write_atomic writes before the rename ("status.json" -> "status.tmp").
std::filesystem::path temp_sibling(const std::filesystem::path& target);

}  // namespace tovek
