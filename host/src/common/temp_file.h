#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace tovek {

// A new file with a name no other writer uses, beside the file it is meant to replace:
// ".<target name>.<random>.tmp", created exclusively and never through a link, so a name planted
// in the folder (a link, a stale file of a killed writer) is never written through. It is
// removed when this object goes away, unless it was renamed over its target first.
class TempFile {
 public:
  // Creates the target's folder when missing. The error is the operating system's text.
  static std::expected<TempFile, std::string> create_beside(const std::filesystem::path& target);
  // The same inside the open folder `folder_fd` (at `folder`), for a target of that folder named
  // `target_name`: the file is created, renamed and removed relative to the descriptor, which
  // must stay open as long as this object.
  static std::expected<TempFile, std::string> create_in(int folder_fd,
                                                        const std::filesystem::path& folder,
                                                        const std::string& target_name);
  // A file under exactly `name` in a folder that is itself temporary (a TempFolder), which is
  // put in place whole: its files need no rename of their own.
  static std::expected<TempFile, std::string> create_named_in(int folder_fd,
                                                              const std::filesystem::path& folder,
                                                              const std::string& name);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  std::expected<void, std::string> write(std::string_view bytes);
  // Closes the file; a delayed write error of the file system shows here.
  std::expected<void, std::string> close();
  // Renames the (closed) file over `target`, which lies in the same folder; from then on it is
  // no longer removed.
  std::expected<void, std::string> rename_to(const std::filesystem::path& target);
  // Leaves the (closed) file where it is: it is no longer removed. For a file of a TempFolder,
  // which removes it with itself unless it is put in place.
  void keep() { path_.clear(); }

 private:
  TempFile(int fd, std::filesystem::path path, int folder_fd)
      : fd_(fd), path_(std::move(path)), folder_fd_(folder_fd) {}
  // The name the *at() calls take for a file of the folder: relative to an open folder, or the
  // whole path.
  std::string at_name(const std::filesystem::path& file) const;
  // Creates the file at `path_`, which must not exist yet; 0 or the error number.
  int create();
  void discard();

  int fd_ = -1;
  std::filesystem::path path_;
  int folder_fd_;
};

// A folder made beside `target` (".<name>.<random>.tmp") to be filled and then renamed to
// `target` whole, which must not exist by then. Removed with everything in it unless renamed.
class TempFolder {
 public:
  static std::expected<TempFolder, std::string> create_beside(const std::filesystem::path& target);

  TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  TempFolder& operator=(TempFolder&& other) noexcept;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }
  // Renames the folder to `target`; fails (EEXIST) rather than replace anything found there.
  std::expected<void, std::string> rename_to(const std::filesystem::path& target);

 private:
  explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  void discard();

  std::filesystem::path path_;
};

}  // namespace tovek
