#include "lyrics/words_window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <utility>

#include "context/app_context.h"
#include "context/controls.h"
#include "lyrics/lyrics_display.h"
#include "platform/ui/button.h"
#include "platform/ui/picture_box.h"

namespace quorvel {

namespace {

constexpr int kFollowMs = 10;  // well below a syllable, far above a frame's work

}  // namespace

frmWordsFullScreen::frmWordsFullScreen(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmWordsFullScreen"));
  setWindowTitle(QStringLiteral("Karaoke"));
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(kLyricsPaneSize / 2);
  resize(kLyricsPaneSize * 3 / 2);
}

void frmWordsFullScreen::showPage(const LyricsRenderer* renderer, const LyricTimeline* timeline,
                                  const HighlightStep& step) {
  renderer_ = renderer;
  timeline_ = timeline;
  step_ = step;
  pane_ = QImage();
  if (renderer) background_ = renderer->colors().Background;
  update();
}

void frmWordsFullScreen::showPane(const QImage& pane, bool pixelArt) {
  step_.reset();
  pane_ = pane;
  pixelArt_ = pixelArt;
  update();
}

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
  const QColor back = pane_.isNull() ? background_ : pane_.pixelColor(0, 0);
  p.fillRect(rect(), back);
  if (!pane_.isNull()) {
    if (!pixelArt_) p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(area, pane_);
  }
}

void frmWordsFullScreen::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) emit fullScreenToggleAsked();
  QWidget::mouseDoubleClickEvent(event);
}

void frmWordsFullScreen::keyPressEvent(QKeyEvent* event) {
  // Escape leaves full screen, as everywhere else.
  if (event->key() == Qt::Key_Escape && isFullScreen()) {
    emit fullScreenToggleAsked();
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
}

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
}

void WordsWindow::CmdKara_Click() {
  Controls* c = ctx_.controls;
  if (c && c->cmdKaraokeWindowShow && !c->cmdKaraokeWindowShow->isEnabled()) return;
  if (form_->isVisible()) {
    follow_.stop();
    form_->hide();
    return;
  }
  place();
  shownKey_ = 0;
  follow();
  form_->show();
  form_->raise();
  follow_.start();
}

void WordsWindow::toggleFullScreen() {
  // The screen's whole area is set as well: without a window manager to honour the
  // full-screen state the window would keep its size.
  if (form_->isFullScreen()) {
    form_->showNormal();
    if (normalGeometry_.isValid()) form_->setGeometry(normalGeometry_);
  } else {
    normalGeometry_ = form_->geometry();
    if (QScreen* screen = form_->screen()) form_->setGeometry(screen->geometry());
    form_->showFullScreen();
  }
}

void WordsWindow::place() {
  if (placed_) return;
  placed_ = true;
  // On a second screen when there is one: the singer faces it, the player the main window.
  QScreen* mainScreen = ctx_.window ? ctx_.window->screen() : QGuiApplication::primaryScreen();
  QScreen* target = mainScreen;
  for (QScreen* s : QGuiApplication::screens())
    if (s != mainScreen) {
      target = s;
      break;
    }
  if (!target) return;
  // With one screen, over the lyrics pane it mirrors: it hides none of the window's
  // controls, and a double click or the frame makes it as large as wanted.
  if (target == mainScreen && ctx_.controls && ctx_.controls->Picture3 &&
      ctx_.controls->Picture3->isVisible()) {
    const ui::PictureBox* pane = ctx_.controls->Picture3;
    form_->setGeometry(QRect(pane->mapToGlobal(QPoint(0, 0)), pane->size()));
    return;
  }
  const QRect avail = target->availableGeometry();
  QSize size = form_->size().boundedTo(avail.size());
  form_->resize(size);
  form_->move(avail.center() - QPoint(size.width() / 2, size.height() / 2));
}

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
  const qint64 key = pane.cacheKey();
  if (key == shownKey_) return;
  shownKey_ = key;
  const auto& page = display_.shownPage();
  if (page && page->PaneKey == key)
    form_->showPage(&renderer(), &ctx_.state.Lyrics, page->Step);
  else
    form_->showPane(pane, c->Picture3->pixelArt());
}

}  // namespace quorvel
