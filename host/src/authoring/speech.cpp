/*
 * Turns one English sentence into MP3 bytes in two stages. synthesise runs Flite under a
 * process-wide mutex with a voice created once, then passes the samples through shape_speech;
 * encode opens a LAME encoder at Flite's sample rate and feeds it the samples in chunks, checking
 * the stop token and reporting progress between chunks. Progress reaches 0.6 after synthesis and
 * 1.0 after the last chunk, and a cancel returns kRecordingCancelled.
 */
#include "authoring/speech.h"

#include <lame/lame.h>

#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "authoring/speech_shaping.h"

extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_slt(const char* voxdir);
}

namespace tovek {
namespace {

constexpr int kMp3SampleRate = 44100;
constexpr int kMp3Kbps = 64;
constexpr std::size_t kEncodeChunk = 8192;  // samples per LAME call, between two cancel checks
constexpr double kSynthesisShare = 0.6;     // of a recording's progress; encoding takes the rest

// Flite keeps state in its voice; one recording at a time is synthesised with it.
std::mutex& flite_mutex() {
  static std::mutex mutex;
  return mutex;
}

cst_voice* slt_voice() {
  // The static initialiser runs once even under concurrent first calls; a null voice stays null
  // for every later call.
  static cst_voice* voice = [] {
    flite_init();
    return register_cmu_us_slt(nullptr);
  }();
  return voice;
}

struct WaveDeleter {
  void operator()(cst_wave* wave) const { delete_wave(wave); }
};

struct LameDeleter {
  void operator()(lame_global_flags* flags) const { lame_close(flags); }
};
using Lame = std::unique_ptr<lame_global_flags, LameDeleter>;

struct Speech {
  std::vector<std::int16_t> samples;
  int sample_rate = 0;
};

std::expected<Speech, std::string> synthesise(std::string_view english) {
  std::lock_guard lock(flite_mutex());
  cst_voice* voice = slt_voice();
  if (voice == nullptr) return std::unexpected("음성 합성기를 준비하지 못했습니다.");
  // Flite takes a NUL-terminated string, hence the copy; the wave is freed by WaveDeleter on every
  // return.
  std::string text(english);
  std::unique_ptr<cst_wave, WaveDeleter> wave(flite_text_to_wave(text.c_str(), voice));
  // Only non-empty mono waves are accepted, since the encoder is set up for one channel.
  if (!wave || wave->num_samples <= 0 || wave->num_channels != 1) {
    return std::unexpected("문장을 음성으로 만들지 못했습니다.");
  }
  std::span<const std::int16_t> raw(wave->samples, static_cast<std::size_t>(wave->num_samples));
  return Speech{shape_speech(raw, wave->sample_rate), wave->sample_rate};
}

std::expected<Lame, std::string> open_encoder(int input_rate) {
  Lame lame(lame_init());
  if (!lame) return std::unexpected("MP3 인코더를 준비하지 못했습니다.");
  lame_set_in_samplerate(lame.get(), input_rate);
  lame_set_out_samplerate(lame.get(), kMp3SampleRate);
  lame_set_num_channels(lame.get(), 1);
  lame_set_mode(lame.get(), MONO);
  lame_set_brate(lame.get(), kMp3Kbps);
  lame_set_VBR(lame.get(), vbr_off);
  lame_set_findReplayGain(lame.get(), 0);
  lame_set_bWriteVbrTag(lame.get(), 0);  // a tag of the encoder's own with its version in it
  lame_set_write_id3tag_automatic(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) return std::unexpected("MP3 인코더를 준비하지 못했습니다.");
  return lame;
}

std::expected<std::string, std::string> encode(const Speech& speech, std::stop_token stop,
                                               const SpeechProgress& progress) {
  auto lame = open_encoder(speech.sample_rate);
  if (!lame) return std::unexpected(lame.error());
  std::string mp3;
  // LAME's documented worst case per call: 1.25 × samples + 7200 bytes.
  std::vector<unsigned char> buffer(kEncodeChunk * 5 / 4 + 7200);
  const auto& samples = speech.samples;
  for (std::size_t at = 0; at < samples.size(); at += kEncodeChunk) {
    // Checked before every chunk, so a stop is noticed within one chunk of encoding; the finished
    // synthesis is then discarded.
    if (stop.stop_requested()) return std::unexpected(std::string(kRecordingCancelled));
    const auto count = std::min(kEncodeChunk, samples.size() - at);
    // Mono input: LAME reads only the left channel.
    int written =
        lame_encode_buffer(lame->get(), samples.data() + at, nullptr, static_cast<int>(count),
                           buffer.data(), static_cast<int>(buffer.size()));
    if (written < 0) return std::unexpected("MP3로 저장하지 못했습니다.");
    mp3.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(written));
    if (progress) {
      // Maps encoded samples onto the last 40%: after the first 8192 of 20000 samples, 0.6 + 0.4 ×
      // 8192 / 20000 ≈ 0.764.
      progress(kSynthesisShare + (1 - kSynthesisShare) * double(at + count) / samples.size());
    }
  }
  // Flushes the samples LAME still holds and writes the final frame; without it the end of the
  // speech would be missing.
  int written = lame_encode_flush(lame->get(), buffer.data(), static_cast<int>(buffer.size()));
  if (written < 0) return std::unexpected("MP3로 저장하지 못했습니다.");
  mp3.append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(written));
  return mp3;
}

}  // namespace

std::expected<std::string, std::string> record_sentence(std::string_view english,
                                                        std::stop_token stop,
                                                        const SpeechProgress& progress) {
  // Blank input is refused before the Flite lock is taken.
  if (english.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return std::unexpected("녹음할 영어 문장이 비어 있습니다.");
  }
  // Synthesis itself is not interrupted, so the stop is checked once before it starts.
  if (stop.stop_requested()) return std::unexpected(std::string(kRecordingCancelled));
  auto speech = synthesise(english);
  if (!speech) return std::unexpected(speech.error());
  // shape_speech returns no samples when the wave holds no sound above its silence level.
  if (speech->samples.empty()) return std::unexpected("문장을 음성으로 만들지 못했습니다.");
  if (progress) progress(kSynthesisShare);
  return encode(*speech, stop, progress);
}

}  // namespace tovek
