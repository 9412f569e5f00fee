// Real karaoke files: the melody channel chosen is one whose notes start with the sung
// syllables, through every tempo change of the file and the lyric timeline the player
// builds.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>

#include "midi/karaoke_load.h"
#include "platform/audio/quorvel_audio.h"
#include "score/midi_melody.h"
#include "score/song_reference.h"
#include "testdata.h"

namespace quorvel::score {
namespace {

TEST(MelodyOfRealSongs, TheChosenChannelStartsNotesWithTheSyllables) {
  QUORVEL_REQUIRE_TESTDATA();
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  struct Case {
    const char* file;
    double share;  // of the syllables that have a note-on of the channel within 30 ms
  };
  const Case cases[] = {
      {"midi/dwm__BOLTON.How_i_supposed_to_live_k.mid", 0.99},  // 40 tempo changes
      {"midi/dwm__STEVENS.Wild_word_k.mid", 0.99},
      {"midi/dwm__bette_davis_eyes.mid", 0.85},
      {"midi/dwm__TakeABow.mid", 0.99},  // a truncated track, junk after it
      {"midi/jazzsoft__test-karaoke-kar.mid", 0.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = QString::fromStdString(quorvel::testing::testdataFile(c.file).string());
    const KaraokeLoad load = GetKaraoke(path);
    const LyricTimeline& tl = load.Words.Timeline;
    ASSERT_TRUE(tl.Ready);
    const std::optional<SongReference> ref =
        midiReference(load.Facts.FileImage, load.Facts.MsPerTick, tl, 0, 1.0);
    ASSERT_TRUE(ref);
    ASSERT_TRUE(ref->scorable());
    audio::midi::SmfSong song;
    const QByteArray& image = load.Facts.FileImage;
    ASSERT_TRUE(audio::midi::parseSmf(reinterpret_cast<const uint8_t*>(image.constData()),
                                      size_t(image.size()), song));
    std::vector<double> onsets;
    for (const MelodyNote& n : ref->notes) onsets.push_back(n.start);
    int sung = 0, met = 0;
    for (size_t i = 1; i < tl.Units.size(); ++i) {
      if (tl.Units[i].Text.trimmed().isEmpty()) continue;
      ++sung;
      const double at = secondsOfTick(song, std::llround(tl.Units[i].Time / load.Facts.MsPerTick));
      const auto it = std::lower_bound(onsets.begin(), onsets.end(), at - 0.03);
      if (it != onsets.end() && *it <= at + 0.03) ++met;
    }
    EXPECT_GE(double(met) / sung, c.share) << met << " of " << sung;
  }
  BASS_Free();
}

}  // namespace
}  // namespace quorvel::score
