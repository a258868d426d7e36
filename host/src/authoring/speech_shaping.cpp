#include "authoring/speech_shaping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tovek {
namespace {

constexpr double kSilenceLevel = 0.003;  // of full scale: quieter than this counts as silence
constexpr double kSoundSeconds = 0.02;   // sound must last this long to end the silence
constexpr double kLeadSeconds = 0.25;
constexpr double kTailSeconds = 0.35;
constexpr double kPeakLevel = 0.891;  // -1 dBFS

bool loud(std::int16_t sample) {
  return std::abs(static_cast<int>(sample)) > kSilenceLevel * 32767;
}

// The index where a run of `run` loud samples begins, scanning from `first` by `step`; the end
// index when there is none. A lone click does not count as the start of speech.
template <typename It>
It first_sound(It first, It last, std::size_t run) {
  std::size_t loud_run = 0;
  for (It it = first; it != last; ++it) {
    loud_run = loud(*it) ? loud_run + 1 : 0;
    if (loud_run >= run) return it - static_cast<std::ptrdiff_t>(run - 1);
  }
  return last;
}

}  // namespace

std::vector<std::int16_t> shape_speech(std::span<const std::int16_t> samples, int sample_rate) {
  const auto run = std::max<std::size_t>(1, static_cast<std::size_t>(kSoundSeconds * sample_rate));
  auto begin = first_sound(samples.begin(), samples.end(), run);
  if (begin == samples.end()) return {};
  auto rbegin = first_sound(samples.rbegin(), samples.rend(), run);
  auto end = rbegin.base();

  int peak = 1;
  for (auto it = begin; it != end; ++it) peak = std::max(peak, std::abs(static_cast<int>(*it)));
  const double gain = kPeakLevel * 32767 / peak;

  std::vector<std::int16_t> shaped(static_cast<std::size_t>(kLeadSeconds * sample_rate), 0);
  shaped.reserve(shaped.size() + static_cast<std::size_t>(end - begin) +
                 static_cast<std::size_t>(kTailSeconds * sample_rate));
  for (auto it = begin; it != end; ++it) {
    shaped.push_back(static_cast<std::int16_t>(std::lround(*it * gain)));
  }
  shaped.resize(shaped.size() + static_cast<std::size_t>(kTailSeconds * sample_rate), 0);
  return shaped;
}

}  // namespace tovek
