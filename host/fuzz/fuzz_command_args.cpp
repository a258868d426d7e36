// The command-argument reader on arbitrary text, as tovek-cli and the page hand it over: parsing
// and every decoder must fail with a message, never crash, whatever the nesting.
#include <cstdint>
#include <string_view>

#include "common/json_read.h"
#include "lib/command_args.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto args = tovek::parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!args) return 0;
  (void)tovek::decode_path_arg(*args, "import_data");
  (void)tovek::decode_result_arg(*args, "save_result");
  (void)tovek::decode_run_arg(*args, "record_reviews");
  (void)tovek::decode_unit_arg(*args, "get_sentence_memory");
  // Copying is what once recursed past the stack's end.
  const tovek::Json copy = *args;
  return copy == *args ? 0 : 1;
}
