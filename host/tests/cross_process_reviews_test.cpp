// tovek-cli recording reviews from several processes at once, and killed at random moments: the
// log stays a sound database, every acknowledged run is in it whole, and no run is in it in part.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "reviews/review_log.h"
#include "reviews/sqlite_db.h"
#include "support/cli_process.h"
#include "support/data_folder.h"
#include "support/review_fixture.h"

namespace tovek {
namespace {

using testing::attempt_json;
using testing::CliProcess;
using testing::DataFolder;
using testing::TempDir;

constexpr char kSharedKo[] = "모두의 문장";

// A run of `size` sentences whose Korean is "<tag>#<n>", plus the sentence every run shares
// when `shared` is set.
std::string run_args(const std::string& tag, int size, bool shared) {
  Json attempts = Json::array();
  for (int n = 0; n < size; ++n) {
    attempts.push_back(attempt_json("Unit01", n + 1, tag + "#" + std::to_string(n), "S.", n, 2));
  }
  if (shared) attempts.push_back(attempt_json("Unit01", 99, kSharedKo, "Shared.", 0, 1));
  return Json{{"run", testing::run_json(attempts)}}.dump();
}

// Opened for writing, as a program would, so a killed writer's WAL is recovered first.
Database open_log(const DataFolder& folder) {
  return Database(review_log_path(folder.root()), SQLITE_OPEN_READWRITE);
}

std::string integrity(Database& db) {
  Statement check(db, "PRAGMA integrity_check");
  check.step();
  return check.text(0);
}

// How many attempts of each tag the log holds. A recorder killed before it laid out a new
// file leaves it without tables: an empty log.
std::map<std::string, int> attempts_by_tag(Database& db) {
  std::map<std::string, int> counts;
  Statement version(db, "PRAGMA user_version");
  if (version.step() && version.integer(0) == 0) return counts;
  Statement all(db, "SELECT ko FROM attempts");
  while (all.step()) {
    const auto ko = all.text(0);
    ++counts[ko.substr(0, ko.find('#'))];
  }
  return counts;
}

class CrossProcessReviewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::cli_built()) GTEST_SKIP() << "tovek-cli is not built";
  }

  DataFolder folder;
  TempDir scratch;
};

TEST_F(CrossProcessReviewsTest, ConcurrentRecordersLoseNothing) {
  constexpr int kProcesses = 6;
  constexpr int kRunsEach = 15;
  constexpr int kRunSize = 3;
  std::vector<std::thread> recorders;
  std::vector<int> failures(kProcesses, 0);
  for (int p = 0; p < kProcesses; ++p) {
    recorders.emplace_back([&, p] {
      const auto own = scratch.path() / std::to_string(p);
      for (int r = 0; r < kRunsEach; ++r) {
        const auto tag = "p" + std::to_string(p) + "r" + std::to_string(r);
        if (testing::run_cli(folder.root(), {"record_reviews", run_args(tag, kRunSize, true)},
                             own) != 0) {
          ++failures[p];
        }
      }
    });
  }
  for (auto& recorder : recorders) recorder.join();

  EXPECT_EQ(failures, std::vector<int>(kProcesses, 0));
  auto db = open_log(folder);
  EXPECT_EQ(integrity(db), "ok");
  const auto counts = attempts_by_tag(db);
  EXPECT_EQ(counts.size(), std::size_t{kProcesses * kRunsEach + 1});
  for (const auto& [tag, count] : counts) {
    EXPECT_EQ(count, tag == kSharedKo ? kProcesses * kRunsEach : kRunSize) << tag;
  }
  // The shared sentence's counters were read and written by every process in turn.
  Statement shared(db, "SELECT attempts, misses FROM sentences WHERE ko = ?1");
  shared.bind(1, std::string_view(kSharedKo));
  ASSERT_TRUE(shared.step());
  EXPECT_EQ(shared.integer(0), kProcesses * kRunsEach);
  EXPECT_EQ(shared.integer(1), kProcesses * kRunsEach);
}

// TOVEK_CRASH_ROUNDS asks for more rounds than the usual few dozen.
TEST_F(CrossProcessReviewsTest, KillingARecorderLosesAtMostTheRunInFlight) {
  constexpr int kRunSize = 30;
  const char* asked = std::getenv("TOVEK_CRASH_ROUNDS");
  const int rounds = asked != nullptr ? std::atoi(asked) : 30;
  std::mt19937 random(std::random_device{}());
  std::set<std::string> acknowledged;
  for (int round = 0; round < rounds; ++round) {
    const auto tag = "round" + std::to_string(round);
    SCOPED_TRACE(tag);
    CliProcess cli(folder.root(), {"record_reviews", run_args(tag, kRunSize, false)},
                   scratch.path() / "run");
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 40000));
    ::kill(cli.pid(), SIGKILL);
    if (cli.wait() == 0) acknowledged.insert(tag);
    if (!std::filesystem::exists(review_log_path(folder.root()))) continue;

    auto db = open_log(folder);
    ASSERT_EQ(integrity(db), "ok");
    const auto counts = attempts_by_tag(db);
    for (const auto& [stored, count] : counts) EXPECT_EQ(count, kRunSize) << stored;
    for (const auto& done : acknowledged) EXPECT_TRUE(counts.contains(done)) << done;
  }
  // A useful run has kills on both sides of the commit; report the mix when it had not.
  if (acknowledged.empty() || acknowledged.size() == static_cast<std::size_t>(rounds)) {
    std::cout << "note: " << acknowledged.size() << " of " << rounds << " runs finished\n";
  }
}

}  // namespace
}  // namespace tovek
