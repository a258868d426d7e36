// Several tovek-cli processes on one data folder, and processes killed at random moments: nothing
// acknowledged is lost, every file under its final name is whole.

#include <gtest/gtest.h>

#include <signal.h>
#include <chrono>
#include <cstdlib>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <thread>

#include "common/json.h"
#include "support/cli_process.h"
#include "support/data_folder.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::CliProcess;
using testing::DataFolder;
using testing::read_file;
using testing::run_cli;
using testing::TempDir;
using testing::ZipEntry;

// A save_result request: three questions, one wrong, two seconds; each successful run adds one
// record to status.json.
constexpr char kSave[] =
    R"({"result": {"unit": "Unit01", "total": 3, "wrong": 1, "durationSecs": 2}})";

// Pads units below 10 to two digits: 7 gives Unit07, 12 gives Unit12.
std::string unit_key(int unit) {
  return (unit < 10 ? "Unit0" : "Unit") + std::to_string(unit);
}

// The path is pasted between quotes without JSON escaping, so it must contain no quote or
// backslash.
std::string import_args(const fs::path& zip) {
  return R"({"path": ")" + zip.string() + R"("})";
}

// Units first..last, each with two sentences and their recordings; `version` changes every
// byte of the recordings, so a file can be traced to the archive it came from.
std::vector<ZipEntry> course(int first, int last, char version, std::size_t recording_bytes) {
  Json toc = Json::object();
  Json units = Json::object();
  std::vector<ZipEntry> entries;
  for (int unit = first; unit <= last; ++unit) {
    const auto key = unit_key(unit);
    // The version letter also ends each title and second sentence, so the JSON files show which
    // archive they came from too.
    toc[key] = {{"제목", key + version}};
    units[key] = Json::array({{{"하나", "One."}}, {{"둘", std::string("Two ") + version}}});
    for (int sentence = 1; sentence <= 2; ++sentence) {
      // Every recording is recording_bytes copies of the version letter, so a short file or one
      // mixing archives shows in its content.
      entries.push_back({.name = "mp3/" + key + "_" + std::to_string(sentence) + ".mp3",
                         .data = std::string(recording_bytes, version)});
    }
  }
  // The two JSON files go before the recordings in the archive.
  entries.insert(entries.begin(), {{.name = "data/units.json", .data = units.dump()},
                                   {.name = "data/toc.json", .data = toc.dump()}});
  return entries;
}

// A missing file counts as zero; at() throws if the 학습결과 member is absent.
std::size_t record_count(const DataFolder& folder) {
  if (!folder.exists("data/status.json")) return 0;
  return Json::parse(folder.read("data/status.json")).at("학습결과").size();
}

// Names in data/ that are neither the content files nor temporary files.
std::vector<std::string> stray_copies(const DataFolder& folder) {
  std::vector<std::string> stray;
  if (!folder.exists("data")) return stray;
  for (const auto& name : testing::listed_names(folder.root() / "data")) {
    // A name containing corrupt is a copy set aside after some process found status.json
    // unparsable, which a partly written file would cause.
    if (name.find("corrupt") != std::string::npos) stray.push_back(name);
  }
  return stray;
}

class CrossProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::cli_built()) GTEST_SKIP() << "tovek-cli is not built";
  }

  DataFolder folder;
  TempDir scratch;
};

TEST_F(CrossProcessTest, ConcurrentSavesKeepEveryRecord) {
  constexpr int kProcesses = 8;
  constexpr int kSavesEach = 50;
  std::vector<std::thread> writers;
  std::vector<int> failures(kProcesses, 0);
  for (int p = 0; p < kProcesses; ++p) {
    // Each thread runs its own CLI processes one after another with its own output folder, so
    // eight processes save at once and 400 saves in all must land in status.json.
    writers.emplace_back([&, p] {
      const auto own = scratch.path() / std::to_string(p);
      for (int i = 0; i < kSavesEach; ++i) {
        if (run_cli(folder.root(), {"save_result", kSave}, own) != 0) ++failures[p];
      }
    });
  }
  for (auto& writer : writers) writer.join();

  EXPECT_EQ(std::accumulate(failures.begin(), failures.end(), 0), 0);
  // A read-modify-write lost between processes would show as fewer than 400 records.
  EXPECT_EQ(record_count(folder), std::size_t{kProcesses * kSavesEach});
  EXPECT_EQ(stray_copies(folder), std::vector<std::string>{});
}

