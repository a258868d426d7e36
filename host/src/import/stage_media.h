#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "common/listed_folder.h"
#include "common/temp_file.h"
#include "import/import_item.h"
#include "import/zip_reader.h"

namespace tovek {

enum class WriteOutcome { Written, Unchanged };

// Where a file is staged: beside its target in a folder that exists, or under its own name in
// a temporary folder that takes the place of a missing folder whole (a TempFolder), so that a
// first import of thousands of recordings renames one folder instead of every file.
enum class Staging { BesideTarget, InFreshFolder };

// A written temporary file that is to become `target`, and whether the folder's listing showed
// that no folder stands at the target (see StagedFiles::add).
struct StagedMedia {
  TempFile file;
  std::filesystem::path target;
  Staging staging;
  bool target_checked;
};

// Copies a picture or recording of the archive to a temporary file in `folder`, put in `staged`
// to replace the file of that folder named `name`, unless that file (or what `staged` already
// holds for it, from an earlier entry of the same name) is unchanged: a regular file of the entry's
// declared size whose CRC-32 (zlib's crc32) is the entry's declared one. An unchanged file is not
// touched, keeps its times, and the entry is never inflated; a name the folder's listing does not
// hold is not looked for. Entries are copied chunk by chunk, never held whole. The error is a
// Korean message for the user.
std::expected<WriteOutcome, std::string> stage_media(const ZipReader& zip, const ImportItem& item,
                                                     ListedFolder& folder, Staging staging,
                                                     const std::string& name,
                                                     std::optional<StagedMedia>& staged);

// The message for an entry that could not be read.
std::string read_failure(const ImportItem& item, const ZipReadError& error);

}  // namespace tovek
