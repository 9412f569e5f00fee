/*
 * Mirrors the lyrics pane in a window of its own. While that window is up, a short timer calls
 * follow(), which compares the cache key of the pane's image with the last one taken and hands the
 * form either a page to draw at its own size or the pane's picture to enlarge. The form only
 * paints and reports Escape and double clicks by signal; WordsWindow decides about showing, hiding
 * and screens. The form keeps bare pointers to the renderer and the timeline, so both must outlive
 * its use of them.
 */
#include "window/lyrics/words_window.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <utility>

#include "appdata/options_file.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture_box.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"
#include "window/lyrics/lyrics_display.h"

namespace quorvel {

namespace {

constexpr int kFollowMs = 10;  // well below a syllable, far above a frame's work
const QString kScreenOption = QStringLiteral("display/wordsScreen");

}  // namespace

// Centres the art in the area, scaled by a whole number when that keeps at least 90% of the
// largest fit. Art of 300 x 216 in 1280 x 700 fits 3.24 times; 3 is above 2.92, so it becomes 900
// x 648 at (190, 26). In 1366 x 768 it fits 3.56 times; 3 is below 3.2, so the full fit gives 1067
// x 768. An empty size gives an empty rectangle.
QRect pixelArtRect(QSize art, QSize area) {
  if (art.isEmpty() || area.isEmpty()) return {};
  const double fit =
      std::min(double(area.width()) / art.width(), double(area.height()) / art.height());
  const int whole = int(fit);
  // Equal blocks look best, but not at the cost of much of the screen.
  const double scale = whole >= 1 && whole >= 0.9 * fit ? whole : fit;
  const int w = std::min(area.width(), int(art.width() * scale + 0.5));
  const int h = std::min(area.height(), int(art.height() * scale + 0.5));
  return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

// A chosen name that no present screen has falls through to the automatic choice. With a single
// screen that is the main window's own; with a null mainScreen it is the first one listed.
QScreen* wordsScreen(const QString& chosen, QScreen* mainScreen) {
  const QList<QScreen*> all = QGuiApplication::screens();
  if (!chosen.isEmpty())
    for (QScreen* s : all)
      if (s->name() == chosen) return s;
  // The singer faces the second screen, the player the main window.
  for (QScreen* s : all)
    if (s != mainScreen) return s;
  return mainScreen ? mainScreen : QGuiApplication::primaryScreen();
}

frmWordsFullScreen::frmWordsFullScreen(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmWordsFullScreen"));
  setWindowTitle(QStringLiteral("Karaoke"));
  // Qt no longer erases the window before a paint, so both branches of paintEvent must fill the
  // whole rectangle first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(kLyricsPaneSize / 2);
  resize(kLyricsPaneSize * 3 / 2);
}

// Only the pointers are kept, and each later paint follows them until another page or a pane
// replaces this one.
void frmWordsFullScreen::showPage(const LyricsRenderer* renderer, const LyricTimeline* timeline,
                                  const HighlightStep& step) {
  renderer_ = renderer;
  timeline_ = timeline;
  step_ = step;
  pane_ = QImage();
  if (renderer) background_ = renderer->colors().Background;
  update();
}

void frmWordsFullScreen::showPane(const QImage& pane, const QImage& art) {
  // An empty step_ is what sends paintEvent to the picture branch.
  step_.reset();
  pane_ = pane;
  art_ = art;
  update();
}

// The largest rectangle of the pane's proportions, centred. A window 2 times as wide and 1.5 times
// as high as the pane gives s = 1.5 and a margin of a quarter pane width on each side.
QRectF frmWordsFullScreen::paneRect() const {
  const QSizeF pane = kLyricsPaneSize;
  const double s = std::min(width() / pane.width(), height() / pane.height());
  const QSizeF shown = pane * s;
  return {QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown};
}

void frmWordsFullScreen::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRectF area = paneRect();
  if (step_ && renderer_ && timeline_) {
    p.fillRect(rect(), background_);
    // Drawn at the window's size rather than enlarged from the pane's pixels: the words
    // stay sharp on a large screen.
    p.translate(area.topLeft());
    p.scale(area.width() / kLyricsPaneSize.width(), area.height() / kLyricsPaneSize.height());
    renderer_->paint(p, *timeline_, step_->Line, step_->Text, step_->Column);
    return;
  }
  // The margins take the colour of the picture's top left pixel, so they continue its border;
  // without a picture the last page's background stays.
  const QColor back = pane_.isNull() ? background_ : pane_.pixelColor(0, 0);
  p.fillRect(rect(), back);
  if (!art_.isNull()) {
    p.drawImage(pixelArtRect(art_.size(), size()), art_);
  } else if (!pane_.isNull()) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(area, pane_);
  }
}

