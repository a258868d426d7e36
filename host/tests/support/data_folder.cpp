/*
 * Test helpers for folders and files. TempDir makes a unique folder under the system temporary
 * folder and removes it whole. write_file and read_file turn failures into a failed test instead
 * of throwing. DataFolder lays out data/, images/ and mp3/ inside its own TempDir, and each
 * builder writes at once and returns the folder itself, so calls chain in any order.
 */
#include "support/data_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

namespace tovek::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "tovek-test-XXXXXX").string();
  // On failure path_ stays empty, which the destructor takes as nothing to remove.
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot create a temporary folder";
    return;
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) {
    // A test may have taken permissions away to provoke a failure; removal needs them back.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
      // Permissions go back on each folder as it is reached, before increment descends into it.
      // Links are skipped so the change never lands outside, and every call takes ec so the
      // destructor never throws.
      if (it->is_directory(ec) && !it->is_symlink(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      }
    }
    fs::remove_all(path_, ec);
  }
}

void write_file(const fs::path& file, std::string_view bytes) {
  std::error_code ec;
  // An error here is ignored; it shows up in the stream check below.
  fs::create_directories(file.parent_path(), ec);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << file;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << file;
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> listed_names(const fs::path& folder) {
  std::vector<std::string> names;
  // No error_code here, so a missing folder throws.
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

DataFolder& DataFolder::toc(std::string_view json_text) {
  return file("data/toc.json", json_text);
}

DataFolder& DataFolder::units(std::string_view json_text) {
  return file("data/units.json", json_text);
}

DataFolder& DataFolder::status(std::string_view json_text) {
  return file("data/status.json", json_text);
}

DataFolder& DataFolder::image(std::string_view name, std::string_view bytes) {
  return file(fs::path("images") / name, bytes);
}

DataFolder& DataFolder::audio(std::string_view name, std::string_view bytes) {
  return file(fs::path("mp3") / name, bytes);
}

DataFolder& DataFolder::file(const fs::path& relative, std::string_view bytes) {
  write_file(root() / relative, bytes);
  return *this;
}

std::string DataFolder::read(const fs::path& relative) const {
  return read_file(root() / relative);
}

bool DataFolder::exists(const fs::path& relative) const {
  std::error_code ec;
  return fs::exists(root() / relative, ec);
}

}  // namespace tovek::testing
