#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "common/json.h"
#include "import/import_archive.h"

namespace tovek {

// First-run installation of the shipped TovekData.zip: the import summary, or null when nothing
// needed installing. Run at every start, it first removes the temporary files killed writers
// left in the data folder (see remove_stale_temp_files). The program's own path comes from
// /proc/self/exe.
std::expected<Json, std::string> prepare_data(const std::filesystem::path& data_dir,
                                              const ImportProgress& progress);

// The same for a given program path, so the decision can be tried without moving the binary.
std::expected<Json, std::string> prepare_data(const std::filesystem::path& data_dir,
                                              const std::filesystem::path& program,
                                              const ImportProgress& progress);

// The shipped archive beside the program ("TovekData.zip") or in a Resources folder beside the
// program's folder ("../Resources/TovekData.zip"); folders of that name are passed over.
std::optional<std::filesystem::path> find_shipped_archive(const std::filesystem::path& program);

// "<size>-<mtime seconds>", what the marker data/.bundle remembers of the archive installed
// last; "0-0" when the archive's metadata cannot be read.
std::string install_stamp(const std::filesystem::path& archive);

}  // namespace tovek
