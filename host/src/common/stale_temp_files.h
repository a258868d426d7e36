#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace tovek {

// True for the names TempFile gives: ".<target name>.<10 of [0-9a-z]>.tmp".
bool is_temp_file_name(std::string_view name);

// Removes from data/, mp3/ and images/ of the data folder the temporary files a killed writer
// of this program left behind, and from the data folder itself the temporary mp3/ and images/
// folders of a killed first import, with what they hold: only names this program gives
// (is_temp_file_name), only regular files and folders, never links, and only those last
// changed before `older_than`. The caller holds the data-folder
// lock, so no writer of this program is at work; the age rule spares a file made just before it
// by a writer that was still finishing. Returns how many files and folders were removed.
std::size_t remove_stale_temp_files(const std::filesystem::path& data_dir,
                                    std::filesystem::file_time_type older_than);

}  // namespace tovek
