/*
 * Loads the caller's encoder with both paths and the settings, runs one encoding and turns a
 * thrown EncodeError into the return value.
 */
#include "record/wav_to_mp3.h"

namespace quorvel::record {

std::optional<EncodeError> encodeWavToMp3(cLameEncoder& encoder, const QString& wav,
                                          const QString& mp3, const Mp3Settings& settings,
                                          EncodeProgress progress, ExistingMp3 existing) {
  encoder.setWavFile(wav);
  if (existing == ExistingMp3::Replace)
    encoder.replaceMp3File(mp3);
  else
    encoder.setMp3File(mp3);
  encoder.setEncodingPreset(settings.preset);
  encoder.setBitRate(settings.bitRate);
  encoder.setOutputMode(settings.outputMode);
  encoder.setSampleRate(settings.sampleRate);
  encoder.Progress = std::move(progress);
  try {
    encoder.Encode();
  } catch (const EncodeError& e) {
    // The encoder outlives this call, so the callback is cleared on the error path too and cannot
    // run later with captures that are gone.
    encoder.Progress = {};
    return e;
  }
  encoder.Progress = {};
  return std::nullopt;
}

}  // namespace quorvel::record
