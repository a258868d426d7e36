// authoring-bench: times what making a unit costs, in-process (bench/authoring runs it):
// recording one 12-word sentence, and saving a 30-sentence unit into a data folder as the editor
// does, every recording and the overview picture made afresh and the import's flushes included.
//
//   authoring-bench [--runs 9] [--dir /tmp/tovek-bench-authoring]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "authoring/speech.h"
#include "authoring/unit_save.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTwelveWords = "I usually drink a cup of coffee before I go to work.";

struct Timing {
  double wall_ms;
  double cpu_ms;  // this process's processor time: what a busy shared machine does not inflate
};

// Median wall and processor time of `runs` runs.
Timing median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    const std::clock_t cpu_start = std::clock();
    work();
    cpu.push_back(1000.0 * double(std::clock() - cpu_start) / CLOCKS_PER_SEC);
    wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::ranges::sort(wall);
  std::ranges::sort(cpu);
  return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

void print(const char* what, Timing timing, int goal_ms) {
  std::cout << what << ": median " << timing.wall_ms << " ms (processor " << timing.cpu_ms
            << " ms; goal " << goal_ms << " ms)\n";
}

tovek::UnitDraft thirty_sentence_unit() {
  tovek::UnitDraft unit{"", "아침 습관", "Morning Habits", "현재시제: 습관과 일상", "", {}};
  for (int i = 1; i <= 30; ++i) {
    unit.sentences.push_back({"저는 아침마다 " + std::to_string(i) + "분 동안 걸어요.",
                              "I walk for " + std::to_string(i) + " minutes every morning.",
                              {}});
  }
  return unit;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 9;
  fs::path dir = "/tmp/tovek-bench-authoring";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--runs") runs = std::atoi(argv[i + 1]);
    if (option == "--dir") dir = argv[i + 1];
  }
  fs::create_directories(dir);

  tovek::record_sentence("Warm up.");  // loads the voice once, as the first save of a session does
  print("one 12-word sentence recorded",
        median_ms(runs,
                  [] {
                    if (!tovek::record_sentence(kTwelveWords)) std::abort();
                  }),
        200);

  const auto unit = thirty_sentence_unit();
  int saves = 0;
  print("30-sentence unit saved with recordings and picture",
        median_ms(std::max(1, runs / 3),
                  [&] {
                    // A fresh data folder each time: the unit is new, so everything is made.
                    const auto folder = dir / ("folder" + std::to_string(++saves));
                    fs::remove_all(folder);
                    auto saved = tovek::save_unit(folder, unit, {}, {});
                    if (!saved) {
                      std::cerr << saved.error() << "\n";
                      std::abort();
                    }
                    fs::remove_all(folder);
                  }),
        10000);
}
