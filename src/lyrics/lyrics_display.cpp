/*
 * On each timer tick the song's clock is turned into milliseconds, the highlighter says whether a
 * unit is due, and if so a newly drawn page replaces the pane's image. The renderer is built once
 * and kept, so later changes of colour or pane size do not reach it.
 */
#include "lyrics/lyrics_display.h"

#include "app/app_context.h"
#include "app/controls.h"
#include "platform/ui/pause.h"
#include "platform/ui/picture_box.h"

namespace quorvel {

LyricsDisplay::LyricsDisplay(AppContext& ctx) : ctx_(ctx) {}
LyricsDisplay::~LyricsDisplay() = default;

const LyricsRenderer& LyricsDisplay::renderer() {
  // Made at the first page: the colours are settled at start-up, after construction.
  if (!renderer_) {
    // UnsungColor is not taken from the look and keeps its default, black.
    LyricColors colors;
    colors.SungColor = ctx_.lyricsLook.SungColor;
    colors.NextColor = ctx_.lyricsLook.NextColor;
    QSize pane = kLyricsPaneSize;
    if (ctx_.controls && ctx_.controls->Picture3) {
      colors.Background = ctx_.controls->Picture3->backgroundColor();
      pane = ctx_.controls->Picture3->image().size();
    }
    renderer_ = std::make_unique<LyricsRenderer>(pane, colors);
  }
  return *renderer_;
}

void LyricsDisplay::clearPane() {
  if (ctx_.controls && ctx_.controls->Picture3) ctx_.controls->Picture3->clear();
}

void LyricsDisplay::Timer1_Timer() {
  // Letting window events run below may deliver this timer again.
  if (inTick_) return;
  inTick_ = true;
  PlayerState& s = ctx_.state;
  double clockMs = 0;
  if (s.MidiMode) {
    clockMs = LyricHighlighter::lyricClockMs(true, int32_t(s.SyncTick.load()), s.MsPerTick, 0);
  } else {
    // Runs before the clock is read, so the position used is the one after the waiting events were
    // handled.
    ctx_.pause.doEvents();
    clockMs = LyricHighlighter::lyricClockMs(false, 0, 0, s.AudioClock.load());
  }
  // Asked even when there is no pane to draw on; NextUnit goes in by reference, so progress is
  // kept in the player state.
  const std::optional<HighlightStep> step = highlighter_.Timer1(s.Lyrics, clockMs, s.NextUnit);
  if (step && ctx_.controls && ctx_.controls->Picture3) {
    ui::PictureBox* pane = ctx_.controls->Picture3;
    QImage page = renderer().TypeItX5Pic(s.Lyrics, step->Line, step->Text, step->Column);
    QImage& shown = pane->image();
    // The pane's image keeps its size: a page of another size is stretched to it.
    if (page.size() == shown.size())
      shown = std::move(page);
    else
      shown = page.scaled(shown.size());
    pane->refresh();
    if (onDrawn) onDrawn(*step);
  }
  inTick_ = false;
}

}  // namespace quorvel
