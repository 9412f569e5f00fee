#pragma once
// A WAV file to an MP3 file through cLameEncoder, with the settings the end of a
// recording uses: constant 256 kbit/s stereo, the input taken as 44100 Hz.
#include <QString>
#include <optional>

#include "record/encoder_error.h"
#include "record/lame_encoder.h"

namespace quorvel::record {

struct Mp3Settings {
  long preset = LQP_CBR;
  long bitRate = 256;
  long outputMode = BE_MP3_MODE_STEREO;
  long sampleRate = 44100;
};

enum class ExistingMp3 {
  KeepName,  // as the encoder's Mp3File does: an existing name is not taken
  Replace,   // the finished MP3 replaces the file there
};

// Sets the encoder's files and settings and runs Encode. `progress` gets every report;
// nullopt when the MP3 was written, else the error Encode raised (no MP3 is then left,
// and the WAV is never touched).
std::optional<EncodeError> encodeWavToMp3(cLameEncoder& encoder, const QString& wav,
                                          const QString& mp3, const Mp3Settings& settings = {},
                                          EncodeProgress progress = {},
                                          ExistingMp3 existing = ExistingMp3::KeepName);

}  // namespace quorvel::record
