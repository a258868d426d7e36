#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "common/json.h"

namespace tovek {

// What importing an archive into the data folder would do, for authors who want to see it
// before learners do. The archive is read exactly as the import reads it and nothing is written
// anywhere. The error is the message the import itself would fail with.
//
// The report, members in this order:
//   clean            true when none of the lists below holds anything and every unit the
//                    archive names has sentences, a recording for each and an overview picture
//   import           the summary the import would return (unitsAdded ... skipped)
//   sentenceCount    sentences of the units the archive names, after the import
//   units            per unit the archive names: id, change (added, changed, unchanged),
//                    sentences, missingAudio (sentence numbers), image (true when it has one)
//   skipped          entries the import would pass over: name, reason
//   unmatchedAudio   recordings that name no sentence; unmatchedImages: pictures naming no unit
//   acceptedAnswers  "허용답안" members that are malformed or name no sentence: unit, sentence,
//                    problem
//   answerPatterns   "답안패턴" patterns that are malformed: unit, sentence, index, position,
//                    reason; members that are malformed or name no sentence: unit, sentence,
//                    reason
//   duplicateKeys    member names of one content file that give the same unit key: file, key,
//                    names
//   sameTarget       entries written to the same file, the last winning: target, names
//   setAside         content files of the folder the import would copy aside: file, reason
std::expected<Json, std::string> check_archive(const std::filesystem::path& data_dir,
                                               const std::filesystem::path& archive);

}  // namespace tovek
