#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tovek {

struct ListedFile {
  std::string name;  // as text, U+FFFD for what UTF-8 cannot hold
  std::filesystem::path path;
};

// The plain files directly inside `folder`, in the order the operating system lists them.
// Subfolders and symbolic links are left out; a folder that cannot be opened lists as empty.
std::vector<ListedFile> list_files(const std::filesystem::path& folder);

// The same listing as names only, for callers that write the paths as text themselves: a
// path object per file costs more than listing it.
std::vector<std::string> list_file_names(const std::filesystem::path& folder);

}  // namespace tovek
