#pragma once
// Where the lyrics go besides the lyrics pane: the printer ("Print Lyrics") and the words
// window for a second screen, and the colours of both and the pane, made and wired together
// for one main window.
#include <QObject>

#include "window/lyrics/lyric_colour_option.h"
#include "window/lyrics/lyrics_printing.h"
#include "window/lyrics/words_window.h"

namespace quorvel {

struct AppContext;
class LyricsDisplay;

struct LyricsOutputs {
  LyricsOutputs(AppContext& ctx, LyricsDisplay& display);
  // "Print Lyrics", the Karaoke button, F11 and "Colori Testo".
  void connectSignals();

  AppContext& ctx;
  LyricsPrinting printing;
  WordsWindow words;
  LyricColourOption colours;
  QObject guard;  // last member, gone first: no signal reaches the objects above after
};

}  // namespace quorvel
