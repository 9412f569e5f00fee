#pragma once
// Signals, WAV files and measurements for the audio layer tests.
#include <gtest/gtest.h>
#include <lame/lame.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/quorvel_audio.h"
#include "testdata.h"
#include "wav_reader.h"

namespace audiotest {

constexpr double kPi = 3.14159265358979323846;

inline std::vector<float> sine(double hz, double seconds, double amp = 0.5, int rate = 44100) {
  const auto n = static_cast<size_t>(seconds * rate);
  std::vector<float> v(n * 2);
  for (size_t i = 0; i < n; ++i) {
    const auto s = static_cast<float>(amp * std::sin(2 * kPi * hz * static_cast<double>(i) / rate));
    v[2 * i] = v[2 * i + 1] = s;
  }
  return v;
}

// Writes interleaved frames to a WAV file (16-bit PCM unless asFloat). Tests running in
// parallel processes write the same names: each file appears whole, by a rename.
inline std::string writeWav(const std::string& name, const std::vector<float>& frames,
                            int rate = 44100, int chans = 2, bool asFloat = false) {
  const auto path = (quorvel::testing::artifactsDir() / name).string();
  const std::string part = path + ".part" + std::to_string(::getpid());
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = chans;
  info.format = SF_FORMAT_WAV | (asFloat ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16);
  SNDFILE* sf = sf_open(part.c_str(), SFM_WRITE, &info);
  EXPECT_NE(sf, nullptr) << sf_strerror(nullptr);
  if (!sf) return path;
  sf_writef_float(sf, frames.data(),
                  static_cast<sf_count_t>(frames.size() / static_cast<size_t>(chans)));
  sf_close(sf);
  std::filesystem::rename(part, path);
  return path;
}

// Encodes stereo float frames to an MP3 with a LAME/Xing tag (gapless information).
inline std::string writeMp3(const std::string& name, const std::vector<float>& st,
                            int rate = 44100) {
  const auto path = (quorvel::testing::artifactsDir() / name).string();
  lame_t gf = lame_init();
  lame_set_in_samplerate(gf, rate);
  lame_set_out_samplerate(gf, rate);
  lame_set_num_channels(gf, 2);
  lame_set_brate(gf, 128);
  lame_set_quality(gf, 5);
  lame_set_bWriteVbrTag(gf, 1);
  EXPECT_GE(lame_init_params(gf), 0);
  const std::string part = path + ".part" + std::to_string(::getpid());
  FILE* f = std::fopen(part.c_str(), "wb+");
  std::vector<unsigned char> out(st.size() + 16384);
  const int frames = static_cast<int>(st.size() / 2);
  int n = lame_encode_buffer_interleaved_ieee_float(gf, st.data(), frames, out.data(),
                                                    static_cast<int>(out.size()));
  std::fwrite(out.data(), 1, static_cast<size_t>(n), f);
  n = lame_encode_flush(gf, out.data(), static_cast<int>(out.size()));
  std::fwrite(out.data(), 1, static_cast<size_t>(n), f);
  lame_mp3_tags_fid(gf, f);
  std::fclose(f);
  lame_close(gf);
  std::filesystem::rename(part, path);
  return path;
}

using quorvel::testing::readWav;

// Pulls a DECODE channel to its end as float frames.
inline std::vector<float> decodeAll(DWORD h, size_t maxFrames = 44100 * 120) {
  std::vector<float> out;
  std::vector<float> buf(4096 * 2);
  // The limit is tested between reads, so the result can run past maxFrames by part of one block.
  // It also ends the loop for a channel that repeats forever.
  while (out.size() / 2 < maxFrames) {
    const DWORD got =
        BASS_ChannelGetData(h, buf.data(), BASS_DATA_FLOAT | static_cast<DWORD>(buf.size() * 4));
    // BASS reports failure as 0xFFFFFFFF; otherwise the value is a byte count, hence the division
    // by 4 for floats.
    if (got == 0xFFFFFFFF || got == 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + got / 4);
  }
  return out;
}

// Frequency of the left channel from interpolated rising zero crossings in [from, to).
inline double measureHz(const std::vector<float>& st, size_t from, size_t to, int rate = 44100) {
  double first = -1, last = -1;
  int count = 0;
  to = std::min(to, st.size() / 2);
  for (size_t i = from + 1; i < to; ++i) {
    const float a = st[2 * (i - 1)], b = st[2 * i];
    if (a < 0 && b >= 0) {
      // With a = -0.25 and b = 0.75 the crossing lies 0.25 of a frame after i - 1. The test above
      // guarantees a < b, so the divisor is not zero.
      const double t = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = t;
      last = t;
      ++count;
    }
  }
  if (count < 2) return 0;
  // Crossings enclose one period fewer than their number: 11 of them over 1000 frames give 10 *
  // 44100 / 1000 = 441 Hz.
  return (count - 1) * rate / (last - first);
}

inline bool waitFor(const std::function<bool()>& cond, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // One last look, for a condition that came true during the final sleep.
  return cond();
}

// Null output device for the duration of a test.
struct NullDevice {
  NullDevice() { EXPECT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode(); }
  ~NullDevice() { BASS_Free(); }
};

}  // namespace audiotest