void frmWordsFullScreen::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit fullScreenToggleAsked();
  QWidget::mouseDoubleClickEvent(event);
}

void frmWordsFullScreen::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    emit leaveAsked();
    return;
  }
  QWidget::keyPressEvent(event);
}

WordsWindow::WordsWindow(AppContext& ctx, LyricsDisplay& display)
    : ctx_(ctx), display_(display), form_(new frmWordsFullScreen(ctx.window)) {
  follow_.setInterval(kFollowMs);
  QObject::connect(&follow_, &QTimer::timeout, this, [this] { follow(); });
  QObject::connect(form_.data(), &frmWordsFullScreen::fullScreenToggleAsked, this,
                   [this] { toggleFullScreen(); });
  QObject::connect(form_.data(), &frmWordsFullScreen::leaveAsked, this, [this] { leave(); });
}

// The form points to the renderer held here, so it is deleted before the members are destroyed.
WordsWindow::~WordsWindow() {
  follow_.stop();
  delete f11_.data();
  delete form_.data();
}

void WordsWindow::connectSignals() {
  Controls* c = ctx_.controls;
  if (c && c->CmdKara)
    QObject::connect(c->CmdKara, &QPushButton::clicked, this, [this] { CmdKara_Click(); });
  if (ctx_.window) {
    // From the main window and from the words window alike.
    f11_ = new QShortcut(QKeySequence(Qt::Key_F11), ctx_.window);
    f11_->setContext(Qt::ApplicationShortcut);
    QObject::connect(f11_, &QShortcut::activated, this, [this] { CmdKara_Click(); });
  }
  if (c && c->mnutil) {
    screenMenu_ = c->mnutil->addMenu(QStringLiteral("Schermo Finestra Karaoke"));
    screenMenu_->setObjectName(QStringLiteral("MnuWordsScreen"));
    // The screens can come and go while the program runs.
    QObject::connect(screenMenu_, &QMenu::aboutToShow, this, [this] { fillScreenMenu(); });
    fillScreenMenu();
  }
}

// A toggle for the button and F11 alike, so the enabled state of cmdKaraokeWindowShow is tested
// here for both.
void WordsWindow::CmdKara_Click() {
  Controls* c = ctx_.controls;
  if (c && c->cmdKaraokeWindowShow && !c->cmdKaraokeWindowShow->isEnabled()) return;
  if (form_->isVisible()) {
    leave();
    return;
  }
  // Forgetting the last key makes follow() take the pane anew, so the window has its content
  // before it appears. The timer starts only after the window is shown, because a tick that finds
  // it hidden stops the timer.
  shownKey_ = 0;
  follow();
  fillScreen(wordsScreen(chosenScreen(), ctx_.window ? ctx_.window->screen() : nullptr));
  follow_.start();
}

void WordsWindow::leave() {
  follow_.stop();
  form_->hide();
  if (ctx_.window && ctx_.window->isVisible()) ctx_.window->activateWindow();
}

void WordsWindow::fillScreen(QScreen* screen) {
  if (screen) {
    form_->setScreen(screen);
    // The screen's whole area is set as well: without a window manager to honour the
    // full-screen state the window would keep its size.
    form_->setGeometry(screen->geometry());
  }
  form_->showFullScreen();
  form_->raise();
  form_->activateWindow();
}

void WordsWindow::toggleFullScreen() {
  if (!form_->isFullScreen()) {
    fillScreen(form_->screen());
    return;
  }
  form_->showNormal();
  // A window of its own on the same screen, which the frame makes as large as wanted.
  const QRect avail = form_->screen() ? form_->screen()->availableGeometry() : QRect();
  // Never larger than the screen's free area.
  const QSize size = (kLyricsPaneSize * 3 / 2).boundedTo(avail.size());
  form_->setGeometry(QRect(avail.center() - QPoint(size.width() / 2, size.height() / 2), size));
}

