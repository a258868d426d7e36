#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/staged_files.h"
#include "import/import_item.h"
#include "import/zip_reader.h"

namespace tovek {

enum class WriteOutcome { Written, Unchanged };

// Copies a picture or recording of the archive to a temporary file staged to replace `target`,
// unless `target` (or what is already staged for it) holds exactly the entry's bytes: an
// unchanged file is not touched and keeps its times. The entry is never held whole: it is
// compared with the present file chunk by chunk, the sizes first, and copied chunk by chunk.
// The error is a Korean message for the user.
std::expected<WriteOutcome, std::string> stage_media(const ZipReader& zip, const ImportItem& item,
                                                     const std::filesystem::path& target,
                                                     StagedFiles& staged);

// The message for an entry that could not be read.
std::string read_failure(const ImportItem& item, const ZipReadError& error);

}  // namespace tovek
