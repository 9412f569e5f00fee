#pragma once
// Where the lyrics go besides the lyrics pane: the printer ("Print Lyrics") and the words
// window for a second screen, made and wired together for one main window.
#include <QObject>

#include "lyrics/lyrics_printing.h"
#include "lyrics/words_window.h"

namespace quorvel {

struct AppContext;
class LyricsDisplay;

struct LyricsOutputs {
  LyricsOutputs(AppContext& ctx, LyricsDisplay& display);
  // "Print Lyrics", the Karaoke button and F11.
  void connectSignals();

  AppContext& ctx;
  LyricsPrinting printing;
  WordsWindow words;
  QObject guard;  // last member, gone first: no signal reaches the objects above after
};

}  // namespace quorvel
