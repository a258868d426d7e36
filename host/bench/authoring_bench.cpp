// authoring-bench: times what making a unit costs, in-process (bench/authoring runs it):
// recording one 12-word sentence, and writing a 30-sentence unit's archive with every recording
// and the overview picture made afresh.
//
//   authoring-bench [--runs 9] [--dir /tmp/tovek-bench-authoring]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "authoring/speech.h"
#include "authoring/unit_archive.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kTwelveWords = "I usually drink a cup of coffee before I go to work.";

double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::ranges::sort(times);
  return times[times.size() / 2];
}

tovek::UnitDraft thirty_sentence_unit() {
  tovek::UnitDraft unit{"Unit40", "아침 습관", "Morning Habits", "현재시제: 습관과 일상", "", {}};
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
  const double sentence = median_ms(runs, [] {
    if (!tovek::record_sentence(kTwelveWords)) std::abort();
  });
  std::cout << "one 12-word sentence recorded: median " << sentence << " ms (goal 200 ms)\n";

  const auto unit = thirty_sentence_unit();
  const double whole_unit = median_ms(std::max(1, runs / 3), [&] {
    if (!tovek::write_unit_archive({unit, true, {}, {}, {}}, dir / "unit.zip")) std::abort();
  });
  std::cout << "30-sentence unit written with recordings and picture: median " << whole_unit
            << " ms (goal 10000 ms)\n";
}
