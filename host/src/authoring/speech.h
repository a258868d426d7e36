#pragma once

#include <expected>
#include <functional>
#include <stop_token>
#include <string>
#include <string_view>

namespace tovek {

// Told how far one recording has come, from 0 to 1.
using SpeechProgress = std::function<void(double fraction)>;

// Records one model sentence as MP3 bytes in the program itself: Flite's cmu_us_slt voice (the
// speaker of the shipped recordings), the silence around the speech trimmed to an even pause,
// the loudness normalised, then LAME at 44.1 kHz mono 64 kbit/s without tags. Safe to call from
// any thread (synthesis itself runs one at a time).
// Stops early when `stop` is requested; the error is a Korean message for the user.
std::expected<std::string, std::string> record_sentence(std::string_view english,
                                                        std::stop_token stop = {},
                                                        const SpeechProgress& progress = {});

// The message of a recording given up because the user asked to stop.
inline constexpr std::string_view kRecordingCancelled = "녹음을 취소했습니다.";

}  // namespace tovek
