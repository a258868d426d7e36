#pragma once

#include <nlohmann/json.hpp>

namespace tovek {

// Every JSON value the host reads or writes keeps its members in file order: order is meaning
// (units in the table of contents, sentences in a unit, studies in the history).
using Json = nlohmann::ordered_json;

}  // namespace tovek
