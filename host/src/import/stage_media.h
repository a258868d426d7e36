#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "common/listed_folder.h"
#include "common/temp_file.h"
#include "import/import_item.h"
#include "import/media_checksums.h"
#include "import/zip_reader.h"

namespace tovek {

enum class WriteOutcome { Written, Unchanged };

// Where a file is staged: beside its target in a folder that exists, or under its own name in
// a temporary folder that takes the place of a missing folder whole (a TempFolder), so that a
// first import of thousands of recordings renames one folder instead of every file.
enum class Staging { BesideTarget, InFreshFolder };

// A written temporary file that is to become `target`, and whether the folder's listing showed
// that no folder stands at the target (see StagedFiles::add). `written` is its stamp when written
// and the entry's CRC, when the entry declares one.
struct StagedMedia {
  TempFile file;
  std::filesystem::path target;
  Staging staging;
  bool target_checked;
  std::optional<KnownFile> written;
};

// The file of a media folder an entry is for.
struct MediaTarget {
  ListedFolder& folder;
  Staging staging;
  const std::string& name;
  // The checksums recorded for the folder's files, null when its stamps are not trusted, and
  // this file's key in them.
  const MediaChecksums* record;
  const std::string& record_key;
};

// Copies a picture or recording of the archive to a temporary file in the target's folder, put
// in `staged` to replace the target, unless the target (or what `staged` already holds for it,
// from an earlier entry of the same name) is unchanged: a regular file of the entry's declared
// size whose CRC-32 (zlib's crc32) is the entry's declared one, by the record when the file's
// stamp is the one recorded, else by reading it; `unchanged` then tells its stamp and CRC. An
// unchanged file is not touched, keeps its times, and the entry is never inflated; a name the
// folder's listing does not hold is not looked for. Entries are copied chunk by chunk, never
// held whole. The error is a Korean message for the user.
std::expected<WriteOutcome, std::string> stage_media(ReaderOnDemand& zip, const ImportItem& item,
                                                     const MediaTarget& target,
                                                     std::unique_ptr<StagedMedia>& staged,
                                                     std::optional<KnownFile>& unchanged);

// The stamp of the file `name` of the open folder `folder_fd` (AT_FDCWD: a path) when it holds
// an entry of `size` bytes whose CRC-32 is `crc`, read through; none when it differs, when no CRC
// is known, or when it cannot be read. Never opened through a link.
std::optional<FileStamp> file_holds_entry(int folder_fd, const std::string& name,
                                          std::uint64_t size, std::optional<std::uint32_t> crc);

// The message for an entry that could not be read.
std::string read_failure(const ImportItem& item, const ZipReadError& error);

}  // namespace tovek
