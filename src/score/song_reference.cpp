/*
 * Builds what a voice is scored against, either from a MIDI file image or from the pitch heard on
 * a voice track, and picks that track by its name. Both builders apply the same tempo or time
 * factor to the notes and to the lines, handing lyricLines their own conversion to seconds, so the
 * two stay on one timeline.
 */
#include "score/song_reference.h"

#include <QFileInfo>
#include <cmath>

#include "score/midi_melody.h"

namespace quorvel::score {

std::optional<SongReference> midiReference(const QByteArray& image, double msPerTick,
                                           const LyricTimeline& timeline, int semitones,
                                           double tempoFactor) {
  audio::midi::SmfSong song;
  if (!audio::midi::parseSmf(reinterpret_cast<const uint8_t*>(image.constData()),
                             size_t(image.size()), song))
    return std::nullopt;
  auto tickOf = [msPerTick](const LyricEvent& u) {
    // Turns a unit's time back into ticks: at 2.5 ms per tick, 1000 ms is tick 400. Without a
    // positive scale each unit falls on tick 0, which avoids a division by zero.
    return msPerTick > 0 ? int64_t(std::llround(u.Time / msPerTick)) : int64_t(0);
  };
  std::vector<int64_t> syllables;
  for (size_t i = 1; i < timeline.Units.size(); ++i)
    if (!timeline.Units[i].Text.isEmpty()) syllables.push_back(tickOf(timeline.Units[i]));
  const MidiMelody melody = midiMelody(song, syllables, semitones, tempoFactor);
  SongReference r;
  r.notes = melody.notes;
  r.channel = melody.channel;
  // The window's timeline runs at the first tempo; the heard lines follow every tempo.
  r.lines = lyricLines(
      timeline, [&](const LyricEvent& u) { return secondsOfTick(song, tickOf(u)) * tempoFactor; });
  return r;
}

QString voiceTrackOf(const QStringList& trackNames) {
  for (const QString& name : trackNames) {
    // Only the name without folder and last extension is searched, but the full name is returned.
    // The first match in list order wins.
    const QString base = QFileInfo(name).completeBaseName();
    if (base.contains(QLatin1String("vocal"), Qt::CaseInsensitive) ||
        base.contains(QLatin1String("voice"), Qt::CaseInsensitive))
      return name;
  }
  return {};
}

SongReference voiceTrackReference(const std::vector<PitchEstimate>& pitch, double hopSeconds,
                                  const LyricTimeline& timeline, int semitones, double timeFactor) {
  SongReference r;
  r.notes = heardMelody(notesOfPitch(pitch, hopSeconds), semitones, timeFactor);
  // Unit times are in ms: 2000 with a factor of 0.5 gives 1.0 s.
  r.lines = lyricLines(timeline, [&](const LyricEvent& u) { return u.Time / 1000 * timeFactor; });
  return r;
}

}  // namespace quorvel::score
