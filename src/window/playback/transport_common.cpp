/*
 * Serves the pause button, seeking and the elapsed-time display for all kinds of song. A press on
 * the slider stops the monitor's timer, and the release seeks and starts it again; between the
 * two, the knob belongs to the mouse. Slider units depend on the kind of song: seconds for audio
 * and packages, 120 ticks for MIDI. Packages are positioned through their tracks, other songs
 * through PlayChannel.
 */
#include "window/playback/transport_common.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cmath>

#include "package/package_clock.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "song/phase_record.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {
constexpr double kTicksPerSliderUnit = 120;

bool isPackage(const QString& path) {
  return !path.isEmpty() && songKind(path) == SongKind::Package;
}
// Pads to at least two digits and never cuts: 7 gives "07", 125 gives "125".
QString twoDigits(int64_t v) {
  return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
}  // namespace

TransportCommon::TransportCommon(AppContext& ctx) : ctx_(ctx) {}

void TransportCommon::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c) return;
  if (c->CmdPause)
    QObject::connect(c->CmdPause, &QPushButton::clicked, this, [this] { CmdPause_Click(); });
  if (c->TimTps) QObject::connect(c->TimTps, &QTimer::timeout, this, [this] { TimTps_Timer(); });
  if (c->Sldposition) c->Sldposition->installEventFilter(this);
}

// Sees the event before the slider does and passes it on through the base class, so the slider
// still handles its own mouse.
bool TransportCommon::eventFilter(QObject* watched, QEvent* event) {
  Controls* c = ctx_.controls;
  if (c && watched == c->Sldposition) {
    // Any press on the slider counts, on the knob or beside it, as on the
    // original control.
    if (event->type() == QEvent::MouseButtonPress) Sldposition_MouseDown();
    if (event->type() == QEvent::MouseButtonRelease) Sldposition_MouseUp();
  }
  return QObject::eventFilter(watched, event);
}

// Switches between pausing and resuming according to Paused, which is why other code that stops a
// song has to reset that flag. FALSE resumes where the song was paused. Ignored while a take is
// armed.
void TransportCommon::CmdPause_Click() {
  PlayerState& s = ctx_.state;
  if (s.RecordArmed) return;
  s.PausedOnce = true;
  if (s.Paused) {
    BASS_ChannelPlay(s.PlayChannel, FALSE);
    s.Paused = false;
  } else {
    BASS_ChannelPause(s.PlayChannel);
    s.Paused = true;
  }
  song::enterPhase(ctx_.phase, s.Paused ? song::PlayerPhase::Paused : song::PlayerPhase::Playing);
}

void TransportCommon::Sldposition_MouseDown() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (s.RecordArmed || !c) return;
  // The monitor would move the knob under the mouse.
  if (c->tmrMidiTest) c->tmrMidiTest->stop();
  if (isPackage(s.SongPath)) ctx_.subsystems.package().UpdatePosMTK();
}

void TransportCommon::Sldposition_MouseUp() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (!c || !c->Sldposition) return;
  const int v = c->Sldposition->value();
  if (isPackage(s.SongPath)) {
    if (c->tmrMidiTest) c->tmrMidiTest->start();
    package::seekTracks(s.Tracks, v);
    ctx_.subsystems.package().UpdatePosMTK();
    return;
  }
  const HSTREAM ch = s.PlayChannel;
  if (!s.SongPath.isEmpty() && songKind(s.SongPath) == SongKind::Midi) {
    // The inverse of the monitor's division: slider value 8 becomes tick 960.
    BASS_ChannelSetPosition(ch, QWORD(std::nearbyint(v * kTicksPerSliderUnit)), BASS_POS_MIDI_TICK);
  } else {
    // Here the value is in seconds, but BASS positions are in bytes, so it is converted for this
    // very channel.
    BASS_ChannelSetPosition(ch, BASS_ChannelSeconds2Bytes(ch, v), BASS_POS_BYTE);
  }
  // Restarted only after the seek, so the next tick reads the new position and does not pull the
  // knob back to the old one.
  if (c->tmrMidiTest) c->tmrMidiTest->start();
}

void TransportCommon::TimTps_Timer() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (!c) return;
  // A package's position is read from the clock track among its tracks, not from PlayChannel.
  const HSTREAM ch = isPackage(s.SongPath) ? package::clockTrack(s.Tracks) : HSTREAM(s.PlayChannel);
  const QWORD pos = BASS_ChannelGetPosition(ch, BASS_POS_BYTE);
  if (pos == ~QWORD{0}) return;  // no position
  const auto seconds = int64_t(std::nearbyint(BASS_ChannelBytes2Seconds(ch, pos)));
  // A negative time is how BASS reports a failed conversion; the display keeps its last value.
  if (seconds < 0) return;
  // Split from the rounded total, so 59.6 s shows 01 and 00, never 60 seconds. Minutes do not roll
  // over into hours: 3725 s shows 62 and 05.
  if (c->lblM) c->lblM->setText(twoDigits(seconds / 60));
  if (c->lblS) c->lblS->setText(twoDigits(seconds % 60));
}

}  // namespace quorvel
