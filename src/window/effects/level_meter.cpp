/*
 * While the level window is loaded, it holds a recording capture of its own and a timer that
 * paints the capture's level. Form_Load starts both and Form_Unload ends both; loaded_ tells which
 * state holds, so the microphone button, the title bar and a fault can share one way out. The
 * remaining code finds a place next to the main window and decides whether a fault ends the whole
 * program or just the meter.
 */
#include "window/effects/level_meter.h"

#include <QDir>
#include <QEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "effects/level_bar.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"
#include "window/context/forms/level_window.h"
#include "window/context/side_window_place.h"

namespace quorvel {

namespace {

constexpr DWORD kVersion24 = 516;  // 0x0204 in the high word

// The metering capture only needs the level the library measures; the data goes.
BOOL LevelRecProc(HRECORD, const void*, DWORD, void*) {
  // TRUE keeps the capture running; FALSE would make the library stop it.
  return TRUE;
}

}  // namespace

LevelMeter::LevelMeter(AppContext& ctx, DWORD libraryVersion)
    : ctx_(ctx), libraryVersion_(libraryVersion), form_(new frmLiveSpec(ctx.window)) {
  form_->installEventFilter(this);
}

LevelMeter::~LevelMeter() {
  if (loaded_) {
    // Cleared before the form is deleted, so a hide or close event on the way down cannot start
    // Form_Unload. form_ is already null when the main window deleted it first.
    loaded_ = false;
    BASS_ChannelStop(levelRecChannel_);
  }
  if (form_) {
    form_->removeEventFilter(this);
    delete form_.data();
  }
}

void LevelMeter::connectSignals() {
  QObject::connect(form_->tmrLiveSpec, &QTimer::timeout, this, [this] { tmrLiveSpec_Timer(); });
  QObject::connect(form_->sldEQR[0], &QSlider::valueChanged, this, [this] { sldEQR_Scroll(0); });
  if (Controls* c = ctx_.controls; c && c->CmdMicro)
    QObject::connect(c->CmdMicro, &QPushButton::clicked, this, [this] { CmdMicro_Click(); });
}

void LevelMeter::showLevelWindow() {
  if (!loaded_ && !Form_Load()) return;
  // Placed again at each opening: the main window may have moved meanwhile.
  if (!form_->isVisible()) placeBesideMainWindow();
  form_->show();
  form_->raise();
}

void LevelMeter::CmdMicro_Click() {
  // The armed take keeps its meter.
  if (loaded_ && form_->isVisible() && !takeArmed()) {
    Form_Unload();
    return;
  }
  showLevelWindow();
}

bool LevelMeter::takeArmed() const {
  return ctx_.state.RecordArmed || ctx_.state.RecChannel.load() != 0;
}

bool LevelMeter::Form_Load() {
  QDir::setCurrent(ctx_.folder.path);
  // Only the high word is compared: 0x02040000 and 0x02041100 both give 516 and pass, while
  // 0x02030000 gives 515 and fails.
  if ((libraryVersion_ >> 16) != kVersion24) {
    ctx_.dialogs.msgBox(QStringLiteral("An incorrect version of BASS.DLL was loaded"),
                        ui::MsgButtons::Ok, ui::MsgIcon::Critical);
    endAfterFault();
    return false;
  }
  levelRecChannel_ = BASS_RecordStart(44100, 2, 0, &LevelRecProc, nullptr);
  if (!levelRecChannel_) {
    // Read before the message box, since a later BASS call on this thread replaces the code.
    const int code = BASS_ErrorGetCode();
    ctx_.dialogs.msgBox(
        QStringLiteral("Can't start recording\r\n\r\nerror code: ") + QString::number(code),
        ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, QStringLiteral("Error"));
    endAfterFault();
    return false;
  }
  loaded_ = true;
  form_->tmrLiveSpec->start();
  return true;
}

void LevelMeter::Form_Unload() {
  if (!loaded_) return;
  // Cleared before hide(), whose event comes back through eventFilter and would otherwise run the
  // unload a second time.
  loaded_ = false;
  form_->tmrLiveSpec->stop();
  BASS_ChannelStop(levelRecChannel_);
  if (form_->isVisible()) form_->hide();
}

void LevelMeter::tmrLiveSpec_Timer() {
  ui::PictureBox* meter = form_->picVUMeter[1];
  const DWORD level = BASS_ChannelGetLevel(levelRecChannel_);
  drawLevelBar(meter->image(), level, meter->backgroundColor(), meter->foregroundColor(),
               meter->property("fillColor").value<QColor>());
  meter->refresh();
}

void LevelMeter::sldEQR_Scroll(int index) {
  // The top of the slider is full level.
  const float volume = float(100 - form_->sldEQR[size_t(index)]->value()) / 100.0f;
  // Slider 0 sends 1.0, 25 sends 0.75 and 100 sends 0. The flags of 0 leave the input's on/off
  // state alone.
  BASS_RecordSetInput(ctx_.state.RecInputIndex, 0, volume);
}

QPoint levelWindowPlace(const QRect& screen, const QRect& mainFrame, QSize size,
                        const QRect& spare) {
  constexpr int kGap = 8;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires; a window taller than the screen starts at its top.
  const int y = std::clamp(mainFrame.top(), screen.top(),
                           std::max(screen.top(), screen.bottom() + 1 - size.height()));
  // QRect::right() is the last column inside. With a screen of 0 to 1919, a main frame ending at
  // 1499 and a width of 300, 1807 fits and the window starts at 1508.
  if (mainFrame.right() + kGap + size.width() <= screen.right())
    return {mainFrame.right() + 1 + kGap, y};
  if (mainFrame.left() - kGap - size.width() >= screen.left())
    return {mainFrame.left() - kGap - size.width(), y};
  // Its bottom right corner, and no higher than the spare part's top.
  return {spare.right() + 1 - size.width(),
          std::max(spare.top(), spare.bottom() + 1 - size.height())};
}

void LevelMeter::placeBesideMainWindow() {
  MainWindowRoom room;
  if (!mainWindowRoom(ctx_.window, ctx_.controls, room)) return;
  // Equal geometries mean the form has no decoration yet, as before its first showing, so the main
  // window's margins stand in for it.
  const QSize size = form_->frameGeometry() != form_->geometry()
                         ? form_->frameGeometry().size()
                         : form_->size().grownBy(room.decoration);
  form_->move(levelWindowPlace(room.screen, room.frame, size, room.spare));
}

bool LevelMeter::takeUnderWay() const {
  const PlayerState& s = ctx_.state;
  const HSTREAM ch = s.PlayChannel.load();
  // A stalled stream is not reported as stopped either, so it counts as a take under way.
  const DWORD active = ch ? BASS_ChannelIsActive(ch) : BASS_ACTIVE_STOPPED;
  return active != BASS_ACTIVE_STOPPED || s.RecChannel.load() != 0;
}

void LevelMeter::endAfterFault() {
  // The take matters more than the meter: only the level window goes then.
  if (takeUnderWay()) {
    Form_Unload();
    return;
  }
  ctx_.ending().endProgram(1);
}

// A hide that comes from the window system is spontaneous and keeps the capture. The event is
// passed on, so a close still takes place after the unload.
bool LevelMeter::eventFilter(QObject* watched, QEvent* event) {
  // Closed by its title bar, or by the shutdown closing every other window.
  if (watched == form_.data() && loaded_ &&
      (event->type() == QEvent::Close || (event->type() == QEvent::Hide && !event->spontaneous())))
    Form_Unload();
  return QObject::eventFilter(watched, event);
}

}  // namespace quorvel
