#pragma once
// A song package as a stream: its tracks in one mixer, the package key and tempo sliders
// and the track sliders on them, and where its lyrics come from. The same calls for the
// window, which plays the mixer, and the command line, which pulls it.
#include <QString>
#include <optional>

#include "common/lyric_encoding.h"
#include "model/lyric_timeline.h"
#include "model/track_table.h"
#include "package/package_reader.h"
#include "song/song_streams.h"

namespace quorvel::song {

// The mixer of the extracted tracks, each a tempo stream over its file, with `table`
// filled (a track that cannot be decoded keeps its slot, silent). 0 when no mixer can be
// made. The caller frees the mixer and the track streams.
HSTREAM openPackageMix(const package::PackageTracks& tracks, TrackTable& table, StreamUse use);

// HscrollTempo on every track: whole semitones, a fraction rounded down.
void applyPackageKey(const TrackTable& table, double keySlider);
// Hstempo on every track: percent faster, a fraction rounded down.
void applyPackageTempo(const TrackTable& table, double tempoSlider);
// Slider2(index) on its track (1 loudest … 127 silent).
void applyTrackSlider(const TrackTable& table, int index, double slider);
// Where track `index` of `trackCount` starts its slider when the package plays: 27, and
// the top (silence) for the third of three, the source song the take was sung on.
int startSlider(int index, int trackCount);

// Reads the package's LRC member into `timeline` (left as it was when the file holds no
// time tag), decoded with `lyrics` (what it was decoded with goes to `used`). True when the
// lyric timers are to run; false too when it cannot be read.
bool readPackageLrc(const QString& lrcPath, LyricTimeline& timeline,
                    const LyricEncoding& lyrics = {}, LyricEncoding* used = nullptr);

// A package of exactly three tracks whose third track's bytes hold "SYLT" (the presence
// test of the source song); false for any other package.
bool packageHasSylt(const package::PackageTracks& tracks);
// The timeline of the source song's SYLT frame ("ZZZZ.MP3"); none when it cannot be read.
// What the SYLT reader had to say goes to `notice`.
std::optional<LyricTimeline> packageSyltTimeline(const package::PackageTracks& tracks,
                                                 QString* notice, const LyricEncoding& lyrics = {},
                                                 LyricEncoding* used = nullptr);

// Both of the above.
struct PackageSylt {
  bool hasSylt = false;
  std::optional<LyricTimeline> timeline;  // none when the frame could not be read
  QString notice;                         // what the SYLT reader had to say
  LyricEncoding encoding;                 // what its syllables were decoded with
};
PackageSylt packageSyltLyrics(const package::PackageTracks& tracks,
                              const LyricEncoding& lyrics = {});

// The timeline the player holds while the package plays: its LRC member, replaced by the
// SYLT lyrics of a three-track package when there are any; decoded with `lyrics`, and what
// the lyrics it holds were decoded with goes to `used`.
LyricTimeline packagePlayLyrics(const package::PackageTracks& tracks,
                                const LyricEncoding& lyrics = {}, LyricEncoding* used = nullptr);

}  // namespace quorvel::song
