#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/temp_file.h"

namespace tovek {

// Why a commit stopped: the file whose rename failed and the operating system's text.
struct CommitError {
  std::filesystem::path target;
  std::string reason;
};

// Many file replacements made durable together at a cost that does not grow with their number.
// Each file is written whole to its own temporary file (or, for a folder that does not exist yet,
// into a temporary folder that takes its place whole); commit() then flushes the file systems
// once (syncfs), renames the new folders into place and then every file over its target in the
// order staged, and flushes the folders touched. Every target holds its old bytes or its new bytes
// at every instant, as with write_atomic. Temporary files not committed are removed when this
// object goes away.
class StagedFiles {
 public:
  // Takes a written and closed temporary file that is to replace `target`. Staging a target
  // again drops the earlier file for it. `target_checked` says the caller already knows no
  // folder stands at the target (from a listing of its folder), so commit() need not look.
  void add(TempFile file, const std::filesystem::path& target, bool target_checked = false);
  // Takes a temporary folder, filled with files that need no rename of their own, that is to
  // become `target`, a folder that does not exist. Folders are put in place before any file.
  void add_folder(TempFolder folder, const std::filesystem::path& target);
  // Writes `bytes` to a temporary file staged to replace `target`; the error is the operating
  // system's text.
  std::expected<void, std::string> add_bytes(const std::filesystem::path& target,
                                             std::string_view bytes);

  // The temporary file staged for `target`, if any: what the target will hold after commit.
  std::optional<std::filesystem::path> pending(const std::filesystem::path& target) const;

  std::size_t size() const { return files_.size(); }  // the files staged, folders aside

  // Makes everything staged durable under its target's name. A folder standing at a target's
  // name fails the commit before anything is renamed. Files renamed before a rename that still
  // fails stay in place, durable; the rest are removed.
  std::expected<void, CommitError> commit();

 private:
  struct Staged {
    TempFile file;
    std::filesystem::path target;
    bool target_checked;
  };
  std::optional<std::filesystem::path> folder_in_the_way() const;

  struct StagedFolder {
    TempFolder folder;
    std::filesystem::path target;
  };
  std::expected<void, CommitError> rename_all();

  std::vector<StagedFolder> folders_;
  std::vector<Staged> files_;
  // Keyed by the target's text: comparing paths part by part made staging a course's thirty
  // thousand recordings cost a tenth of a second.
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace tovek
