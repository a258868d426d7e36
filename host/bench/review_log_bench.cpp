// review-log-bench: builds a large review log and times the review commands on it in-process,
// through the command table as the window runs them (argument decoding, opening the log, the
// answer as JSON text), so process start-up is not counted. bench/reviews runs it.
//
//   review-log-bench [--dir DIR] [--attempts 100000] [--sentences 30000] [--runs 31]
//                    [--overdue-days 10]

#include <time.h>
#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "common/local_time.h"
#include "lib/commands.h"
#include "reviews/review_log.h"

namespace {

namespace fs = std::filesystem;
using tovek::Json;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kDay = 86'400'000;
constexpr int kRunSize = 30;  // the sentences of one unit

struct Options {
  fs::path dir = "/tmp/tovek-bench-reviews";
  int attempts = 100'000;
  int sentences = 30'000;
  int runs = 31;
  int overdue_days = 10;  // how long the learner has been away
};

class QuietServices final : public tovek::HostServices {
 public:
  std::expected<void, std::string> open_path(const std::string&) override { return {}; }
  void emit(std::string_view, const Json&) override {}
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--dir") options.dir = argv[i + 1];
    if (flag == "--attempts") options.attempts = std::atoi(argv[i + 1]);
    if (flag == "--sentences") options.sentences = std::atoi(argv[i + 1]);
    if (flag == "--runs") options.runs = std::atoi(argv[i + 1]);
    if (flag == "--overdue-days") options.overdue_days = std::atoi(argv[i + 1]);
  }
  return options;
}

std::string unit_of(int sentence) {
  char name[16];
  std::snprintf(name, sizeof name, "Unit%04d", sentence / kRunSize + 1);
  return name;
}

// Sentence `s` answered at `at` with `rating`, its next review at `due`: texts and a card of
// the sizes the page sends.
tovek::ReviewAttempt attempt(int s, std::int64_t at, int rating, std::int64_t due) {
  tovek::ReviewAttempt a;
  a.unit = unit_of(s);
  a.no = static_cast<std::uint32_t>(s % kRunSize + 1);
  a.ko = "나는 어제 친구와 함께 도서관에서 공부했다 " + std::to_string(s);
  a.en = "I studied at the library with my friend yesterday " + std::to_string(s) + ".";
  a.audio =
      "/home/learner/.local/share/TovekEnglish/mp3/" + a.unit + "_" + std::to_string(a.no) + ".mp3";
  a.answered_at = at;
  a.tries = rating == 3 ? 1 : 2;
  a.revealed = rating == 1;
  a.typed = {"I studied in the library with my friend yesterday."};
  a.rating = rating;
  a.state = rating == 1 ? 3 : 2;
  a.due = due;
  a.card = {{"due", due},        {"stability", 12.734158}, {"difficulty", 5.2817349},
            {"elapsed_days", 3}, {"scheduled_days", 11},   {"learning_steps", 0},
            {"reps", 4},         {"lapses", rating == 1},  {"state", a.state},
            {"last_review", at}};
  return a;
}

