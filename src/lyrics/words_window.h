#pragma once
// "frmWordsFullScreen": the lyrics pane once more, in a resizable window of its own for a
// second screen, scaled to the window. The Karaoke button and F11 show and hide it; a
// double click switches full screen on and off.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "lyrics/highlighter.h"
#include "lyrics/lyrics_renderer.h"

class QShortcut;

namespace quorvel {

struct AppContext;
struct LyricTimeline;
class LyricsDisplay;

class frmWordsFullScreen : public QWidget {
  Q_OBJECT
 public:
  explicit frmWordsFullScreen(QWidget* parent = nullptr);

  // A highlighted page of `timeline`, drawn by `renderer`, or (without a page) `pane` as it
  // stands, both scaled to the window keeping their proportions; pixel art is enlarged
  // pixel for pixel, anything else smoothed.
  void showPage(const LyricsRenderer* renderer, const LyricTimeline* timeline,
                const HighlightStep& step);
  void showPane(const QImage& pane, bool pixelArt = false);
  // The area the pane takes in the window.
  QRectF paneRect() const;

 signals:
  // A double click, or Escape while full screen.
  void fullScreenToggleAsked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const LyricsRenderer* renderer_ = nullptr;
  const LyricTimeline* timeline_ = nullptr;
  std::optional<HighlightStep> step_;
  QImage pane_;
  bool pixelArt_ = false;
  QColor background_{64, 64, 64};
};

class WordsWindow final : public QObject {
 public:
  WordsWindow(AppContext& ctx, LyricsDisplay& display);
  ~WordsWindow() override;

  // The Karaoke button and F11.
  void connectSignals();

  // Hides the window when it is shown, else shows it.
  void CmdKara_Click();
  // Full screen on and off (the window's double click).
  void toggleFullScreen();
  // Follows the lyrics pane: redraws when the pane changed since the last look.
  void follow();

  frmWordsFullScreen& form() { return *form_; }

 private:
  const LyricsRenderer& renderer();
  void place();

  AppContext& ctx_;
  LyricsDisplay& display_;
  QPointer<frmWordsFullScreen> form_;
  std::unique_ptr<LyricsRenderer> renderer_;
  QTimer follow_;
  QPointer<QShortcut> f11_;  // on the main window, which may go first
  qint64 shownKey_ = 0;
  QRect normalGeometry_;  // the window's place before full screen
  bool placed_ = false;
};

}  // namespace quorvel
