#pragma once

#include <string_view>

#include "common/json.h"
#include "lib/commands.h"
#include "lib/host_state.h"

namespace tovek {

// accept_answer, remove_learner_answer and get_learner_answers: the answers the learner counted
// as right. The first two take {unit, korean, english, answer}; the last takes nothing.
bool is_learner_answer_command(std::string_view name);
CommandResult run_learner_answer_command(const HostState& state, std::string_view name,
                                         const Json& args);

}  // namespace tovek
