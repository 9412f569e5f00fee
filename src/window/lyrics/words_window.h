#pragma once
// "frmWordsFullScreen": the lyrics pane once more, filling a screen of its own (the second
// one when there is one, or the one chosen in Opzioni). The Karaoke button and F11 show
// and hide it, Escape leaves it; a double click makes it a window and back.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <optional>

#include "lyrics/highlighter.h"
#include "lyrics/lyrics_renderer.h"

class QMenu;
class QScreen;
class QShortcut;

namespace quorvel {

struct AppContext;
struct LyricTimeline;
class LyricsDisplay;

// Where pixel art of `art` goes in `area`: centred, its shape kept, each of its pixels a
// whole block when such blocks fill at least 90% of what fits, else as large as fits.
QRect pixelArtRect(QSize art, QSize area);
// The screen the words window fills: the one named `chosen` when it is there, else the
// first one that is not `mainScreen`, else `mainScreen`.
QScreen* wordsScreen(const QString& chosen, QScreen* mainScreen);

class frmWordsFullScreen : public QWidget {
  Q_OBJECT
 public:
  explicit frmWordsFullScreen(QWidget* parent = nullptr);

  // A highlighted page of `timeline`, drawn by `renderer`, or (without a page) `pane` as it
  // stands, both scaled to the window keeping their proportions, smoothed; or the pane's
  // pixel art `art` (a CD+G screen at its own size), enlarged pixel for pixel to fill it.
  void showPage(const LyricsRenderer* renderer, const LyricTimeline* timeline,
                const HighlightStep& step);
  void showPane(const QImage& pane, const QImage& art = {});
  // The area the pane takes in the window.
  QRectF paneRect() const;

 signals:
  // A double click.
  void fullScreenToggleAsked();
  // Escape.
  void leaveAsked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  const LyricsRenderer* renderer_ = nullptr;
  const LyricTimeline* timeline_ = nullptr;
  std::optional<HighlightStep> step_;
  QImage pane_;
  QImage art_;
  QColor background_{64, 64, 64};
};

class WordsWindow final : public QObject {
 public:
  WordsWindow(AppContext& ctx, LyricsDisplay& display);
  ~WordsWindow() override;

  // The Karaoke button, F11 and the choice of screen in Opzioni.
  void connectSignals();

  // Hides the window when it is shown, else shows it filling its screen.
  void CmdKara_Click();
  // Full screen on and off (the window's double click).
  void toggleFullScreen();
  // Escape: the window goes, the main window has the keys again.
  void leave();
  // The screen option: a screen's name, empty for the second screen when there is one.
  QString chosenScreen();
  void chooseScreen(const QString& name);
  // Follows the lyrics pane: redraws when the pane changed since the last look.
  void follow();

  frmWordsFullScreen& form() { return *form_; }

 private:
  const LyricsRenderer& renderer();
  void fillScreen(QScreen* screen);
  void fillScreenMenu();

  AppContext& ctx_;
  LyricsDisplay& display_;
  QPointer<frmWordsFullScreen> form_;
  std::unique_ptr<LyricsRenderer> renderer_;
  QTimer follow_;
  QPointer<QShortcut> f11_;  // on the main window, which may go first
  QPointer<QMenu> screenMenu_;
  qint64 shownKey_ = 0;
  std::optional<QString> chosenScreen_;  // read from the options file at first need
};

}  // namespace quorvel