TEST_F(CrossProcessTest, ConcurrentImportsOfDifferentArchivesKeepEveryUnit) {
  constexpr int kArchives = 4;
  constexpr int kUnitsEach = 5;
  std::vector<fs::path> zips;
  for (int a = 0; a < kArchives; ++a) {
    zips.push_back(scratch.path() / ("c" + std::to_string(a) + ".zip"));
    // Archive a holds units a*5+1 to (a+1)*5, so archive 1 holds Unit06 to Unit10 and the four
    // archives cover units 1 to 20 without overlap.
    testing::write_zip(zips.back(), course(a * kUnitsEach + 1, (a + 1) * kUnitsEach, 'a', 1024));
  }
  std::vector<std::unique_ptr<CliProcess>> imports;
  // Each archive is imported twice, and all eight processes start before any is waited on, so
  // imports overlap and repeat.
  for (int round = 0; round < 2; ++round) {
    for (int a = 0; a < kArchives; ++a) {
      imports.push_back(std::make_unique<CliProcess>(
          folder.root(), std::vector<std::string>{"import_data", import_args(zips[a])},
          scratch.path() / ("out" + std::to_string(imports.size()))));
    }
  }
  for (auto& cli : imports) EXPECT_EQ(cli->wait(), 0) << cli->err();

  const auto toc = Json::parse(folder.read("data/toc.json"));
  const auto units = Json::parse(folder.read("data/units.json"));
  // Every unit of every archive must appear in both JSON files with its two sentences and second
  // recording, so no concurrent merge dropped another's units.
  for (int unit = 1; unit <= kArchives * kUnitsEach; ++unit) {
    const auto key = unit_key(unit);
    EXPECT_TRUE(toc.contains(key)) << key;
    ASSERT_TRUE(units.contains(key)) << key;
    EXPECT_EQ(units.at(key).size(), 2u) << key;
    EXPECT_TRUE(folder.exists("mp3/" + key + "_2.mp3")) << key;
  }
}

// Each round starts a save or an import of one of two versions of a course and kills it after
// a random pause; TOVEK_CRASH_ROUNDS asks for more rounds than the usual few dozen.
TEST_F(CrossProcessTest, KillingAWriterAtAnyMomentLeavesEveryFileWhole) {
  const char* asked = std::getenv("TOVEK_CRASH_ROUNDS");
  const int rounds = asked != nullptr ? std::atoi(asked) : 30;
  const std::map<char, fs::path> versions{{'a', scratch.path() / "a.zip"},
                                          {'b', scratch.path() / "b.zip"}};
  for (const auto& [version, zip] : versions) {
    // Both versions hold the same six units and differ in every recording byte; each recording is
    // 64 KiB.
    testing::write_zip(zip, course(1, 6, version, 64 * 1024));
  }
  std::mt19937 random(std::random_device{}());
  std::size_t acknowledged = 0;
  std::size_t attempted = 0;
  for (int round = 0; round < rounds; ++round) {
    // Save or import and the archive version are drawn at random; the pause before SIGKILL is up
    // to 40 ms, so some runs finish and others die mid-write.
    const bool saving = random() % 2 == 0;
    const char version = random() % 2 == 0 ? 'a' : 'b';
    SCOPED_TRACE(std::string(saving ? "save" : "import ") + (saving ? ' ' : version) +
                 " in round " + std::to_string(round));
    const std::vector<std::string> words =
        saving ? std::vector<std::string>{"save_result", kSave}
               : std::vector<std::string>{"import_data", import_args(versions.at(version))};
    CliProcess cli(folder.root(), words, scratch.path() / "run");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    ::kill(cli.pid(), SIGKILL);
    const bool finished = cli.wait() == 0;
    // Only saves are tallied: a killed save may or may not have committed, so records lie between
    // acknowledged saves and saves attempted.
    if (saving) {
      ++attempted;
      if (finished) ++acknowledged;
    }

    const auto records = record_count(folder);  // throws, failing the test, on a partial file
    EXPECT_GE(records, acknowledged);
    EXPECT_LE(records, attempted);
    for (const char* content : {"data/toc.json", "data/units.json"}) {
      if (folder.exists(content)) {
        // The non-throwing parse returns a discarded value on malformed text, so a partial toc or
        // units file fails this check instead of throwing.
        EXPECT_FALSE(Json::parse(folder.read(content), nullptr, false).is_discarded()) << content;
      }
    }
    if (fs::exists(folder.root() / "mp3")) {
      for (const auto& name : testing::listed_names(folder.root() / "mp3")) {
        if (name.starts_with(".")) continue;  // a killed writer's temporary file
        // A recording under its final name must be a whole copy of one version; a short or mixed
        // file means a writer named it before finishing it.
        const auto bytes = folder.read("mp3/" + name);
        EXPECT_TRUE(bytes == std::string(64 * 1024, 'a') || bytes == std::string(64 * 1024, 'b'))
            << name << " is partial";
      }
    }
    // No round may leave a reader finding status.json unparsable and setting it aside.
    EXPECT_EQ(stray_copies(folder), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tovek
