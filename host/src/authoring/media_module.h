#pragma once

#include <expected>
#include <stop_token>
#include <string>
#include <string_view>

#include "authoring/speech.h"

namespace tovek {

// The recording and drawing of made units (Flite, LAME, librsvg and cairo, some sixty shared
// libraries) as a module of their own, which the command-line program loads only when a
// command makes a unit: every other command starts without them.
struct MediaFunctions {
  std::expected<std::string, std::string> (*record_sentence)(std::string_view english,
                                                             std::stop_token stop,
                                                             const SpeechProgress& progress);
  std::expected<std::string, std::string> (*render_png)(std::string_view svg);
};

// The module's file, beside the program, and the one function it exports.
inline constexpr char kMediaModuleFile[] = "libtovek-media.so";
inline constexpr char kMediaFunctionsSymbol[] = "tovek_media_functions";

}  // namespace tovek
