// Importing arbitrary bytes as an archive into an empty data folder: a clear failure or an
// import, never a crash.
#include <cstdint>
#include <string_view>

#include "fuzz_file.h"
#include "import/import_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovek::fuzz::ScratchFile archive("course.zip");
  archive.write(std::string_view(reinterpret_cast<const char*>(data), size));
  (void)tovek::import_archive(archive.folder() / "data-folder", archive.path(),
                              [](std::size_t, std::size_t) {});
  return 0;
}
