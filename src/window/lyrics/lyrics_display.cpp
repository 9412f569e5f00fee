#include "window/lyrics/lyrics_display.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/ui/dialogs.h"
#include "platform/ui/pause.h"
#include "platform/ui/picture_box.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {

// An image of the pane that cannot be made: the drawing of this tick is dropped silently.
constexpr int kNoPaneImage = 480;
// The parked clock's tick: a mark whose notice went astray is drawn by it.
constexpr int kParkedMs = 500;

}  // namespace

QString drawingErrorText(int number, const QString& description) {
  return QString::number(number) + QStringLiteral("\r\n") + description +
         QStringLiteral("\r\nsub: TypeItX5");
}

LyricsDisplay::LyricsDisplay(AppContext& ctx) : ctx_(ctx) {}
LyricsDisplay::~LyricsDisplay() = default;

LyricColors LyricsDisplay::colors() const {
  if (highContrast_) return highContrastLyricColors();
  // The colours are settled at start-up, after construction: read when a page is drawn.
  LyricColors colors;
  colors.SungColor = ctx_.lyricsLook.SungColor;
  colors.NextColor = ctx_.lyricsLook.NextColor;
  if (ctx_.controls && ctx_.controls->Picture3)
    colors.Background = ctx_.controls->Picture3->backgroundColor();
  return colors;
}

void LyricsDisplay::setHighContrast(bool on) {
  highContrast_ = on;
  if (!ctx_.controls || !ctx_.controls->Picture3) return;
  const ui::PictureBox& pane = *ctx_.controls->Picture3;
  const bool pageShown = shownPage_ && pane.image().cacheKey() == shownPage_->PaneKey;
  showBackground();
  if (pageShown) drawPage(shownPage_->Step);
}

void LyricsDisplay::showBackground() {
  ui::PictureBox* pane = ctx_.controls ? ctx_.controls->Picture3 : nullptr;
  if (!pane) return;
  // Start-up sets the pane's own colour after the scheme is chosen: taken over here.
  const QColor want = highContrast_ ? highContrastLyricColors().Background
                                    : paneBackground_.value_or(pane->backgroundColor());
  if (highContrast_ && pane->backgroundColor() != want) paneBackground_ = pane->backgroundColor();
  if (!highContrast_) paneBackground_.reset();
  if (pane->backgroundColor() != want) {
    pane->setBackgroundColor(want);
    pane->refresh();
  }
}

const LyricsRenderer& LyricsDisplay::renderer() {
  showBackground();
  const LyricColors wanted = colors();
  if (!renderer_ || renderer_->colors() != wanted) {
    QSize pane = kLyricsPaneSize;
    if (ctx_.controls && ctx_.controls->Picture3) pane = ctx_.controls->Picture3->image().size();
    renderer_ = std::make_unique<LyricsRenderer>(pane, wanted);
  }
  return *renderer_;
}

void LyricsDisplay::clearPane() {
  showBackground();
  if (ctx_.controls && ctx_.controls->Picture3) ctx_.controls->Picture3->clear();
}

int LyricsDisplay::frameIntervalMs() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double hz = screen ? screen->refreshRate() : 0.0;
  return hz >= 24.0 && hz <= 500.0 ? std::max(1, int(1000.0 / hz)) : 16;
}

void LyricsDisplay::attachFrameClock(QTimer* timer) {
  frameClock_ = timer;
  if (!timer) return;
  timer->setInterval(frameIntervalMs());
  QObject::connect(timer, &QTimer::timeout, timer, [this] { Timer1_Timer(); });
  frameClockStopped_ = timer->bindableActive().addNotifier([this] {
    if (!frameClock_->isActive()) frameClock_->setInterval(frameIntervalMs());
  });
}

void LyricsDisplay::markHeard() {
  // A stopped clock draws nothing (a paused pane, a song gone).
  if (frameClock_ && frameClock_->isActive() && ctx_.state.MidiMode) Timer1_Timer();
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
    ctx_.pause.doEvents();
    if (readAudioClock) readAudioClock();
    clockMs = LyricHighlighter::lyricClockMs(false, 0, 0, s.AudioClock.load());
  }
  // The timer ticks once a frame of the display: every unit due since the last frame is
  // taken, and the page is drawn once, at the last of them.
  std::optional<HighlightStep> step = highlighter_.Timer1(s.Lyrics, clockMs, s.NextUnit);
  for (std::optional<HighlightStep> more = step; more;
       more = highlighter_.Timer1(s.Lyrics, clockMs, s.NextUnit))
    step = more;
  if (step && ctx_.controls && ctx_.controls->Picture3) {
    // A failed drawing ends this tick's drawing; the next tick draws afresh.
    int error = 0;
    QString description;
    try {
      error = drawPage(*step);
    } catch (const std::bad_alloc&) {
      error = 7;
      description = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
      error = 5;
      description = QString::fromLocal8Bit(e.what());
    }
    if (error != 0 && error != kNoPaneImage) {
      ui::MessageRequest box;
      box.text = drawingErrorText(error, description);
      ctx_.dialogs.messageBox(box);
    }
  }
  if (frameClock_ && frameClock_->isActive()) {
    const int want = s.MidiMode && highlighter_.ClockStarted ? kParkedMs : frameIntervalMs();
    if (frameClock_->interval() != want) frameClock_->setInterval(want);
  }
  inTick_ = false;
}

int LyricsDisplay::drawPage(const HighlightStep& step) {
  ui::PictureBox* pane = ctx_.controls->Picture3;
  QImage page = renderer().TypeItX5Pic(ctx_.state.Lyrics, step.Line, step.Text, step.Column);
  if (page.isNull()) return kNoPaneImage;
  QImage& shown = pane->image();
  if (page.size() == shown.size())
    shown = std::move(page);
  else
    shown = page.scaled(shown.size());
  pane->refresh();
  shownPage_ = ShownPage{std::as_const(shown).cacheKey(), step};
  if (onDrawn) onDrawn(step);
  return 0;
}

}  // namespace quorvel
