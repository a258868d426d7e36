/*
 * Decodes and runs the three learner-answer commands for dispatch. The listing takes no arguments.
 * The other two decode four text arguments into a LearnerAnswer and pass it to the answer store,
 * and accepting also stamps the current time.
 */
#include "lib/learner_answer_commands.h"

#include "common/local_time.h"
#include "lib/command_args.h"
#include "reviews/learner_answers.h"

namespace tovek {
namespace {

// The keys are read in the order unit, korean, english, answer. The first missing or bad key stops
// decoding, so the rejection names only that key.
std::expected<LearnerAnswer, std::string> decode_answer(const Json& args,
                                                        std::string_view command) {
  LearnerAnswer answer;
  for (auto [key, target] :
       {std::pair{"unit", &answer.unit}, std::pair{"korean", &answer.korean},
        std::pair{"english", &answer.english}, std::pair{"answer", &answer.answer}}) {
    auto text = decode_text_arg(args, key, command);
    if (!text) return std::unexpected(text.error());
    *target = std::move(*text);
  }
  return answer;
}

}  // namespace

bool is_learner_answer_command(std::string_view name) {
  return name == "accept_answer" || name == "remove_learner_answer" ||
         name == "get_learner_answers";
}

CommandResult run_learner_answer_command(const HostState& state, std::string_view name,
                                         const Json& args) {
  // Any name other than get_learner_answers and accept_answer is removed, so callers must check
  // is_learner_answer_command first.
  if (name == "get_learner_answers") return learner_answers(state.data_dir);
  auto answer = decode_answer(args, name);
  if (!answer) return std::unexpected(answer.error());
  if (name == "accept_answer") return accept_learner_answer(state.data_dir, *answer, now_ms());
  return remove_learner_answer(state.data_dir, *answer);
}

}  // namespace tovek
