#pragma once

#include <cstdint>
#include <filesystem>

namespace tovek {

// Every flush to stable storage the program asks for goes through these, so the cost of
// durability is one place to read and one figure to check.

// fsync of an open file; false with errno set when the system refuses.
bool flush_file(int fd);
// fsync of a folder, which makes the names created, renamed or removed in it durable. Best
// effort: a folder that cannot be opened is left as it is.
void flush_folder(const std::filesystem::path& folder);
// syncfs: every file of the file system holding `fd`, in one call.
bool flush_file_system(int fd);

// How many flushes this process has asked for so far.
std::uint64_t flush_count();

}  // namespace tovek
