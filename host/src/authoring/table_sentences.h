#pragma once

#include <expected>
#include <string>
#include <vector>

#include "authoring/table_reader.h"
#include "authoring/unit_draft.h"

namespace tovek {

// The sentences of a table: column 1 Korean, column 2 English, further columns fair answers
// (literal sentences or answer patterns). Refused with a Korean message naming the line: a row
// without Korean or English, a Korean sentence given twice, and a table without sentences.
std::expected<std::vector<DraftSentence>, std::string> table_sentences(
    const std::vector<TableRow>& rows);

}  // namespace tovek
