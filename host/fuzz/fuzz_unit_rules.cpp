// The unit-identifier and file-name rules on arbitrary text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "library/unit_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto key = tovek::unit_key(text);
  // A key is its own key: units are matched by comparing keys.
  if (tovek::unit_key(key) != key) std::abort();
  if (tovek::unit_number(text) != tovek::unit_number(key)) std::abort();
  if (tovek::trim_white_space(text).size() > text.size()) std::abort();
  (void)tovek::image_unit(text);
  (void)tovek::audio_key(text);
  return 0;
}
