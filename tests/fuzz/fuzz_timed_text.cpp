// Time-tagged text on arbitrary bytes, and the sung-part search on its lines.
#include <cstddef>
#include <cstdint>

#include "common/text_codec.h"
#include "lyrics/lyrics_renderer.h"
#include "lyrics/timed_text.h"

// Decodes the bytes to text, builds a timeline from it, checks its shape, then looks for the sung
// part from unit 1 on.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      quorvel::decodeFileText(std::string_view(reinterpret_cast<const char*>(data), size));
  quorvel::LyricTimeline tl;
  quorvel::Show_Lyrics(text, tl);
  // Units and lines pair up: three lines need LastLine 2 and three units.
  if (tl.LastLine != tl.Lines.size() - 1 || tl.Units.size() != size_t(tl.Lines.size()))
    __builtin_trap();
  for (size_t i = 1; i < tl.Units.size(); ++i) {
    const quorvel::LyricEvent& e = tl.Units[i];
    // The last argument cycles through 0 to 6, so unit 8 passes 1.
    const QString sung =
        quorvel::LyricsRenderer::sungPart(tl.Lines[e.Line], e.Text, int32_t(i % 7));
    if (sung.size() > tl.Lines[e.Line].size()) __builtin_trap();
  }
  return 0;
}