// Ratings as a learner gives them: mostly Good, some Hard, a few Again; due times spread from
// `overdue_days` ago (a learner back from a break) to eighty days ahead.
tovek::ReviewRun history(const Options& options, std::int64_t now) {
  std::mt19937 random(7);
  tovek::ReviewRun run{"unit", {}};
  run.attempts.reserve(static_cast<std::size_t>(options.attempts));
  for (int i = 0; i < options.attempts; ++i) {
    const int s = i % options.sentences;
    const int roll = static_cast<int>(random() % 10);
    const int rating = roll < 7 ? 3 : roll < 9 ? 2 : 1;
    const std::int64_t due =
        now - options.overdue_days * kDay +
        static_cast<std::int64_t>(random() % ((options.overdue_days + 80) * kDay));
    run.attempts.push_back(attempt(s, now - (options.attempts - i) * 60'000LL, rating, due));
  }
  return run;
}

double median_ms(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

// One timing: the wall clock, and the processor time of this thread, which a loaded machine
// moves far less.
struct Sample {
  double wall_ms;
  double cpu_ms;
};

double thread_cpu_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

Sample time_ms(const std::function<void()>& work) {
  const auto start = Clock::now();
  const double cpu_start = thread_cpu_ms();
  work();
  return {std::chrono::duration<double, std::milli>(Clock::now() - start).count(),
          thread_cpu_ms() - cpu_start};
}

void report(const char* what, const std::vector<Sample>& samples, double goal) {
  std::vector<double> wall, cpu;
  for (const auto& sample : samples) {
    wall.push_back(sample.wall_ms);
    cpu.push_back(sample.cpu_ms);
  }
  std::printf("%-34s median %7.2f ms (cpu %7.2f)  max %7.2f ms  (goal <= %.0f ms)\n", what,
              median_ms(wall), median_ms(cpu), *std::max_element(wall.begin(), wall.end()), goal);
}

// The JSON a unit run of one unit sends, as the page would build it.
Json unit_run_args(int unit_index, std::int64_t now) {
  Json attempts = Json::array();
  for (int n = 0; n < kRunSize; ++n) {
    const auto a = attempt(unit_index * kRunSize + n, now, 3, now + 3 * kDay);
    attempts.push_back({{"unit", a.unit},
                        {"no", a.no},
                        {"ko", a.ko},
                        {"en", a.en},
                        {"audio", a.audio},
                        {"answeredAt", now},
                        {"tries", a.tries},
                        {"hint", false},
                        {"revealed", false},
                        {"typed", a.typed},
                        {"rating", a.rating},
                        {"card", a.card}});
  }
  return {{"run", {{"kind", "unit"}, {"attempts", attempts}}}};
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  const fs::path folder = options.dir / "folder";
  fs::remove_all(folder);
  const std::int64_t now = tovek::now_ms();

  const auto build_start = Clock::now();
  const auto built = tovek::record_reviews(folder, history(options, now));
  if (!built) {
    std::cerr << built.error() << std::endl;
    return 1;
  }
  std::printf("log of %d attempts over %d sentences built in %.1f s (%.1f MiB)\n", options.attempts,
              options.sentences, std::chrono::duration<double>(Clock::now() - build_start).count(),
              static_cast<double>(fs::file_size(tovek::review_log_path(folder))) / (1 << 20));

  const tovek::HostState state{folder};
  QuietServices services;
  const auto command = [&](const char* name, const Json& args) {
    auto answer = tovek::run_command_text(state, services, name, args);
    if (!answer) {
      std::cerr << name << ": " << answer.error() << std::endl;
      std::exit(1);
    }
    return *answer;
  };

  std::vector<Sample> record, queue, memory, missed;
  std::size_t queue_bytes = 0;
  for (int r = 0; r < options.runs; ++r) {
    const Json args = unit_run_args(r % (options.sentences / kRunSize), now);
    record.push_back(time_ms([&] { command("record_reviews", args); }));
    queue.push_back(time_ms([&] { queue_bytes = command("get_review_queue", nullptr).size(); }));
    memory.push_back(time_ms([&] { command("get_sentence_memory", Json{{"unit", "Unit0001"}}); }));
    missed.push_back(time_ms([&] { command("get_missed_sentences", nullptr); }));
  }
  const auto due = Json::parse(command("get_review_queue", nullptr))["sentences"].size();
  std::printf("%zu sentences due today, queue answer %.1f KiB\n", due,
              static_cast<double>(queue_bytes) / 1024);
  report("record_reviews (30 attempts)", record, 5);
  report("get_review_queue", queue, 20);
  report("get_sentence_memory (30 sentences)", memory, 20);
  report("get_missed_sentences", missed, 20);
  return 0;
}
