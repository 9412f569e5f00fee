// Song facts and the lyric mark scan on arbitrary bytes: the file image goes to the
// finders, and the same bytes split at NUL into marks go to the line rules.
#include <cstddef>
#include <cstdint>

#include "midi/lyric_marks.h"
#include "midi/song_facts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray image(reinterpret_cast<const char*>(data), qsizetype(size));
  const quorvel::SongFacts facts = quorvel::readSongFacts(image);
  if (facts.TitleText.size() != 30 || facts.ArtistText.size() != 20 || facts.TempoText.size() != 3)
    __builtin_trap();

  quorvel::LyricMarks marks;
  marks.Opened = true;
  uint32_t tick = 0;
  for (const QByteArray& text : image.split('\0')) {
    tick += text.isEmpty() ? 0 : uint8_t(text[0]);
    (size % 2 ? marks.Lyrics : marks.Texts).push_back({0, tick, tick, text});
  }
  const quorvel::PreparedWords words = quorvel::PrepareWordsForDisplay(marks, facts.MsPerTick);
  const quorvel::LyricTimeline& tl = words.Timeline;
  if (tl.Units.size() > size_t(quorvel::kMaxMidiUnits) + 1) __builtin_trap();
  for (size_t i = 1; i < tl.Units.size(); ++i) {
    const quorvel::LyricEvent& e = tl.Units[i];
    if (e.Line < 0 || e.Line > tl.LastLine || e.Line >= tl.Lines.size()) __builtin_trap();
  }
  return 0;
}
