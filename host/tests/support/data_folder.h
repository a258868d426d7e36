#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tovek::testing {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes `bytes` to `file`, creating its folder; fails the running test when it cannot.
void write_file(const std::filesystem::path& file, std::string_view bytes);
// The whole content of `file`; "" (and a test failure) when it cannot be read.
std::string read_file(const std::filesystem::path& file);
// The names in `folder` in the order the operating system lists them.
std::vector<std::string> listed_names(const std::filesystem::path& folder);

// A data folder in a temporary directory, built up file by file:
//   DataFolder folder;
//   folder.toc(R"({"Unit01": {"제목":
//   "인사"}})").units("{}").image("Unit01.jpg").audio("Unit01_1.mp3");
class DataFolder {
 public:
  DataFolder() = default;

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path data_file(std::string_view name) const { return root() / "data" / name; }
  std::filesystem::path image_path(std::string_view name) const { return root() / "images" / name; }
  std::filesystem::path audio_path(std::string_view name) const { return root() / "mp3" / name; }

  DataFolder& toc(std::string_view json_text);
  DataFolder& units(std::string_view json_text);
  DataFolder& status(std::string_view json_text);
  DataFolder& image(std::string_view name, std::string_view bytes = "image");
  DataFolder& audio(std::string_view name, std::string_view bytes = "audio");
  // Any file, by its path inside the data folder.
  DataFolder& file(const std::filesystem::path& relative, std::string_view bytes);

  std::string read(const std::filesystem::path& relative) const;
  bool exists(const std::filesystem::path& relative) const;

 private:
  TempDir dir_;
};

}  // namespace tovek::testing
