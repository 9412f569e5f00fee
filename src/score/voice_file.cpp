/*
 * Decodes a whole audio file into memory as mono samples and runs them through the pitch tracker.
 * readVoice may return samples together with an error when decoding breaks off midway;
 * pitchOfVoice then drops them and returns no estimates.
 */
#include "score/voice_file.h"

#include <string>

#include "common/input_file.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::score {

VoiceFile readVoice(const QString& path) {
  VoiceFile v;
  const std::wstring wide = wideFileName(path);
  const HSTREAM s = BASS_StreamCreateFile(FALSE, wide.c_str(), 0, 0,
                                          BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
  if (!s) {
    v.error = BASS_ErrorGetCode();
    return v;
  }
  std::vector<float> block(2 * 8192);
  for (;;) {
    const DWORD got =
        BASS_ChannelGetData(s, block.data(), DWORD(block.size() * sizeof(float)) | BASS_DATA_FLOAT);
    if (got == ~DWORD{0}) {
      // The end of the stream also arrives as a failed read, so that one code is not kept as an
      // error.
      if (BASS_ErrorGetCode() != BASS_ERROR_ENDED) v.error = BASS_ErrorGetCode();
      break;
    }
    // `got` counts bytes, 8 for each stereo frame: a full block of 65536 bytes holds 8192 frames.
    const size_t frames = got / (2 * sizeof(float));
    for (size_t i = 0; i < frames; ++i) v.mono.push_back(0.5f * (block[2 * i] + block[2 * i + 1]));
    if (got == 0) break;
  }
  BASS_StreamFree(s);
  return v;
}

std::vector<PitchEstimate> pitchOfVoice(const QString& path, int* error) {
  const VoiceFile v = readVoice(path);
  if (error) *error = v.error;
  if (!v.ok()) return {};
  PitchTrackerOptions o;
  o.sampleRate = kVoiceRate;
  return trackPitch(v.mono.data(), v.mono.size(), o);
}

}  // namespace quorvel::score
