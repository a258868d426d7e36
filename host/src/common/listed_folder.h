#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tovek {

// A folder about to receive many files, listed once and then addressed through one open
// descriptor: whether a name is taken is a look-up in the listing instead of a failing open,
// and files are created and renamed relative to the descriptor. The listing is what the folder
// held when it was taken; it is meant for a writer that holds the data-folder lock. Once
// listed, it may be read and written through from several threads.
class ListedFolder {
 public:
  // A folder that does not exist lists empty and is made by the first descriptor(). The error
  // is the operating system's text.
  static std::expected<ListedFolder, std::string> list(const std::filesystem::path& folder);

  ListedFolder(ListedFolder&& other) noexcept;
  ListedFolder& operator=(ListedFolder&&) = delete;
  ListedFolder(const ListedFolder&) = delete;
  ListedFolder& operator=(const ListedFolder&) = delete;
  ~ListedFolder();

  const std::filesystem::path& path() const { return path_; }
  // Nothing stood at the path when it was listed.
  bool absent() const { return absent_; }
  enum class Kind { File, Folder, Other };  // Other: a link, FIFO, device or socket
  // Whether the listing holds `name` at all, and as what.
  bool lists(std::string_view name) const { return names_.contains(name); }
  bool lists_as(std::string_view name, Kind kind) const;

  // The open folder, made first (with its parents) when it did not exist. Safe to call from
  // several threads at once.
  std::expected<int, std::string> descriptor();

 private:
  explicit ListedFolder(std::filesystem::path path) : path_(std::move(path)) {}

  std::filesystem::path path_;
  std::unique_ptr<std::mutex> opening_ = std::make_unique<std::mutex>();
  int fd_ = -1;
  bool absent_ = false;
  // Looked up by views as well as strings, so that a caller need not copy a name to ask.
  struct NameHash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  std::unordered_map<std::string, Kind, NameHash, std::equal_to<>> names_;
};

}  // namespace tovek
