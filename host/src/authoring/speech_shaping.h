#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tovek {

// Makes synthesised speech sound like the shipped recordings: the near-silence the synthesiser
// leaves at both ends cut away, an even pause added before and after (players that start or stop
// abruptly then clip nothing), and the peak raised to -1 dBFS. Empty when there is no sound.
std::vector<std::int16_t> shape_speech(std::span<const std::int16_t> samples, int sample_rate);

}  // namespace tovek