// The options file is read once; after that the remembered name answers. An empty name means the
// automatic choice.
QString WordsWindow::chosenScreen() {
  if (!chosenScreen_) chosenScreen_ = OptionsFile(ctx_.folder.path).text(kScreenOption);
  return *chosenScreen_;
}

void WordsWindow::chooseScreen(const QString& name) {
  // Remembered before the write, so the choice holds for this run even when saving fails.
  chosenScreen_ = name;
  QString why;
  if (!OptionsFile(ctx_.folder.path).setText(kScreenOption, name, &why))
    ctx_.dialogs.msgBox(
        QStringLiteral("La scelta vale fino alla chiusura ma non è stata salvata: %1").arg(why),
        ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
  // An open window moves at once, and goes to full screen even if it was a normal window.
  if (form_->isVisible())
    fillScreen(wordsScreen(name, ctx_.window ? ctx_.window->screen() : nullptr));
}

void WordsWindow::fillScreenMenu() {
  if (!screenMenu_) return;
  screenMenu_->clear();
  // clear() deletes the menu's actions but not the group, which is a child of the menu; without
  // this each refill would leave one more behind.
  qDeleteAll(screenMenu_->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly));
  auto* group = new QActionGroup(screenMenu_);
  group->setExclusive(true);
  const QString chosen = chosenScreen();
  // Stays false when the saved screen is absent. The automatic entry is then ticked by setChecked,
  // which does not emit triggered, so the saved name is kept for the screen's return.
  bool found = false;
  const auto add = [&](const QString& text, const QString& name) {
    QAction* a = screenMenu_->addAction(text);
    a->setCheckable(true);
    a->setData(name);
    a->setActionGroup(group);
    if (name == chosen) {
      a->setChecked(true);
      found = true;
    }
    QObject::connect(a, &QAction::triggered, this, [this, name] { chooseScreen(name); });
    return a;
  };
  QAction* automatic = add(QStringLiteral("Automatico (il secondo schermo, se c'è)"), QString());
  int n = 0;
  for (QScreen* s : QGuiApplication::screens()) {
    const QRect g = s->geometry();
    add(QStringLiteral("Schermo %1: %2 (%3 × %4)")
            .arg(++n)
            .arg(s->name())
            .arg(g.width())
            .arg(g.height()),
        s->name());
  }
  // A screen chosen before and not there now: the window goes where the automatic
  // choice puts it.
  if (!found) automatic->setChecked(true);
}

// Remaking the renderer frees the one the form may still point to, so the result must go to the
// form at once, as follow() does.
const LyricsRenderer& WordsWindow::renderer() {
  // In the pane's colours, made again when the scheme changes.
  const LyricColors colors = display_.colors();
  if (!renderer_ || renderer_->colors() != colors)
    renderer_ = std::make_unique<LyricsRenderer>(kLyricsPaneSize, colors);
  return *renderer_;
}

void WordsWindow::follow() {
  // Closed by its title bar or at shutdown rather than by the button.
  if (!form_->isVisible() && follow_.isActive()) {
    follow_.stop();
    return;
  }
  Controls* c = ctx_.controls;
  if (!c || !c->Picture3) return;
  const QImage& pane = std::as_const(*c->Picture3).image();
  // The key changes whenever the image is altered, so a tick with nothing new ends here without
  // copying or painting.
  const qint64 key = pane.cacheKey();
  if (key == shownKey_) return;
  shownKey_ = key;
  // Equal keys mean the pane still shows the last drawn page, which can be painted sharply from
  // its step. Otherwise the picture itself is passed on: ordinary pictures without art, to be
  // smoothed; pixel art with its source image, or with the pane as art when there is no source.
  const auto& page = display_.shownPage();
  if (page && page->PaneKey == key)
    form_->showPage(&renderer(), &ctx_.state.Lyrics, page->Step);
  else
    form_->showPane(pane, !c->Picture3->pixelArt()                 ? QImage()
                          : c->Picture3->pixelArtSource().isNull() ? pane
                                                                   : c->Picture3->pixelArtSource());
}

}  // namespace quorvel
