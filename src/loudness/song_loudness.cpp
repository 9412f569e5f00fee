/*
 * Opens a song as a BASS decoding channel in the way its kind needs, then pulls it block by block
 * through a loudness meter, as fast as it decodes. The audio, MIDI and package paths differ in
 * what they set up and free; pull() is the loop they share. A result holds either the measured
 * values or a reason, and only pull() marks one as interrupted, which tells the caller to try
 * again.
 */
#include "loudness/song_loudness.h"

#include <QTemporaryDir>
#include <vector>

#include "common/input_file.h"
#include "common/loudness.h"
#include "loudness/loudness_gain.h"
#include "package/audible_tracks.h"
#include "package/package_reader.h"
#include "song/cdg_song.h"
#include "song/package_song.h"
#include "song/song_streams.h"

namespace quorvel::loudness {
namespace {

// Counted from 0, so this is the fourth MIDI channel.
constexpr DWORD kMelodyGuideChannel = 3;

QString bassReason(const QString& what) {
  return QStringLiteral("%1 (BASS error %2)").arg(what).arg(BASS_ErrorGetCode());
}

// A level that is not finite, as the logarithm of silence is not, stays unset instead of being
// passed on as a number.
Measured measuredOf(const Loudness& l) {
  Measured m;
  if (std::isfinite(l.integratedLufs)) m.integratedLufs = l.integratedLufs;
  if (std::isfinite(l.truePeakDb)) m.truePeakDb = l.truePeakDb;
  return m;
}

// Pulls `channel` to its end through a meter. `eachBlock` runs before every block.
template <class Fn>
SongMeasurement pull(DWORD channel, const std::atomic<bool>* stop, Fn eachBlock) {
  SongMeasurement r;
  LoudnessMeter meter;
  // Room for 8192 stereo frames: 16384 floats, 65536 bytes. The stop flag is looked at once per
  // block of this size.
  std::vector<float> buf(2 * 8192);
  for (;;) {
    if (stop && stop->load()) {
      r.error = QStringLiteral("given up");
      return r;
    }
    eachBlock();
    const DWORD got = BASS_ChannelGetData(channel, buf.data(),
                                          DWORD(buf.size() * sizeof(float)) | BASS_DATA_FLOAT);
    // All bits set is BASS's failure value, not a length. The end of the song arrives this way too
    // and is told apart by its error code; an invalid handle means the stream was freed under the
    // loop.
    if (got == ~DWORD{0}) {
      if (BASS_ErrorGetCode() == BASS_ERROR_ENDED) break;
      r.interrupted = BASS_ErrorGetCode() == BASS_ERROR_HANDLE;
      r.error = bassReason(QStringLiteral("decoding stopped"));
      return r;
    }
    // Bytes to frames of two floats: a full block of 65536 / 8 gives 8192.
    meter.add(buf.data(), got / (2 * sizeof(float)));
  }
  r.measured = measuredOf(meter.result());
  return r;
}

SongMeasurement measureAudio(const QString& path, const std::atomic<bool>* stop) {
  const HSTREAM source = song::openAudioFile(path);
  if (!source) return {std::nullopt, bassReason(path + QStringLiteral(": not playable")), false};
  SongMeasurement r = pull(source, stop, [] {});
  BASS_StreamFree(source);
  return r;
}

SongMeasurement measureMidi(const QString& path, const QString& soundFont,
                            const std::atomic<bool>* stop) {
  const QByteArray fontName = localFileName(soundFont);
  // A font handle of our own: its volume is not the playing song's.
  const HSOUNDFONT font = BASS_MIDI_FontInit(fontName.constData(), 0);
  if (!font) return {std::nullopt, bassReason(soundFont + QStringLiteral(": no SoundFont")), false};
  const HSTREAM stream = song::openMidi(path, song::StreamUse::Decode);
  if (!stream) {
    BASS_MIDI_FontFree(font);
    return {std::nullopt, bassReason(path + QStringLiteral(": not playable")), false};
  }
  // Preset -1 takes all the presets of the font, with 0 as the base bank.
  const BASS_MIDI_FONT entry{font, -1, 0};
  BASS_MIDI_StreamSetFonts(stream, &entry, 1);
  BASS_MIDI_FontSetVolume(font, 0.5f);
  // The window holds the melody guide silent after a load, over the file's own volumes.
  SongMeasurement r = pull(stream, stop, [stream] {
    // Sent again before each block, since a volume event in the file would otherwise bring the
    // channel back for the rest of the song.
    BASS_MIDI_StreamEvent(stream, kMelodyGuideChannel, MIDI_EVENT_VOLUME, 0);
  });
  // The stream goes before the font it renders with.
  BASS_StreamFree(stream);
  BASS_MIDI_FontFree(font);
  return r;
}

SongMeasurement measurePackage(const QString& path, const std::atomic<bool>* stop) {
  // Its destructor removes the folder with the extracted tracks, so it has to outlive the streams
  // freed at the end.
  QTemporaryDir work;
  if (!work.isValid()) return {std::nullopt, QStringLiteral("no temporary folder"), false};
  package::DecryptOptions options;
  // Answers that there is no password instead of asking for one, as this may run on a background
  // thread.
  options.password = [] { return std::optional<QString>(); };
  options.log = [](const QString&) {};
  const package::PackageTracks tracks = package::Decrypt(path, work.path(), options);
  if (!tracks.extracted) return {std::nullopt, tracks.error, false};
  // Without the password the mix is not the one the window plays.
  if (!tracks.skipped.empty())
    return {std::nullopt, QStringLiteral("members left out: not measured"), false};
  TrackTable table;
  const HSTREAM mixer = song::openPackageMix(tracks, table, song::StreamUse::Decode);
  if (!mixer) return {std::nullopt, bassReason(QStringLiteral("no mixer")), false};
  // The sliders are set before the audible tracks are counted and the first block is pulled, so
  // the whole mix is measured at its starting levels.
  for (int i = 0; i < table.TrackCount; ++i)
    song::applyTrackSlider(table, i, song::startSlider(i, table.TrackCount));
  SongMeasurement r;
  if (package::markAudible(table) == 0)
    r.measured = Measured{};  // nothing heard: a mix of silence
  else
    r = pull(mixer, stop, [] {});
  BASS_StreamFree(mixer);
  for (const HSTREAM t : table.TrackStreams)
    if (t) BASS_StreamFree(t);
  return r;
}

}  // namespace

// A MIDI song is rendered at its starting volume already, so nothing is added; the other kinds,
// packages included, get the audio slider's starting level.
double heardOffsetDb(SongKind kind) {
  return kind == SongKind::Midi ? 0.0 : kAudioSliderStartDb;
}

SongMeasurement measureSong(const QString& path, const QString& soundFont,
                            const std::atomic<bool>* stop) {
  switch (songKind(path)) {
    case SongKind::Midi:
      return measureMidi(path, soundFont, stop);
    case SongKind::Package:
      return measurePackage(path, stop);
    default:
      break;
  }
  if (!song::namesCdgSong(path)) return measureAudio(path, stop);
  // Lives until measureAudio() has returned, as the audio found may lie inside this folder.
  QTemporaryDir unpacked;
  const song::CdgLookup found = song::findCdgSong(path, unpacked.path());
  if (!found.song) return {std::nullopt, found.error, false};
  return measureAudio(found.song->audio, stop);
}

}  // namespace quorvel::loudness
