/*
 * Gives a fuzz input its own temporary folder with one named file to write bytes into, and removes
 * the folder and all it holds when the object goes out of scope.
 */
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tovek::fuzz {

// A file named `name` in a fresh temporary folder, removed with everything else put there.
class ScratchFile {
 public:
  // mkdtemp fills in the XXXXXX in place, so the pattern needs a writable buffer; the file itself
  // exists only after write.
  explicit ScratchFile(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tovek-fuzz-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    path_ = folder_ / name;
  }
  ~ScratchFile() {
    // The error_code form keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  void write(std::string_view bytes) const {
    std::ofstream(path_, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path path_;
};

}  // namespace tovek::fuzz
