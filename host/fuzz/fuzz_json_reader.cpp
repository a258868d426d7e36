// The content-file readers on arbitrary bytes: they must fail with a message, never crash, and
// the one-pass sentence reader must accept exactly the files the document reader accepts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz_file.h"
#include "library/read_json_object.h"
#include "library/unit_sentences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tovek::fuzz::ScratchFile file("units.json");
  file.write(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto document = tovek::read_json_object(file.path());
  const auto sentences = tovek::read_unit_sentences(file.path());
  if (document.has_value() != sentences.has_value()) std::abort();
  if (!document && document.error() != sentences.error()) std::abort();
  return 0;
}
