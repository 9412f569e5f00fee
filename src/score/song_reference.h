#pragma once
// What a song is scored against, as heard: the melody notes and the lyric lines, with the
// key and tempo the song plays at. The window and quorvel-cli build it the same way.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "model/lyric_timeline.h"
#include "score/melody.h"
#include "score/scorer.h"

namespace quorvel::score {

struct SongReference {
  std::vector<MelodyNote> notes;
  std::optional<int> channel;  // a MIDI song's melody channel
  std::vector<LyricLine> lines;
  bool scorable() const { return singable(notes); }
};

// A MIDI song from its file image and its lyric timeline (unit times are ticks times
// `msPerTick`), `semitones` up and every tempo times `tempoFactor`. Nullopt when the
// image is no MIDI file.
std::optional<SongReference> midiReference(const QByteArray& image, double msPerTick,
                                           const LyricTimeline& timeline, int semitones,
                                           double tempoFactor);

// A package's voice track: the name among its tracks that says it is the voice
// ("vocaltrack.MP3" as a recorded take names it; "voice" or "vocal" in any case), or
// empty when none does.
QString voiceTrackOf(const QStringList& trackNames);

// The voice track's pitch as the melody, with the package's lyric timeline (unit times in
// ms), `semitones` up and the times multiplied by `timeFactor`.
SongReference voiceTrackReference(const std::vector<PitchEstimate>& pitch, double hopSeconds,
                                  const LyricTimeline& timeline, int semitones, double timeFactor);

// The timeline's lines that have text, each at its first syllable, at `seconds(unit)`.
template <typename Seconds>
std::vector<LyricLine> lyricLines(const LyricTimeline& timeline, Seconds seconds) {
  std::vector<LyricLine> out;
  int last = 0;
  for (size_t i = 1; i < timeline.Units.size(); ++i) {
    const LyricEvent& u = timeline.Units[i];
    if (u.Line <= last || u.Line >= timeline.Lines.size()) continue;
    last = u.Line;
    const QString text = timeline.Lines[u.Line].trimmed();
    if (!text.isEmpty()) out.push_back({seconds(u), text.toStdString()});
  }
  return out;
}

}  // namespace quorvel::score
