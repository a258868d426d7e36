#pragma once

#include <cstdint>

struct zip_source;
struct zip_error;

namespace tovek {

// A libzip source over an open archive file that reads it in large pieces: every read libzip
// asks for (a local header, a few KiB of compressed data) is served from a buffer of
// kArchivePieceBytes, and seeks only move an offset, so an entry costs no system call of its
// own. The source owns `fd` from then on, also when this fails (null, `error` set).
zip_source* archive_file_source(int fd, std::uint64_t size, zip_error* error);

inline constexpr std::uint64_t kArchivePieceBytes = std::uint64_t{1} << 20;

}  // namespace tovek
