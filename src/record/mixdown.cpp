/*
 * Pulls decoded PCM out of a BASS mixer in blocks and stores it as a WAV file, and builds,
 * measures and frees the mixers and streams this needs. A caller makes a mixer, adds sources, runs
 * mixToWav, then frees sources and mixer itself. The stream makers return 0 on failure, and the
 * freeing and percentage functions skip 0 handles, so an absent source needs no special case.
 */
#include "record/mixdown.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <string>

#include "common/input_file.h"
#include "common/output_file.h"
#include "record/wav_header.h"

namespace quorvel::record {

MixdownOutcome mixToWav(HSTREAM mixer, const QString& target, const bool& running,
                        const MixStep& step) {
  MixdownOutcome result;
  BASS_CHANNELINFO info{};
  PcmFormat format;
  if (BASS_ChannelGetInfo(mixer, &info)) {
    format.channels = uint16_t(info.chans ? info.chans : 2);
    format.sampleRate = info.freq ? info.freq : 44100;
    format.bits = info.origres == 8 ? 8 : 16;
  }
  // The layer always hands out 16-bit stereo from a mixer that is not floating point.
  format.channels = 2;
  format.bits = 16;
  OutputFile out(target);
  QString why;
  // The length is known only after the loop, so a header with zero sizes holds the place and the
  // two size fields are overwritten at the end.
  const auto header = pcmWavHeader(format, 0, 0);
  if (!out.open(&why) || !out.write(header.data(), header.size(), &why)) {
    result.error = why;
    return result;
  }
  std::array<uint8_t, kMixBlockBytes> block{};
  uint64_t data = 0;
  // The RIFF size is data + 36 and must fit 32 bits, so the audio may reach 4294967259 bytes.
  constexpr uint64_t kMaxData = 0xFFFFFFFFull - 36;
  // `running` is a reference: code run inside `step` can clear it, and the loop then ends with
  // what was mixed so far kept as a finished file.
  while (running && BASS_ChannelIsActive(mixer) != BASS_ACTIVE_STOPPED) {
    const DWORD got = BASS_ChannelGetData(mixer, block.data(), kMixBlockBytes);
    // The error value is all ones. It must be caught before it is used as a length, or it would
    // trip the size limit below even with no data written.
    if (got == ~DWORD{0}) break;  // ended
    if (data + got > kMaxData) {
      result.error = QStringLiteral("cannot write %1: a WAV file holds at most 4 GiB").arg(target);
      out.discard();
      return result;
    }
    if (got > 0 && !out.write(block.data(), got, &why)) {
      result.error = why;
      out.discard();
      return result;
    }
    data += got;
    const auto position = uint32_t(BASS_ChannelGetPosition(mixer, BASS_POS_BYTE));
    // The block is already written and counted here, so leaving at this point keeps it in the
    // file.
    if (step && !step(position)) break;
    // Tested after the step, so the step still sees the last position, and an active mixer that
    // yields nothing cannot spin the loop.
    if (got == 0) break;
  }
  const auto sizes = pcmWavHeader(format, uint32_t(data + 36), uint32_t(data));
  // One block of 20000 bytes gives 20036 at offset 4 and 20000 at offset 40. The commit comes
  // last, so the target never gets a file with zero sizes.
  if (!out.seek(4, &why) || !out.write(&sizes[4], 4, &why) || !out.seek(40, &why) ||
      !out.write(&sizes[40], 4, &why) || !out.commit(&why)) {
    result.error = why;
    out.discard();
    return result;
  }
  result.written = true;
  result.dataBytes = uint32_t(data);
  return result;
}

HSTREAM makeDecodingMixer() {
  return BASS_Mixer_StreamCreate(44100, 2, BASS_STREAM_DECODE | BASS_MIXER_END);
}

HSTREAM addFileSource(HSTREAM mixer, const QString& path) {
  if (path.isEmpty() || !QFile::exists(path)) return 0;
  const std::wstring wide = wideFileName(path);
  const HSTREAM s = BASS_StreamCreateFile(FALSE, wide.c_str(), 0, 0,
                                          BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
  if (!s) return 0;
  if (!BASS_Mixer_StreamAddChannel(mixer, s, 0)) {
    BASS_StreamFree(s);
    return 0;
  }
  return s;
}

HSTREAM addTempoSource(HSTREAM mixer, const QString& path) {
  if (path.isEmpty() || !QFile::exists(path)) return 0;
  const std::wstring wide = wideFileName(path);
  const HSTREAM s = BASS_StreamCreateFile(FALSE, wide.c_str(), 0, 0,
                                          BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_UNICODE);
  if (!s) return 0;
  // From here the tempo stream owns the file stream: once this succeeds, freeing `t` alone is
  // enough, while on failure `s` must still be freed by hand.
  const HSTREAM t = BASS_FX_TempoCreate(s, BASS_STREAM_DECODE | BASS_FX_FREESOURCE);
  if (!t) {
    BASS_StreamFree(s);
    return 0;
  }
  if (!BASS_Mixer_StreamAddChannel(mixer, t, 0)) {
    BASS_StreamFree(t);
    return 0;
  }
  return t;
}

RecordingMix makeRecordingMixer(const QString& backing, const QString& voice) {
  RecordingMix m;
  m.mixer = makeDecodingMixer();
  if (!m.mixer) return m;
  m.backing = addFileSource(m.mixer, backing);
  m.voice = addFileSource(m.mixer, voice);
  if (!m.backing && !m.voice) {
    // A mixer without sources never ends: nothing to mix is an empty file.
    BASS_StreamFree(m.mixer);
    m.mixer = 0;
  }
  return m;
}

void RecordingMix::free() {
  freeMixer(mixer, {backing, voice});
  // Cleared handles make a second call do nothing.
  mixer = backing = voice = 0;
}

void freeMixer(HSTREAM mixer, std::initializer_list<HSTREAM> sources) {
  for (HSTREAM s : sources)
    if (s) BASS_StreamFree(s);
  if (mixer) BASS_StreamFree(mixer);
}

int mixPercent(HSTREAM mixer, uint32_t position, std::initializer_list<HSTREAM> sources,
               double capSeconds) {
  double longest = 0;
  for (HSTREAM src : sources) {
    if (!src) continue;
    const QWORD bytes = BASS_ChannelGetLength(src, BASS_POS_BYTE);
    if (bytes == ~QWORD{0}) continue;
    double seconds = BASS_ChannelBytes2Seconds(src, bytes);
    float tempo = 0;
    // A source without a tempo attribute keeps its plain length. A 200 s file at tempo 25 lasts
    // 200 / 1.25 = 160 s, and a tempo of -100 would divide by zero.
    if (BASS_ChannelGetAttribute(src, BASS_ATTRIB_TEMPO, &tempo) && tempo > -100)
      seconds /= 1 + double(tempo) / 100;
    longest = std::max(longest, seconds);
  }
  longest = std::min(longest, capSeconds);
  // With no source of known length there is nothing to divide by.
  if (longest <= 0) return 0;
  const double done = BASS_ChannelBytes2Seconds(mixer, position);
  return int(std::clamp(100 * done / longest, 0.0, 100.0));
}

}  // namespace quorvel::record
