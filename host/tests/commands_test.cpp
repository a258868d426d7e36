/*
 * Tests the in-process command layer. run_command finds a name in command_table, decodes the
 * argument object, runs the command against a HostState holding the data folder, and returns
 * either a Json answer or an error string. FakeServices stands in for the host: it records paths
 * to open and emitted events, and can be made to fail opening. The Commands fixture builds a new
 * HostState for every call over one DataFolder, so commands share only what the folder and the
 * services hold. Separate tests cover app_info and the helpers that resolve, absolutize and create
 * the data folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/local_time.h"
#include "lib/app_info.h"
#include "lib/commands.h"
#include "lib/data_dir.h"
#include "reviews/learner_day.h"
#include "support/data_folder.h"
#include "support/review_fixture.h"
#include "support/zip_builder.h"

namespace tovek {
namespace {

namespace fs = std::filesystem;
using testing::DataFolder;

// open_path records every path, even one it then refuses with open_error. emit flattens each event
// into "name payload" so tests can compare plain strings.
class FakeServices final : public HostServices {
 public:
  std::expected<void, std::string> open_path(const std::string& path) override {
    opened.push_back(path);
    if (open_error) return std::unexpected(*open_error);
    return {};
  }
  void emit(std::string_view event, const Json& payload) override {
    events.push_back(std::string(event) + " " + payload.dump());
  }

  std::vector<std::string> opened;
  std::vector<std::string> events;
  std::optional<std::string> open_error;
};

class Commands : public ::testing::Test {
 protected:
  CommandResult run(std::string_view name, const Json& args = nullptr) {
    // HostState is built afresh for each call, so a later command sees only what earlier ones
    // stored in the folder or reported to services_.
    return run_command(HostState{folder_.root()}, services_, name, args);
  }
  DataFolder folder_;
  FakeServices services_;
};

TEST(CommandTable, NamesKeysAndThreads) {
  std::vector<std::string> rows;
  // Each row is name(arg_key) followed by the thread value as an integer. This pins the table's
  // order, its keys and its thread values together; commands without arguments have an empty key.
  for (const auto& spec : command_table()) {
    rows.push_back(std::string(spec.name) + "(" + std::string(spec.arg_key) + ")" +
                   std::to_string(static_cast<int>(spec.thread)));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"app_info()0",
                                            "prepare_data()2",
                                            "get_library()1",
                                            "get_history()1",
                                            "save_result(result)1",
                                            "reset_history()1",
                                            "import_data(path)2",
                                            "open_data_dir()0",
                                            "record_reviews(run)1",
                                            "get_review_queue()1",
                                            "get_sentence_memory(unit)1",
                                            "get_missed_sentences()1",
                                            "accept_answer(unit, korean, english, answer)1",
                                            "remove_learner_answer(unit, korean, english, answer)1",
                                            "get_learner_answers()1",
                                            "get_review_settings()1",
                                            "save_review_settings(settings)1",
                                            "get_rating_history()1",
                                            "get_fitted_parameters()1",
                                            "save_fitted_parameters(parameters)1",
                                            "get_unit_draft(unit)1",
                                            "save_unit(draft)2",
                                            "cancel_save_unit()0",
                                            "export_units(export)2"}));
  // find_command returns a pointer into the table itself, here its third entry.
  EXPECT_EQ(find_command("get_library"), &command_table()[2]);
  using namespace std::string_view_literals;
  // Lookup is exact. A prefix, a trailing space, other letter case, the empty name and a name with
  // an embedded NUL all miss; the sv literal keeps the NUL and what follows it inside the view.
  for (auto name : {"get_librar"sv, "get_library "sv, "App_info"sv, ""sv, "get_library\0x"sv}) {
    EXPECT_EQ(find_command(name), nullptr) << name;
  }
}

TEST_F(Commands, UnknownNameIsRejectedClearly) {
  const auto answer = run("get_libraryx");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "알 수 없는 명령입니다: get_libraryx");
}

// Every message is a Korean sentence followed by the decoder's detail in parentheses. A missing
// key, a wrong type and an out-of-range value each get their own sentence.
TEST_F(Commands, BadArgumentsAreRejectedWithTheDecodingText) {
  struct Case {
    const char* command;
    const char* args;
    std::string message;
  };
  const std::string missing_path =
      "import_data 명령에 필요한 `path` 인수가 없습니다 (command import_data missing required key "
      "path)";
  const std::string bad_path = "import_data 명령의 `path` 인수가 올바르지 않습니다: ";
  const std::string bad_result = "save_result 명령의 `result` 인수가 올바르지 않습니다: ";
  const std::string result_detail = " (invalid args `result` for command `save_result`: ";
  const std::string wrong_type = "값의 종류가 맞지 않습니다";
  const std::string out_of_range = "값이 허용 범위를 벗어났습니다";
  // Keys match case-sensitively, so Path counts as missing. -1 and 4294967296, one past the
  // largest u32, are out of range. 1.5 and "0" are the wrong type. A path containing NUL is
  // refused as out of range.
  const Case cases[] = {
      {"import_data", "null", missing_path},
      {"import_data", R"({"Path": "/a.zip"})", missing_path},
      {"import_data", R"({"path": 3})",
       bad_path + wrong_type +
           " (invalid args `path` for command `import_data`: invalid type: integer `3`, "
           "expected a string)"},
      {"import_data", R"({"path": "/tmp/a.zip\u0000.txt"})",
       bad_path + out_of_range +
           " (invalid args `path` for command `import_data`: invalid value: string "
           "\"/tmp/a.zip\\u0000.txt\", expected a path without NUL)"},
      {"save_result", "{}",
       "save_result 명령에 필요한 `result` 인수가 없습니다 (command save_result missing required "
       "key result)"},
      {"save_result", R"({"result": "x"})",
       bad_result + wrong_type + result_detail +
           "invalid type: string \"x\", expected struct NewResult)"},
      {"save_result", R"({"result": {"total": 1, "wrong": 0, "durationSecs": 1}})",
       bad_result + "`unit` 항목이 없습니다" + result_detail + "missing field `unit`)"},
      {"save_result", R"({"result": {"unit": "Unit01", "wrong": 0, "durationSecs": 1}})",
       bad_result + "`total` 항목이 없습니다" + result_detail + "missing field `total`)"},
      {"save_result", R"({"result": {"unit": "Unit01", "total": 1, "durationSecs": 1}})",
       bad_result + "`wrong` 항목이 없습니다" + result_detail + "missing field `wrong`)"},
      {"save_result", R"({"result": {"unit": "Unit01", "total": 1, "wrong": 0}})",
       bad_result + "`durationSecs` 항목이 없습니다" + result_detail +
           "missing field `durationSecs`)"},
      {"save_result", R"({"result": {"unit": 1, "total": 1, "wrong": 0, "durationSecs": 1}})",
       bad_result + wrong_type + result_detail + "invalid type: integer `1`, expected a string)"},
      {"save_result", R"({"result": {"unit": "U", "total": -1, "wrong": 0, "durationSecs": 1}})",
       bad_result + out_of_range + result_detail + "invalid value: integer `-1`, expected u32)"},
      {"save_result", R"({"result": {"unit": "U", "total": 1.5, "wrong": 0, "durationSecs": 1}})",
       bad_result + wrong_type + result_detail +
           "invalid type: floating point `1.5`, expected u32)"},
      {"save_result",
       R"({"result": {"unit": "U", "total": 4294967296, "wrong": 0, "durationSecs": 1}})",
       bad_result + out_of_range + result_detail +
           "invalid value: integer `4294967296`, expected u32)"},
      {"save_result", R"({"result": {"unit": "U", "total": 1, "wrong": "0", "durationSecs": 1}})",
       bad_result + wrong_type + result_detail + "invalid type: string \"0\", expected u32)"},
      {"save_result", R"({"result": {"unit": "U", "total": 1, "wrong": 0, "durationSecs": null}})",
       bad_result + wrong_type + result_detail + "invalid type: null, expected f64)"},
  };
  for (const auto& c : cases) {
    const auto answer = run(c.command, Json::parse(c.args));
    ASSERT_FALSE(answer) << c.args;
    EXPECT_EQ(answer.error(), c.message);
  }
  // No rejected call emitted an event or wrote status.json.
  EXPECT_TRUE(services_.events.empty());
  EXPECT_FALSE(folder_.exists("data/status.json"));
}

// The archive adds one unit. Its progress reaches the host as events, while the summary is the
// command's return value.
TEST_F(Commands, ImportProgressBecomesEventsAndTheSummaryTheAnswer) {
  const auto archive = folder_.root() / "in.zip";
  testing::write_zip(archive, {{.name = "data/toc.json", .data = R"({"Unit01": {}})"},
                               {.name = "mp3/Unit01_1.mp3", .data = "x"}});
  const auto summary = run("import_data", Json{{"path", archive.string()}});
  ASSERT_TRUE(summary) << summary.error();
  EXPECT_EQ((*summary)["unitsAdded"], 1);
  ASSERT_FALSE(services_.events.empty());
  EXPECT_EQ(services_.events.front().substr(0, 25), R"(import-progress {"done":0)");
  // With N events after the first, the last must read done N of total N; for example, three events
  // give done 0, 1 and 2 with total 2.
  const auto total = std::to_string(services_.events.size() - 1);
  EXPECT_EQ(services_.events.back(),
            "import-progress {\"done\":" + total + ",\"total\":" + total + "}");
}

TEST_F(Commands, SaveResultIgnoresExtraMembersAndReturnsTheRecord) {
  // Unknown members at both levels are ignored. total 4 with wrong 1 gives 3 of 4, 75.00%.
  const auto saved = run("save_result", Json::parse(R"({"result": {"unit": "Unit01", "total": 4,
      "wrong": 1, "durationSecs": 2, "review": true}, "other": 1})"));
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["정답률"], "75.00%");
  // The history then holds exactly the returned record. reset_history answers with a string that
  // starts with the data folder path.
  EXPECT_EQ(run("get_history"), Json::array({*saved}));
  EXPECT_EQ(run("reset_history")->get<std::string>().find(folder_.data_file("").string()), 0u);
}

TEST_F(Commands, CommandsWithoutArgumentsIgnoreTheArgumentObject) {
  folder_.toc(R"({"Unit01": {}})");
  // null, an empty object and an object with unrelated members are all accepted by a command that
  // takes no argument.
  for (const Json& args : {Json(nullptr), Json::object(), Json::parse(R"({"x": 1})")}) {
    const auto library = run("get_library", args);
    ASSERT_TRUE(library);
    EXPECT_EQ((*library)["units"].size(), 1u);
  }
}

TEST_F(Commands, LibraryErrorsComeBackAsTheMessage) {
  folder_.toc("[]");
  const auto answer = run("get_library");
  ASSERT_FALSE(answer);
  // The answer is the offending file's path followed by the Korean sentence, with no decoder
  // detail.
  EXPECT_EQ(answer.error(), folder_.data_file("toc.json").string() + " 형식이 올바르지 않습니다.");
}

TEST_F(Commands, ReviewsRecordedAreQueuedRememberedAndListedAsMissed) {
  using testing::attempt_json;
  const std::int64_t now = now_ms();
  const std::int64_t day = 86'400'000;
  // Sentence one is due three days ahead and sentence two a minute ago. Only two is therefore
  // queued, and nextDue is the future due time, now plus three days.
  const Json attempts = Json::array({attempt_json("Unit01", 1, "하나", "One.", now + 3 * day, 3),
                                     attempt_json("Unit01", 2, "둘", "Two.", now - 60'000, 1)});
  const auto recorded = run("record_reviews", Json{{"run", testing::run_json(attempts)}});
  ASSERT_TRUE(recorded) << recorded.error();
  EXPECT_EQ(*recorded, Json::parse(R"({"recorded": 2})"));

  const auto queue = run("get_review_queue");
  ASSERT_TRUE(queue) << queue.error();
  ASSERT_EQ((*queue)["sentences"].size(), 1u);
  EXPECT_EQ((*queue)["sentences"][0]["ko"], "둘");
  // The learner's day, which starts at 04:00 unless the settings say otherwise.
  EXPECT_EQ((*queue)["endOfToday"], learner_day_of(now, 4).end_ms);
  EXPECT_EQ((*queue)["nextDue"], now + 3 * day);

  // The memory lists both sentences of the unit, but only Two. is listed as missed. Neither call
  // creates status.json.
  const auto memory = run("get_sentence_memory", Json{{"unit", "Unit01"}});
  ASSERT_TRUE(memory) << memory.error();
  EXPECT_EQ(memory->size(), 2u);
  const auto missed = run("get_missed_sentences");
  ASSERT_TRUE(missed) << missed.error();
  ASSERT_EQ(missed->size(), 1u);
  EXPECT_EQ((*missed)[0]["en"], "Two.");
  EXPECT_FALSE(folder_.exists("data/status.json"));
}

TEST_F(Commands, MalformedReviewArgumentsAreRejectedWithTheDecodingText) {
  // Each case changes one member of a valid attempt; null removes it.
  struct Case {
    const char* member;
    const char* value;
    const char* problem;
  };
  const Case cases[] = {
      {"unit", "null", "missing field `unit`"},
      {"no", "-1", "invalid value: integer `-1`, expected u32"},
      {"ko", "1", "invalid type: integer `1`, expected a string"},
      {"answeredAt", "1.5", "invalid type: floating point `1.5`, expected i64"},
      {"answeredAt", "18446744073709551615",
       "invalid value: integer `18446744073709551615`, expected i64"},
      {"tries", "0", "invalid value: integer `0`, expected an integer from 1 to 3"},
      {"tries", "4", "invalid value: integer `4`, expected an integer from 1 to 3"},
      {"hint", "0", "invalid type: integer `0`, expected a boolean"},
      {"typed", R"("a")", "invalid type: string \"a\", expected a sequence"},
      {"typed", R"(["a", 2])", "invalid type: integer `2`, expected a string"},
      {"rating", "5", "invalid value: integer `5`, expected an integer from 1 to 4"},
      {"rating", "0", "invalid value: integer `0`, expected an integer from 1 to 4"},
      {"card", "null", "missing field `card`"},
      {"card", "[]", "invalid type: sequence, expected struct Card"},
      {"card", R"({"state": 0})", "missing field `due`"},
      {"card", R"({"due": "2026-12-16T00:00:00Z", "state": 0})",
       "invalid type: string \"2026-12-16T00:00:00Z\", expected i64"},
      {"card", R"({"due": 1, "state": 4})",
       "invalid value: integer `4`, expected an integer from 0 to 3"},
      {"card", R"({"due": 1, "state": 0, "last_review": "x"})",
       "invalid type: string \"x\", expected i64"},
  };
  // Returns the error text, or an empty string when the call wrongly succeeds; the EXPECT_FALSE
  // then marks the failure.
  const auto reject = [&](const Json& args) {
    const auto answer = run("record_reviews", args);
    EXPECT_FALSE(answer);
    return answer ? std::string() : answer.error();
  };
  // The Korean sentence comes first, the decoder's technical detail after it.
  const auto rejection = [](std::string_view problem) {
    const std::pair<std::string_view, std::string> korean[] = {
        {"invalid type", "값의 종류가 맞지 않습니다"},
        {"invalid value", "값이 허용 범위를 벗어났습니다"},
        {"unknown variant", "학습 종류는 unit, review, drill 중 하나여야 합니다"},
        {"missing field `", ""}};
    std::string sentence;
    for (const auto& [start, words] : korean) {
      if (!problem.starts_with(start)) continue;
      sentence = words;
      if (words.empty()) {
        const auto name = problem.substr(start.size(), problem.size() - start.size() - 1);
        sentence = "`" + std::string(name) + "` 항목이 없습니다";
      }
    }
    return "record_reviews 명령의 `run` 인수가 올바르지 않습니다: " + sentence +
           " (invalid args `run` for command `record_reviews`: " + std::string(problem) + ")";
  };
  for (const auto& c : cases) {
    Json attempt = testing::attempt_json("Unit01", 1, "하나", "One.", 5);
    // The value "null" means the member is removed, so a missing member and a null one are not
    // told apart here.
    if (std::string_view(c.value) == "null") {
      attempt.erase(c.member);
    } else {
      attempt[c.member] = Json::parse(c.value);
    }
    EXPECT_EQ(reject(Json{{"run", testing::run_json(Json::array({attempt}))}}),
              rejection(c.problem))
        << c.member << " " << c.value;
  }
  // A null argument object reports the run key as missing, with its own message shape.
  EXPECT_EQ(reject(Json(nullptr)),
            "record_reviews 명령에 필요한 `run` 인수가 없습니다 (command record_reviews missing "
            "required key run)");
  // These cases fail at the run level rather than inside an attempt: an array instead of an
  // object, a missing or unknown kind, missing attempts, and an attempt that is not an object.
  const std::pair<const char*, const char*> runs[] = {
      {R"({"run": []})", "invalid type: sequence, expected struct ReviewRun"},
      {R"({"run": {"attempts": []}})", "missing field `kind`"},
      {R"({"run": {"kind": "exam", "attempts": []}})",
       "unknown variant `exam`, expected one of `unit`, `review`, `drill`"},
      {R"({"run": {"kind": "unit"}})", "missing field `attempts`"},
      {R"({"run": {"kind": "unit", "attempts": [1]}})",
       "invalid type: integer `1`, expected struct ReviewAttempt"},
  };
  for (const auto& [args, problem] : runs) {
    EXPECT_EQ(reject(Json::parse(args)), rejection(problem)) << args;
  }
  // A missing unit and a unit of the wrong type both give a message that starts with the command's
  // name and ends with the decoder detail.
  for (const char* args : {"{}", R"({"unit": 1})"}) {
    const auto answer = run("get_sentence_memory", Json::parse(args));
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("get_sentence_memory 명령")) << answer.error();
    EXPECT_TRUE(answer.error().ends_with(")")) << answer.error();
  }
  // None of the rejected calls created the data folder.
  EXPECT_FALSE(folder_.exists("data"));
}

TEST(AppInfo, VersionTitleAndDataFolderInOrder) {
  FakeServices services;
  const auto info = run_command(HostState{"/srv/tovek"}, services, "app_info", nullptr);
  ASSERT_TRUE(info);
  // The members come out in the order version, title, dataDir, so dump's text is compared whole.
  EXPECT_EQ(
      info->dump(),
      R"j({"version":"20261022.2","title":"Tovek English V2 (20261022.2)","dataDir":"/srv/tovek"})j");
  // An empty folder stays empty. An invalid byte is replaced by the sequence shown, while the
  // leading space is kept.
  EXPECT_EQ(app_info(HostState{""})["dataDir"], "");
  EXPECT_EQ(app_info(HostState{" /a\xFF"})["dataDir"], " /a\xEF\xBF\xBD");
}

TEST_F(Commands, OpenDataDirRecreatesTheFolderAndOpensIt) {
  const auto gone = folder_.root() / "moved away";
  // A folder that no longer exists is created before it is opened. The answer is null, and the
  // opener receives the path as given.
  const auto answer = run_command(HostState{gone}, services_, "open_data_dir", nullptr);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_TRUE(answer->is_null());
  EXPECT_TRUE(fs::is_directory(gone));
  EXPECT_EQ(services_.opened, std::vector<std::string>{gone.string()});

  // The empty path is the working directory, which an opener only understands as ".".
  ASSERT_TRUE(run_command(HostState{""}, services_, "open_data_dir", nullptr));
  EXPECT_EQ(services_.opened.back(), ".");
}

TEST_F(Commands, OpenDataDirReportsCreationAndOpenerFailures) {
  folder_.file("plain", "x");
  // A regular file where the folder should be makes creation fail before the opener is called, so
  // nothing is recorded as opened.
  const auto plain =
      run_command(HostState{folder_.root() / "plain"}, services_, "open_data_dir", nullptr);
  ASSERT_FALSE(plain);
  EXPECT_FALSE(plain.error().empty());
  EXPECT_TRUE(services_.opened.empty());

  services_.open_error = "no handler";
  // An opener failure comes back as its own message, unchanged.
  const auto refused = run("open_data_dir");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no handler");
}

TEST(DataDir, ResolvesVariableVerbatimThenUserFolderThenRelative) {
  const std::optional<fs::path> user = fs::path("/home/u/.local/share");
  // A set variable is used verbatim, even with surrounding spaces or when empty. Only an unset one
  // falls back to the user data folder plus a fixed name, or to the bare relative name when there
  // is no user folder.
  EXPECT_EQ(resolve_data_dir("/x/y", user), "/x/y");
  EXPECT_EQ(resolve_data_dir(" /x/y ", user), " /x/y ");
  EXPECT_EQ(resolve_data_dir("", user), "");
  EXPECT_EQ(resolve_data_dir(nullptr, user), "/home/u/.local/share/TovekEnglish");
  EXPECT_EQ(resolve_data_dir(nullptr, std::nullopt), "TovekEnglish");
}

TEST(DataDir, UserDataHomeFollowsXdgThenHome) {
  // Both variables are saved and restored at the end because setenv changes the whole process; an
  // unset variable comes back as empty.
  const std::string saved_xdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const std::string saved_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(xdg_data_home(), fs::path("/xdg/data"));
  ::setenv("XDG_DATA_HOME", "", 1);
  ::setenv("HOME", "/home/learner", 1);
  // An empty XDG_DATA_HOME is skipped in favour of HOME/.local/share.
  EXPECT_EQ(xdg_data_home(), fs::path("/home/learner/.local/share"));
  // Relative settings are invalid and skipped: the next source answers.
  ::setenv("XDG_DATA_HOME", "rel/data", 1);
  EXPECT_EQ(xdg_data_home(), fs::path("/home/learner/.local/share"));
  ::setenv("HOME", "learner", 1);
  // With a relative HOME as well, the result is either empty or absolute.
  const auto fallback = xdg_data_home();
  EXPECT_TRUE(!fallback || fallback->is_absolute()) << *fallback;
  ::setenv("XDG_DATA_HOME", saved_xdg.c_str(), 1);
  ::setenv("HOME", saved_home.c_str(), 1);
}

TEST(DataDir, MadeAbsoluteAgainstTheWorkingFolder) {
  const fs::path working = fs::current_path();
  // Absolute paths are left as given, dots and trailing slash included. Relative ones are joined
  // to the working folder with . and .. resolved, but their trailing space is kept; the empty path
  // gives the working folder itself.
  const std::pair<fs::path, fs::path> cases[] = {
      {"/x/y", "/x/y"},
      {"/x/./y/", "/x/./y/"},  // absolute ones are left as given
      {"rel", working / "rel"},
      {"./a/../rel dir ", working / "rel dir "},
      {"", working},
      {"TovekEnglish", working / "TovekEnglish"},
  };
  for (const auto& [given, absolute] : cases)
    EXPECT_EQ(absolute_data_dir(given), absolute) << given;
}

TEST(DataDir, CreatesTheDataSubfolderWithParents) {
  DataFolder folder;
  // The base folders are created along with the data subfolder. A second call on an existing
  // folder still succeeds, and a regular file in place of the base makes it fail.
  EXPECT_TRUE(create_data_subfolder(folder.root() / "a" / "b"));
  EXPECT_TRUE(fs::is_directory(folder.root() / "a" / "b" / "data"));
  EXPECT_TRUE(create_data_subfolder(folder.root() / "a" / "b"));  // existing is fine
  folder.file("plain", "x");
  EXPECT_FALSE(create_data_subfolder(folder.root() / "plain"));
}

}  // namespace
}  // namespace tovek
