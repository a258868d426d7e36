/*
 * Turns a check_archive report into the few terminal lines of archive_check_summary. It writes an
 * overview line of unit and media counts, then one line for each finding list that holds anything,
 * then a closing verdict taken from "clean". listed turns each finding list into strings through a
 * describer function. add_line then prints the list's full count and, through joined, at most
 * kShown of the strings. The describers read report members by the names the check_archive header
 * documents.
 */
#include "import/archive_check_summary.h"

#include <map>
#include <string_view>
#include <vector>

#include "import/accepted_answers_check.h"

namespace tovek {
namespace {

// Long lists are cut: the JSON on stdout holds every case.
constexpr std::size_t kShown = 5;

// Maps each skip reason code in the report's "skipped" entries to the Korean wording that
// skipped_entry prints after the entry name.
const std::map<std::string_view, std::string_view> kSkipReasons = {
    {"rootFile", "폴더 밖의 파일"},
    {"macosFolder", "__MACOSX 폴더"},
    {"parentFolder", "'..'이 든 경로"},
    {"appleDouble", "'._' 로 시작하는 이름"},
    {"otherDataFile", "data 폴더에서는 toc.json, units.json만 읽음"},
    {"imageNameWithoutUnit", "이름에 유닛 번호가 없음"},
    {"audioNameWithoutSentence", "이름이 Unit01_3.mp3 꼴이 아님"},
    {"unknownFolder", "data, images, mp3가 아닌 폴더"},
};

// Strings print without their JSON quotes, so "Unit01" shows as Unit01. Any other value prints as
// its JSON text, so the number 3 shows as 3.
std::string text_of(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

// Joins the first kShown parts with commas and counts the rest, e.g. seven parts give the first
// five and then " 외 2개". An empty list gives an empty string.
std::string joined(const std::vector<std::string>& parts) {
  std::string line;
  for (std::size_t i = 0; i < parts.size() && i < kShown; ++i) line += (i ? ", " : "") + parts[i];
  if (parts.size() > kShown) line += " 외 " + std::to_string(parts.size() - kShown) + "개";
  return line;
}

// An empty list prints no line at all, so the output shows only the kinds of findings that
// actually occur.
void add_line(std::string& out, std::string_view title, const std::vector<std::string>& parts) {
  if (parts.empty()) return;
  out += std::string(title) + " " + std::to_string(parts.size()) + "건: " + joined(parts) + "\n";
}

// Each call makes one pass over the units for one kind of finding, chosen by `what`: "audio",
// "image" or "empty".
std::vector<std::string> unit_findings(const Json& units, std::string_view what) {
  std::vector<std::string> parts;
  for (const auto& unit : units) {
    const auto id = unit["id"].get<std::string>();
    if (what == "audio" && !unit["missingAudio"].empty()) {
      std::string numbers;
      // The sentence numbers are joined with a middle dot, so a unit Unit03 missing recordings for
      // sentences 2 and 5 gives "Unit03 2·5번".
      for (const auto& n : unit["missingAudio"]) numbers += (numbers.empty() ? "" : "·") + n.dump();
      parts.push_back(id + " " + numbers + "번");
    }
    if (what == "image" && !unit["image"].get<bool>()) parts.push_back(id);
    if (what == "empty" && unit["sentences"] == 0) parts.push_back(id);
  }
  return parts;
}

// Takes a plain function pointer, so a describer must be a free function of one const Json&, as
// text_of and describe_pattern_finding are.
std::vector<std::string> listed(const Json& list, std::string (*describe)(const Json&)) {
  std::vector<std::string> parts;
  for (const auto& entry : list) parts.push_back(describe(entry));
  return parts;
}

std::string skipped_entry(const Json& entry) {
  const auto reason = kSkipReasons.find(entry["reason"].get<std::string>());
  return text_of(entry["name"]) + " (" + std::string(reason->second) + ")";
}

std::string accepted_answer(const Json& entry) {
  // A null sentence leaves the sentence number out. Any problem other than "noSentence" gets the
  // malformed wording, e.g. unit Unit02, sentence 4, noSentence gives "Unit02 4번 (그런 문장 없음)".
  const auto where = entry["sentence"].is_null() ? "" : " " + text_of(entry["sentence"]) + "번";
  const auto problem = entry["problem"] == "noSentence" ? "그런 문장 없음" : "형식이 맞지 않음";
  return text_of(entry["unit"]) + where + " (" + problem + ")";
}

std::string duplicate_key(const Json& entry) {
  std::vector<std::string> names;
  for (const auto& name : entry["names"]) names.push_back(text_of(name));
  // The names also go through joined, so a key claimed by many member names shows only five of
  // them.
  return text_of(entry["file"]) + "의 " + joined(names) + " → " + text_of(entry["key"]);
}

std::string same_target(const Json& entry) {
  std::vector<std::string> names;
  for (const auto& name : entry["names"]) names.push_back(text_of(name));
  return text_of(entry["target"]) + " ← " + joined(names);
}

std::string set_aside(const Json& entry) {
  return text_of(entry["file"]) + " (" + text_of(entry["reason"]) + ")";
}

// Only added and changed units get their own counts; unchanged ones appear only in the total. The
// picture and recording numbers come from the import summary, not from the per-unit list.
std::string overview(const Json& report) {
  std::size_t added = 0, changed = 0;
  for (const auto& unit : report["units"]) {
    added += unit["change"] == "added" ? 1 : 0;
    changed += unit["change"] == "changed" ? 1 : 0;
  }
  const auto& import = report["import"];
  return "유닛 " + std::to_string(report["units"].size()) + "개 (새 유닛 " + std::to_string(added) +
         ", 바뀌는 유닛 " + std::to_string(changed) + "), 문장 " + report["sentenceCount"].dump() +
         "개; 새로 쓰는 그림 " + import["images"].dump() + "개, 녹음 " + import["audio"].dump() +
         "개\n";
}

}  // namespace

// The order of the add_line calls is the order of the lines in the output: unit findings first,
// then the archive-wide lists.
std::string archive_check_summary(const Json& report) {
  std::string out = overview(report);
  add_line(out, "녹음이 없는 문장이 있는 유닛", unit_findings(report["units"], "audio"));
  add_line(out, "개요 그림이 없는 유닛", unit_findings(report["units"], "image"));
  add_line(out, "문장이 없는 유닛", unit_findings(report["units"], "empty"));
  add_line(out, "건너뛰는 항목", listed(report["skipped"], skipped_entry));
  add_line(out, "문장을 가리키지 않는 녹음", listed(report["unmatchedAudio"], text_of));
  add_line(out, "유닛을 가리키지 않는 그림", listed(report["unmatchedImages"], text_of));
  add_line(out, "허용답안 문제", listed(report["acceptedAnswers"], accepted_answer));
  add_line(out, "답안패턴 문제", listed(report["answerPatterns"], describe_pattern_finding));
  add_line(out, "같은 유닛이 되는 이름", listed(report["duplicateKeys"], duplicate_key));
  add_line(out, "같은 파일에 쓰이는 항목", listed(report["sameTarget"], same_target));
  add_line(out, "따로 보관하고 새로 시작할 파일", listed(report["setAside"], set_aside));
  // Both verdicts say the import can proceed; a report that is not clean only adds a request to
  // check the lines above.
  out += report["clean"].get<bool>() ? "문제 없음: 그대로 가져올 수 있습니다.\n"
                                     : "가져올 수는 있지만 위 내용을 확인하세요.\n";
  return out;
}

}  // namespace tovek
