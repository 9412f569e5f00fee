#pragma once
// The window side of the highlighter: the Timer1 tick reads the lyric clock, asks the
// highlighter whether a unit is due, and shows the renderer's page in Picture3 in one step.
#include <QProperty>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "lyrics/highlighter.h"
#include "lyrics/lyrics_renderer.h"
#include "window/context/subsystems.h"

class QTimer;

namespace quorvel {

struct AppContext;

// The text of the box a failed drawing of the lyrics pane shows.
QString drawingErrorText(int number, const QString& description);

class LyricsDisplay final : public LyricsPane {
 public:
  explicit LyricsDisplay(AppContext& ctx);
  ~LyricsDisplay();

  // Timer1 tick.
  // The period of one frame of the display, in milliseconds: what Timer1 ticks at.
  static int frameIntervalMs();
  void Timer1_Timer();
  // Ties the display to its frame clock. A MIDI song's lyric clock moves only at its
  // marks: once its first page is up, the clock is parked (a slow tick as a backstop) and
  // each mark heard draws at once; stopped, the clock takes the frame interval again.
  void attachFrameClock(QTimer* timer);
  void markHeard();
  // Reads an audio song's heard position into AudioClock; called at each tick before the
  // clock is read, so the pane never draws from a stale position.
  std::function<void()> readAudioClock;
  // Empties the lyrics pane.
  void clearPane() override;

  LyricHighlighter& highlighter() { return highlighter_; }
  int16_t CurrentLine() const { return highlighter_.CurrentLine; }
  bool ClockStarted() const { return highlighter_.ClockStarted; }

  // Called after a unit's page is in Picture3 (for measurements and tests).
  std::function<void(const HighlightStep&)> onDrawn;

  // The last page drawn: the unit, and the key of Picture3's image right after (the pane
  // has changed since, a clear say, when its key is another).
  struct ShownPage {
    qint64 PaneKey = 0;
    HighlightStep Step;
  };
  const std::optional<ShownPage>& shownPage() const { return shownPage_; }

  // The colours pages are drawn in: the start-up look, or the high-contrast scheme.
  LyricColors colors() const;
  bool highContrast() const { return highContrast_; }
  // Switches the scheme; the page shown is drawn again in the new colours.
  void setHighContrast(bool on);

 private:
  const LyricsRenderer& renderer();
  // Puts the scheme's background into the pane, keeping the pane's own for the way back.
  void showBackground();
  // Draws the unit's page into Picture3; an error number, 0 when it was drawn.
  int drawPage(const HighlightStep& step);

  AppContext& ctx_;
  LyricHighlighter highlighter_;
  std::unique_ptr<LyricsRenderer> renderer_;
  bool inTick_ = false;
  QTimer* frameClock_ = nullptr;
  QPropertyNotifier frameClockStopped_;
  std::optional<ShownPage> shownPage_;
  bool highContrast_ = false;
  // The pane's own background, kept while the high-contrast one stands in for it.
  std::optional<QColor> paneBackground_;
};

}  // namespace quorvel
