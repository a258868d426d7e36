/*
 * Builds one real archive from the same pack folder with each archiver found on the machine, and
 * checks that the import reads each one's layout. SetUp writes the pack into a staging folder.
 * build_archive runs the tool's command there, which leaves pack.zip beside the stage. The test
 * then imports it twice into a fresh data folder. Any tool whose lookup fails is skipped, not
 * failed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "import/import_archive.h"
#include "support/data_folder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

struct Tool {
  const char* label;
  const char* lookup;   // a shell test for the archiver; the case is skipped when it fails
  const char* command;  // run in the staging folder, writing ../pack.zip from MyPack
};

// Archives as learners actually make them, by the archivers they have. Each stores names,
// folders, sizes and data descriptors a little differently.
const Tool kTools[] = {
    {"InfoZip", "command -v zip", "zip -q -r ../pack.zip MyPack"},
    // Debian 12's 7zip package names its program 7zz; later releases also install 7z.
    {"SevenZip", "command -v 7zz || command -v 7z",
     "$(command -v 7zz || command -v 7z) a -bd -tzip ../pack.zip MyPack >/dev/null"},
    {"Bsdtar", "command -v bsdtar", "bsdtar --format zip -cf ../pack.zip MyPack"},
    {"PythonZipfile", "command -v python3",
     "python3 -c 'import os, zipfile\n"
     "with zipfile.ZipFile(\"../pack.zip\", \"w\", zipfile.ZIP_DEFLATED) as z:\n"
     "  for root, dirs, files in os.walk(\"MyPack\"):\n"
     "    for name in dirs + files: z.write(os.path.join(root, name))'"},
};

// The lookup runs in a subshell with all output discarded. Exit status 0 means the archiver was
// found, and the grouping keeps the "||" lookups whole.
bool available(const Tool& tool) {
  return std::system(("(" + std::string(tool.lookup) + ") >/dev/null 2>&1").c_str()) == 0;
}

std::string noise(std::size_t size) {
  // The fixed seed gives the same bytes on every run. Each generated value is cut to its low byte.
  std::mt19937 random(7);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

class ImportToolsTest : public ::testing::TestWithParam<Tool> {
 protected:
  void SetUp() override {
    const auto pack = staging_.path() / "stage" / "MyPack";
    write_file(pack / "data" / "toc.json", R"({"Unit01": {"제목": "인사"}, "unit 2": {}})");
    write_file(pack / "data" / "units.json", R"({"Unit01": [{"안녕하세요": "Hello."}]})");
    write_file(pack / "images" / "Unit01.png", noise(3000));
    // A long run of one letter compresses well and the noise after it does not, so one file holds
    // both kinds of data.
    write_file(pack / "mp3" / "Unit01_1.mp3", std::string(200000, 'm') + noise(1000));
    write_file(pack / "mp3" / "unit2_01.MP3", noise(40000));
    // A folder and a file with Korean names and a space, outside data, images and mp3. The import
    // must carry them along without failing.
    write_file(pack / "메모" / "읽어 보세요.txt", "한글 이름의 파일");
  }

  fs::path build_archive(const Tool& tool) {
    const auto command =
        "cd '" + (staging_.path() / "stage").string() + "' && LC_ALL=C.UTF-8 " + tool.command;
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return staging_.path() / "pack.zip";
  }

  fs::path staged(const char* relative) const {
    return staging_.path() / "stage" / "MyPack" / relative;
  }

  DataFolder folder;

 private:
  TempDir staging_;
};

TEST_P(ImportToolsTest, ArchiveImportsAndReimportsAsNothingNew) {
  const Tool& tool = GetParam();
  if (!available(tool)) GTEST_SKIP() << tool.label << " is not installed";
  const auto zip = build_archive(tool);

  const auto first = import_archive(folder.root(), zip, {});
  ASSERT_TRUE(first) << first.error();
  // Both summaries go through to_json, so any field that differs shows in the failure message.
  EXPECT_EQ(to_json(*first), to_json(ImportSummary{2, 0, 1, 2, 1}));
  EXPECT_EQ(read_file(folder.image_path("Unit01.png")), read_file(staged("images/Unit01.png")));
  EXPECT_EQ(read_file(folder.audio_path("Unit01_1.mp3")), read_file(staged("mp3/Unit01_1.mp3")));
  // "unit2_01.MP3" must land as "Unit02_1.mp3". The content is compared byte for byte with the
  // staged file.
  EXPECT_EQ(read_file(folder.audio_path("Unit02_1.mp3")), read_file(staged("mp3/unit2_01.MP3")));
  EXPECT_EQ(Json::parse(read_file(folder.data_file("units.json"))),
            Json::parse(read_file(staged("data/units.json"))));

  const auto second = import_archive(folder.root(), zip, {});
  ASSERT_TRUE(second) << second.error();
  // On re-import, every field of the first summary that was above zero falls to zero, except the
  // last, which stays 1.
  EXPECT_EQ(to_json(*second), to_json(ImportSummary{0, 0, 0, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Archivers, ImportToolsTest, ::testing::ValuesIn(kTools),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tovek
