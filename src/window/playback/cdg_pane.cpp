/*
 * Shows the CD+G screen in the lyrics pane in step with the audio. prepare loads a decoder for the
 * graphics beside the song, start ties it to the current PlayChannel, and each timer tick seeks it
 * to the heard position and redraws if something changed. stop rewinds the decoder but keeps it,
 * while forget drops it. start needs both a prepared decoder and a stream already held in
 * PlayChannel; without either it does nothing.
 */
#include "window/playback/cdg_pane.h"

#include <QDir>
#include <QPainter>

#include "cdg/cdg_image.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture_box.h"
#include "song/cdg_song.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

QRect cdgScreenRect(QSize pane) {
  if (pane.isEmpty()) return {};
  // The larger side that fits, in whole pixels, the other from it.
  int w = pane.width();
  int h = int(int64_t(w) * cdg::kHeight / cdg::kWidth);
  // Full width was too tall, so the height decides. A pane of 640 x 400 first gives a height of
  // 460, then 400 with a width of 555, placed 42 pixels from the left. The 64-bit product keeps
  // large panes from overflowing.
  if (h > pane.height()) {
    h = pane.height();
    w = int(int64_t(h) * cdg::kWidth / cdg::kHeight);
  }
  return QRect((pane.width() - w) / 2, (pane.height() - h) / 2, w, h);
}

void drawCdgScreen(QImage& target, const cdg::Screen& screen) {
  drawCdgImage(target, cdg::cdgImage(screen));
}

void drawCdgImage(QImage& target, const QImage& screen) {
  if (target.isNull()) return;
  QPainter p(&target);
  p.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // Covers the whole target, so nothing of an earlier picture remains in the bars.
  p.fillRect(target.rect(), Qt::black);
  p.drawImage(cdgScreenRect(target.size()), screen);
}

CdgPane::CdgPane(AppContext& ctx) : ctx_(ctx) {
  timer_.setInterval(kRefreshMs);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
}

bool CdgPane::prepare(const QString& audioPath) {
  timer_.stop();
  channel_ = 0;
  const QString cdg = song::cdgBeside(audioPath);
  if (cdg.isEmpty()) {
    decoder_.reset();
    failedPath_.clear();
    return false;
  }
  QString why;
  std::optional<cdg::Decoder> d = song::readCdg(cdg, &why);
  if (!d) {
    decoder_.reset();
    // Preparation runs at load and again at each play; remembering the path keeps the same message
    // from coming up every time. A song without graphics, or a successful read, clears it.
    if (failedPath_ != cdg) {
      failedPath_ = cdg;
      ctx_.dialogs.msgBox(QStringLiteral("%1\ncannot be read: %2\nThe song plays without its "
                                         "graphics.")
                              .arg(QDir::toNativeSeparators(cdg), why),
                          ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
    }
    return false;
  }
  decoder_ = std::move(d);
  failedPath_.clear();
  // A value no real generation is expected to have, so the next tick draws whatever the decoder
  // holds.
  drawn_ = ~uint64_t{0};
  return true;
}

void CdgPane::forget() {
  stop();
  decoder_.reset();
  failedPath_.clear();
}

void CdgPane::start() {
  if (!decoder_) return;
  channel_ = ctx_.state.PlayChannel;
  if (!channel_) return;
  drawn_ = ~uint64_t{0};
  if (ctx_.controls && ctx_.controls->Picture3) ctx_.controls->Picture3->setPixelArt(true);
  // Draws the first screen at once instead of one timer interval later.
  tick();
  timer_.start();
}

void CdgPane::stop() {
  timer_.stop();
  if (ctx_.controls && ctx_.controls->Picture3) ctx_.controls->Picture3->setPixelArt(false);
  channel_ = 0;
  if (decoder_) decoder_->reset();
  drawn_ = ~uint64_t{0};
}

void CdgPane::tick() {
  const HSTREAM ch = ctx_.state.PlayChannel;
  // Another song took the channel (or none plays): this one's screen is over.
  if (!decoder_ || !ch || ch != channel_) {
    timer_.stop();
    if (ctx_.controls && ctx_.controls->Picture3) ctx_.controls->Picture3->setPixelArt(false);
    return;
  }
  const QWORD pos = BASS_ChannelGetPosition(ch, BASS_POS_BYTE);
  // BASS gives this value when it has no position; the last screen then stays.
  if (pos == ~QWORD{0}) return;
  // A tempo stream's position is on its source's timeline, which the graphics share.
  decoder_->seekToSeconds(BASS_ChannelBytes2Seconds(ch, pos));
  Controls* c = ctx_.controls;
  if (!c || !c->Picture3) return;
  // Redrawn too when something else drew over the pane or cleared it.
  const qint64 shown = std::as_const(*c->Picture3).image().cacheKey();
  if (decoder_->generation() != drawn_ || shown != shownKey_) draw();
}

// Called from tick alone, which has checked the decoder, the controls and the pane. The key is
// taken at the very end, after the pane has been changed; taken earlier, the next tick would
// mistake this drawing for someone else's and redraw without need.
void CdgPane::draw() {
  ui::PictureBox* pane = ctx_.controls->Picture3;
  const QImage screen = cdg::cdgImage(decoder_->screen());
  drawCdgImage(pane->image(), screen);
  // The words window enlarges the screen itself, not the pane's already scaled copy.
  pane->setPixelArt(true, screen);
  pane->refresh();
  drawn_ = decoder_->generation();
  shownKey_ = std::as_const(*pane).image().cacheKey();
}

}  // namespace quorvel
