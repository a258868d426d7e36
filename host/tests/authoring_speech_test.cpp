/*
 * Tests record_sentence, which turns English text into an MP3, by decoding its output with LAME's
 * hip decoder and measuring length and loudness. It also checks the refusal of blank text and of a
 * stop already requested. Last, shape_speech is fed synthetic samples whose trimmed and padded
 * size can be counted exactly.
 */
#include <gtest/gtest.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <stop_token>
#include <vector>

#include "authoring/speech.h"
#include "authoring/speech_shaping.h"

namespace tovek {
namespace {

struct Decoded {
  std::vector<short> samples;
  int sample_rate = 0;
};

// Decodes with LAME's own decoder, which knows nothing of how the encoder was set up. The file
// goes in piece by piece; after each piece the decoder gives every frame it can complete.
Decoded decode_mp3(const std::string& mp3) {
  Decoded decoded;
  hip_t hip = hip_decode_init();
  // Room for two frames of 1152 samples per channel. Only the left channel is kept.
  std::vector<short> left(1152 * 2), right(1152 * 2);
  std::vector<unsigned char> bytes(mp3.begin(), mp3.end());
  mp3data_struct header{};
  constexpr std::size_t kPiece = 1024;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    std::size_t fed = std::min(kPiece, bytes.size() - at);
    int n;
    while ((n = hip_decode1_headers(hip, bytes.data() + at, fed, left.data(), right.data(),
                                    &header)) > 0) {
      decoded.samples.insert(decoded.samples.end(), left.begin(), left.begin() + n);
      // Later calls get no new bytes and only drain frames the decoder still holds, so no piece is
      // fed twice.
      fed = 0;
    }
    // The rate comes from whichever frame header the decoder has parsed last.
    if (header.header_parsed) decoded.sample_rate = header.samplerate;
  }
  hip_decode_exit(hip);
  return decoded;
}

double rms(const std::vector<short>& samples, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += double(samples[i]) * samples[i];
  // Root mean square over [from, to), divided by 32768 so that full scale is 1.0.
  return std::sqrt(sum / double(to - from)) / 32768;
}

TEST(RecordSentence, TwelveWordsDecodeToSpeechOfPlausibleLengthAfterAQuietLead) {
  std::vector<double> progress;
  auto mp3 = record_sentence("I usually drink a cup of coffee before I go to work.", {},
                             [&](double fraction) { progress.push_back(fraction); });
  ASSERT_TRUE(mp3) << mp3.error();
  const Decoded decoded = decode_mp3(*mp3);
  ASSERT_EQ(decoded.sample_rate, 44100);
  ASSERT_GT(decoded.samples.size(), 44100u / 10);
  const double seconds = double(decoded.samples.size()) / decoded.sample_rate;
  // Twelve words at a calm pace, plus the pauses around them.
  EXPECT_GT(seconds, 2.0);
  EXPECT_LT(seconds, 8.0);
  EXPECT_GT(rms(decoded.samples, 0, decoded.samples.size()), 0.03) << "speech, not silence";
  // The first tenth of a second (4410 samples) must be quieter than 0.01 of full scale.
  EXPECT_LT(rms(decoded.samples, 0, 44100 / 10), 0.01) << "the recording starts with a pause";
  ASSERT_FALSE(progress.empty());
  // Progress fractions never go down and end at exactly 1.0.
  EXPECT_TRUE(std::ranges::is_sorted(progress));
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST(RecordSentence, BlankTextIsRefused) {
  for (const char* blank : {"", " \n", "\t"}) EXPECT_FALSE(record_sentence(blank)) << blank;
}

TEST(RecordSentence, AStopRequestGivesUpWithTheCancelMessage) {
  std::stop_source stop;
  // The stop is requested before the call, so no speech is made and the cancel message comes back.
  stop.request_stop();
  auto mp3 = record_sentence("This is never spoken.", stop.get_token());
  ASSERT_FALSE(mp3);
  EXPECT_EQ(mp3.error(), kRecordingCancelled);
}

// At 1000 samples per second, the 500 zeros and the 800 samples of amplitude 3 both count as
// silence and are trimmed. The 100 loud samples remain, with 250 zeros before and 350 after. Their
// peak is raised to 0.891 of full scale. A signal that never rises above 2 is all silence and
// comes back empty.
TEST(ShapeSpeech, TrimsSilencePadsEvenlyAndNormalisesThePeak) {
  const int rate = 1000;
  std::vector<std::int16_t> raw(500, 0);           // half a second of silence
  raw.insert(raw.end(), 100, std::int16_t{1000});  // the "speech"
  raw.insert(raw.end(), 800, std::int16_t{3});     // near-silent hiss
  const auto shaped = shape_speech(raw, rate);
  ASSERT_EQ(shaped.size(), 250u + 100u + 350u);
  EXPECT_EQ(shaped[249], 0);
  EXPECT_NEAR(shaped[250], 0.891 * 32767, 1);
  EXPECT_EQ(shaped[350], 0);
  EXPECT_TRUE(shape_speech(std::vector<std::int16_t>(1000, 2), rate).empty());
}

}  // namespace
}  // namespace tovek
