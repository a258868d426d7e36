#include "common/staged_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "common/flush.h"

namespace tovek {
namespace {

using FolderSet = std::set<std::filesystem::path>;

FolderSet folders_of(const std::vector<std::filesystem::path>& targets) {
  FolderSet folders;
  for (const auto& target : targets) folders.insert(target.parent_path());
  return folders;
}

// One syncfs per file system the folders live on; nearly always exactly one.
void flush_file_systems(const FolderSet& folders) {
  std::set<dev_t> flushed;
  for (const auto& folder : folders) {
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && flushed.insert(info.st_dev).second) flush_file_system(fd);
    ::close(fd);
  }
}

// The folders holding the new names, and their parents: a folder created for this batch is
// itself a new name in its parent.
void flush_folders(const FolderSet& folders) {
  FolderSet all = folders;
  for (const auto& folder : folders) all.insert(folder.parent_path());
  for (const auto& folder : all) flush_folder(folder);
}

}  // namespace

void StagedFiles::add(TempFile file, const std::filesystem::path& target, bool target_checked) {
  const auto [slot, fresh] = index_.try_emplace(target.native(), files_.size());
  if (fresh) {
    files_.push_back({std::move(file), target, target_checked});
  } else {
    files_[slot->second].file = std::move(file);
    files_[slot->second].target_checked = target_checked;
  }
}

// A folder under a target's name is the one thing that makes a rename fail while the rest
// succeed; found before any rename, it fails the commit with nothing changed.
std::optional<std::filesystem::path> StagedFiles::folder_in_the_way() const {
  for (const auto& staged : files_) {
    if (staged.target_checked) continue;
    struct stat info {};
    if (::lstat(staged.target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return staged.target;
  }
  return std::nullopt;
}

void StagedFiles::add_folder(TempFolder folder, const std::filesystem::path& target) {
  folders_.push_back({std::move(folder), target});
}

std::expected<void, std::string> StagedFiles::add_bytes(const std::filesystem::path& target,
                                                        std::string_view bytes) {
  auto file = TempFile::create_beside(target);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write(bytes); !written) return written;
  if (auto closed = file->close(); !closed) return closed;
  add(std::move(*file), target);
  return {};
}

std::optional<std::filesystem::path> StagedFiles::pending(
    const std::filesystem::path& target) const {
  const auto slot = index_.find(target.native());
  if (slot == index_.end()) return std::nullopt;
  return files_[slot->second].file.path();
}

std::expected<void, CommitError> StagedFiles::rename_all() {
  for (auto& staged : folders_) {
    if (auto renamed = staged.folder.rename_to(staged.target); !renamed) {
      return std::unexpected(CommitError{staged.target, renamed.error()});
    }
  }
  for (auto& staged : files_) {
    if (auto renamed = staged.file.rename_to(staged.target); !renamed) {
      return std::unexpected(CommitError{staged.target, renamed.error()});
    }
  }
  return {};
}

std::expected<void, CommitError> StagedFiles::commit() {
  if (files_.empty() && folders_.empty()) return {};
  std::vector<std::filesystem::path> targets;
  for (const auto& staged : files_) targets.push_back(staged.target);
  // A new folder is a new name in its parent.
  for (const auto& staged : folders_) targets.push_back(staged.target);
  if (const auto folder = folder_in_the_way()) {
    files_.clear();
    folders_.clear();
    index_.clear();
    return std::unexpected(CommitError{*folder, std::strerror(EISDIR)});
  }
  const auto folders = folders_of(targets);
  flush_file_systems(folders);
  auto outcome = rename_all();
  flush_folders(folders);
  files_.clear();  // removes whatever a failed rename left
  folders_.clear();
  index_.clear();
  return outcome;
}

}  // namespace tovek
