/*
 * Runs the built command-line tool as a child process and checks its exit status, stdout and
 * stderr for each command. The Cli fixture skips a test when the binary is absent and points the
 * tool at a fresh DataFolder through TOVEK_DATA_DIR. It sends stdout to a file in a temporary
 * folder, and stderr too unless a terminal path is given; both are read back after the child
 * exits. Tests parse stdout as JSON or compare it byte for byte. Several tests run commands in
 * sequence, so a later command sees what an earlier one stored in the same data folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/json.h"
#include "support/data_folder.h"
#include "support/review_fixture.h"
#include "support/zip_builder.h"

// Passed to posix_spawn so the child inherits the test's environment, including the data folder
// variable set just before each spawn.
extern char** environ;

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;
using testing::read_file;

// What one run of the tool left behind. status stays -1 when the spawn fails or the child does not
// exit normally.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// The build puts tovek-cli at the top of the build folder, three levels above this test.
fs::path cli_path() {
  // /proc/self/exe names the running test binary, so the tool is found relative to it whatever the
  // working folder is.
  return fs::read_symlink("/proc/self/exe").parent_path() / "../../tovek-cli";
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body, so a missing binary shows as a skipped test and not
    // as a failure.
    if (!fs::exists(cli_path())) GTEST_SKIP() << "tovek-cli is not built";
  }

  // `err` is where stderr goes: a file read back afterwards, unless the test passes a terminal.
  Outcome run(std::vector<std::string> words, fs::path err = {}) {
    const auto out = output_.path() / "out";
    const bool err_to_file = err.empty();
    // An empty path means no terminal was given, so stderr is captured to a file; with a terminal,
    // the Outcome's err stays empty.
    if (err_to_file) err = output_.path() / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // O_TRUNC makes each run start from empty files, so a test never reads a previous run's
    // output.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string program = cli_path().string();
    // posix_spawn takes non-const char pointers. words is taken by value, so its data() is
    // writable and lives until the spawn ends.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (auto& word : words) argv.push_back(word.data());
    // The argument list must end with a null pointer, as exec-style calls require.
    argv.push_back(nullptr);
    ::setenv("TOVEK_DATA_DIR", folder_.root().c_str(), 1);
    pid_t child = 0;
    Outcome outcome;
    if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      // waitpid blocks until the child ends, so the output files are complete when they are read
      // below.
      waitpid(child, &status, 0);
      // A child ended by a signal is reported as -1, the same as a failed spawn.
      outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = read_file(out);
    if (err_to_file) outcome.err = read_file(err);
    return outcome;
  }

  // A new fixture is made for each test, so runs within one test share a data folder and separate
  // tests do not.
  DataFolder folder_;
  testing::TempDir output_;
};

// One unit with one sentence and no audio or image files gives 1 for both missing counts, and
// dataDir echoes the folder from the environment. The answer is a single JSON line ending in a
// newline.
TEST_F(Cli, PrintsTheResultAsOneJsonLine) {
  folder_.toc(R"({"unit1": {"제목": "인사"}})").units(R"({"Unit01": [{"안녕": "Hi"}]})");
  const auto library = run({"get_library"});
  EXPECT_EQ(library.status, 0);
  EXPECT_EQ(library.err, "");
  EXPECT_EQ(library.out, R"({"units":[{"id":"Unit01","title":"인사","video":"","image":null,)"
                         R"("sentences":[{"ko":"안녕","en":"Hi","audio":null}]}],"dataDir":")" +
                             folder_.root().string() +
                             R"(","sentenceCount":1,"missingAudio":1,"missingImages":1})"
                             "\n");
  // total 2 with wrong 1 is 1 right out of 2, printed with two decimals as 50.00%.
  const auto saved = run({"save_result", R"({"result": {"unit": "Unit01", "total": 2,
      "wrong": 1, "durationSecs": 1.5}})"});
  EXPECT_EQ(saved.status, 0);
  EXPECT_EQ(Json::parse(saved.out)["정답률"], "50.00%");
}

TEST_F(Cli, RecordsReviewsAndAnswersTheQueue) {
  const Json attempts = Json::array({testing::attempt_json("Unit01", 1, "하나", "One.", 0, 1)});
  // The attempt is recorded by one process and queried by the next, so reviews must persist in the
  // data folder between runs.
  const auto recorded = run({"record_reviews", Json{{"run", testing::run_json(attempts)}}.dump()});
  EXPECT_EQ(recorded.status, 0) << recorded.err;
  EXPECT_EQ(recorded.out, "{\"recorded\":1}\n");
  const auto queue = run({"get_review_queue"});
  EXPECT_EQ(queue.status, 0) << queue.err;
  const auto answer = Json::parse(queue.out);
  ASSERT_EQ(answer["sentences"].size(), 1u);
  EXPECT_EQ(answer["sentences"][0]["en"], "One.");
  EXPECT_TRUE(answer["nextDue"].is_null());
}

TEST_F(Cli, RejectionsGoToStderrWithStatusOne) {
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  // A case with an empty err, such as the malformed JSON argument here, checks only the status and
  // the empty stdout.
  const Case cases[] = {
      {{"import_data"},
       "import_data 명령에 필요한 `path` 인수가 없습니다 (command import_data missing required key "
       "path)\n"},
      {{"get_library", "{"}, ""},
  };
  for (const auto& c : cases) {
    const auto outcome = run(c.words);
    EXPECT_EQ(outcome.status, 1) << c.words[0];
    EXPECT_EQ(outcome.out, "");
    if (!c.err.empty()) {
      EXPECT_EQ(outcome.err, c.err);
    }
  }
  // A command line the tool does not understand: usage and unknown commands.
  EXPECT_EQ(run({}).status, 2);
  const auto unknown = run({"nope"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_EQ(unknown.out, "");
  EXPECT_TRUE(unknown.err.starts_with("알 수 없는 명령입니다: nope\n사용법: tovek-cli"))
      << unknown.err;
}

// Copying a parsed value recurses once per level; arguments nested fifty thousand deep once
// overflowed the stack, whichever command they were for and wherever they sat.
TEST_F(Cli, DeeplyNestedArgumentsAreRefusedBeforeAnyCommandRuns) {
  // Fifty thousand brackets on each side nest far past the 512-level limit named in the expected
  // message.
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  Json attempt = testing::attempt_json("Unit01", 1, "하나", "One.", 0, 1);
  // A placeholder string marks where the deep array goes. It is swapped into the dumped text, so
  // the nesting sits inside an otherwise valid record_reviews argument. The 8 is the placeholder's
  // length including its quotes.
  attempt["card"]["extra"] = "@deep@";
  std::string record = Json{{"run", testing::run_json(Json::array({attempt}))}}.dump();
  record.replace(record.find("\"@deep@\""), 8, deep);
  const std::vector<std::string> calls[] = {
      {"get_library", deep},
      {"import_data", R"({"path": )" + deep + "}"},
      {"record_reviews", record},
  };
  for (const auto& words : calls) {
    SCOPED_TRACE(words[0]);
    const auto outcome = run(words);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              "인수 JSON이 올바르지 않습니다: 배열과 객체가 512단계보다 깊게 중첩되어 있습니다\n");
  }
  // After all three refusals the queue is still empty, so record_reviews stored nothing.
  EXPECT_EQ(Json::parse(run({"get_review_queue"}).out)["sentences"], Json::array());
}

TEST_F(Cli, ImportProgressLinesGoToStderr) {
  const auto archive = output_.path() / "in.zip";
  // A one-unit archive is enough to make import emit progress. The progress lines go to stderr as
  // import-progress plus a JSON object, leaving stdout for the single result line.
  testing::write_zip(archive, {{.name = "data/toc.json", .data = R"({"Unit01": {}})"}});
  const auto outcome = run({"import_data", Json{{"path", archive.string()}}.dump()});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Json::parse(outcome.out)["unitsAdded"], 1);
  EXPECT_TRUE(outcome.err.starts_with("import-progress {\"done\":0,\"total\":")) << outcome.err;
  EXPECT_TRUE(outcome.err.ends_with("}\n"));
}

// The answers learners counted as right go to a file for the author or, without a path, to
// stdout; answers of sentences the library lost are named apart, and the data folder is no place
// to write them.
TEST_F(Cli, ExportAcceptedWritesTheTableOfContentsLayout) {
  folder_.toc(R"({"Unit04": {"제목": "여행"}})").units(R"({"Unit04": [{"가방": "My bag."}]})");
  // One answer belongs to a sentence present in Unit04 and the other to a sentence the library
  // does not contain.
  for (const auto* args : {R"({"unit": "Unit04", "korean": "가방", "english": "My bag.",
                              "answer": "The bag."})",
                           R"({"unit": "Unit04", "korean": "옛 문장", "english": "Old.",
                              "answer": "Older."})"}) {
    ASSERT_EQ(run({"accept_answer", args}).status, 0);
  }
  const auto printed = run({"export_accepted"});
  EXPECT_EQ(printed.status, 0) << printed.err;
  // Only the known sentence's answer is exported, under "1". The other is named on stderr after
  // not-in-library.
  EXPECT_EQ(printed.out, "{\"Unit04\":{\"허용답안\":{\"1\":[\"The bag.\"]}}}\n");
  EXPECT_TRUE(
      printed.err.starts_with("not-in-library [{\"unit\":\"Unit04\",\"korean\":\"옛 문장\""))
      << printed.err;

  const auto file = output_.path() / "accepted.json";
  const auto written = run({"export_accepted", Json{{"path", file.string()}}.dump()});
  EXPECT_EQ(written.status, 0) << written.err;
  // The file form is indented by two spaces and has no trailing newline, unlike the one-line
  // stdout form.
  EXPECT_EQ(read_file(file),
            "{\n  \"Unit04\": {\n    \"허용답안\": {\n      \"1\": [\n"
            "        \"The bag.\"\n      ]\n    }\n  }\n}");
  const auto summary = Json::parse(written.out);
  EXPECT_EQ(summary["path"], file.string());
  EXPECT_EQ(summary["answers"], 1);
  EXPECT_EQ(summary["notInLibrary"].size(), 1u);

  // The data folder's own toc.json is offered as the target. The command must fail and leave that
  // file exactly as it was.
  const auto toc = folder_.read("data/toc.json");
  const auto refused = run(
      {"export_accepted", Json{{"path", (folder_.root() / "data" / "toc.json").string()}}.dump()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_TRUE(refused.err.starts_with("데이터 폴더 안에는 내보낼 수 없습니다")) << refused.err;
  EXPECT_EQ(folder_.read("data/toc.json"), toc);
}

// Scripts tell the three outcomes apart by the status alone; the words for people stay off a
// stderr that is no terminal.
TEST_F(Cli, CheckArchiveExitsZeroWhenCleanOneWhenTheImportFailsThreeOnFindings) {
  const auto clean = output_.path() / "clean.zip";
  testing::write_zip(clean,
                     {{.name = "data/toc.json", .data = R"({"Unit01": {}})"},
                      {.name = "data/units.json", .data = R"({"Unit01": [{"안녕": "Hi."}]})"},
                      {.name = "images/Unit01.png", .data = "sheet"},
                      {.name = "mp3/Unit01_1.mp3", .data = "hi"}});
  const auto unheard = output_.path() / "unheard.zip";
  testing::write_zip(unheard, {{.name = "data/units.json", .data = R"({"Unit01": [{"a": "b"}]})"}});
  const auto broken = output_.path() / "broken.zip";
  testing::write_zip(broken, {{.name = "data/toc.json", .data = "[]"}});
  // Status 0 for the clean archive, 3 for one that reads but has findings, and 1 for one whose
  // toc.json is an array and cannot be imported.
  const std::pair<fs::path, int> cases[] = {{clean, 0}, {unheard, 3}, {broken, 1}};
  for (const auto& [archive, status] : cases) {
    const auto outcome = run({"check_archive", Json{{"path", archive.string()}}.dump()});
    EXPECT_EQ(outcome.status, status) << archive;
    if (status == 1) {
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, "data/toc.json 의 JSON 형식이 올바르지 않습니다.\n");
    } else {
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(Json::parse(outcome.out)["clean"], status == 0);
    }
  }
  // check_archive only inspects: none of the three archives left a toc.json in the data folder.
  EXPECT_FALSE(folder_.exists("data/toc.json"));
}

TEST_F(Cli, CheckArchiveSummarisesInKoreanOnATerminal) {
  // A pseudo-terminal's slave path is given as stderr, so the tool sees a terminal and prints its
  // Korean summary there. grantpt and unlockpt must succeed before the slave can be opened by
  // path.
  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const auto archive = output_.path() / "in.zip";
  testing::write_zip(archive, {{.name = "data/toc.json", .data = R"({"Unit01": {}})"}});
  const auto outcome =
      run({"check_archive", Json{{"path", archive.string()}}.dump()}, ::ptsname(terminal));
  EXPECT_EQ(outcome.status, 3);
  // stdout still carries the JSON report even while the summary goes to the terminal.
  EXPECT_EQ(Json::parse(outcome.out)["units"][0]["id"], "Unit01");
  // The summary is far smaller than the terminal's buffer, so it is all there once the tool ended.
  std::string shown(4096, '\0');
  const auto got = ::read(terminal, shown.data(), shown.size());
  ::close(terminal);
  ASSERT_GT(got, 0);
  shown.resize(static_cast<std::size_t>(got));
  EXPECT_NE(shown.find("유닛 1개 (새 유닛 1, 바뀌는 유닛 0), 문장 0개"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("개요 그림이 없는 유닛 1건: Unit01"), std::string::npos) << shown;
}

}  // namespace
}  // namespace tovek
