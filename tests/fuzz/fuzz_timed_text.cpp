// Time-tagged text on arbitrary bytes: the timeline's bounds, the sung-part search on its
// lines, and the pages of its first and last units as the lyrics pane lays them out.
#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "common/text_codec.h"
#include "lyrics/lyrics_renderer.h"
#include "lyrics/timed_text.h"

namespace {
// The pane measures text with the window's fonts.
const quorvel::LyricsRenderer& renderer() {
  static int argc = 1;
  static char name[] = "fuzz_timed_text";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  static const quorvel::LyricsRenderer r;
  return r;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QString text =
      quorvel::decodeFileText(std::string_view(reinterpret_cast<const char*>(data), size));
  quorvel::LyricTimeline tl;
  quorvel::Show_Lyrics(text, tl);
  if (tl.LastLine != tl.Lines.size() - 1 || tl.Units.size() != size_t(tl.Lines.size()))
    __builtin_trap();
  if (tl.Units.size() > size_t(quorvel::kMaxTimedUnits) + 1) __builtin_trap();
  qsizetype chars = 0;
  for (size_t i = 1; i < tl.Units.size(); ++i) {
    const quorvel::LyricEvent& e = tl.Units[i];
    chars += e.Length;
    if (e.Length > quorvel::kMaxTimedLineChars) __builtin_trap();
    const QString sung =
        quorvel::LyricsRenderer::sungPart(tl.Lines[e.Line], e.Text, int32_t(i % 7));
    if (sung.size() > tl.Lines[e.Line].size()) __builtin_trap();
  }
  if (chars > quorvel::kMaxTimedTextChars) __builtin_trap();
  const size_t last = tl.Units.size() - 1;
  for (size_t i : {size_t(0), std::min<size_t>(1, last), std::min<size_t>(2, last), last}) {
    const quorvel::LyricEvent& e = tl.Units[i];
    for (const auto& slot : renderer().layout(tl, e.Line, e.Text, e.Column))
      if (slot.Sung.size() > slot.Text.size()) __builtin_trap();
  }
  return 0;
}
