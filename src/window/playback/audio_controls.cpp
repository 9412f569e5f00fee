/*
 * Turns the moves of the key, tempo and volume sliders into calls on the song player and keeps
 * their labels in step. Slider signals and label clicks for key and tempo meet in SldMp3_Change,
 * which ends by correcting the length label for the new rate. The player is shared with other
 * kinds of song, so the handlers check the kind before they act on it.
 */
#include "window/playback/audio_controls.h"

#include <QTimer>
#include <cmath>

#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "song/song_player.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {
QString twoDigits(long long v) {
  return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
}  // namespace

// 2.5 gives 2 and 3.5 gives 4. This holds only while nothing changes the rounding mode, which
// nearbyint follows.
long long roundHalfEven(double v) {
  return static_cast<long long>(std::nearbyint(v));  // default rounding mode: to even
}

QString minutesSeconds(long long seconds) {
  return QString::number(seconds / 60) + QLatin1Char(':') + twoDigits(seconds % 60);
}

AudioControls::AudioControls(AppContext& ctx) : ctx_(ctx) {}

// The lambdas hold this object's address, so `guard` must not outlive it.
void AudioControls::connectSignals(QObject* guard) {
  Controls* c = ctx_.controls;
  if (!c) return;
  for (int i = 0; i < 2; ++i)
    if (c->SldMp3[size_t(i)])
      QObject::connect(c->SldMp3[size_t(i)], &QSlider::valueChanged, guard,
                       [this, i] { SldMp3_Change(i); });
  if (c->SldVolume)
    QObject::connect(c->SldVolume, &QSlider::valueChanged, guard, [this] { SldVolume_Change(); });
  if (c->LblTone)
    QObject::connect(c->LblTone, &ui::Label::clicked, guard, [this] { LblTone_Click(); });
  if (c->Lbltmp)
    QObject::connect(c->Lbltmp, &ui::Label::clicked, guard, [this] { Lbltmp_Click(); });
  if (c->tmrPlaybackPosition)
    QObject::connect(c->tmrPlaybackPosition, &QTimer::timeout, guard,
                     [this] { tmrPlaybackPosition_Timer(); });
}

void AudioControls::SldMp3_Change(int index) {
  Controls* c = ctx_.controls;
  if (!c || !c->SldMp3[size_t(index)]) return;
  const int v = c->SldMp3[size_t(index)]->value();
  // These sliders shape an audio song only (a MIDI song or a package has its own).
  song::SongPlayer& player = ctx_.songPlayer();
  // For other kinds the label texts still follow the slider; only the player is left alone.
  const bool audio = player.kind() == SongKind::Audio;
  if (index == 0) {
    if (audio) player.setKey(v);
    if (c->LblTone) c->LblTone->setText(QString::number(v));
  } else {
    if (audio) player.setTempo(v);
    if (c->Lbltmp) c->Lbltmp->setText(QString::number(v) + QLatin1Char('%'));
  }
  UpdatePositionLabel();
}

void AudioControls::LblTone_Click() {
  Controls* c = ctx_.controls;
  if (!c || !c->SldMp3[0]) return;
  // A slider away from 0 runs the handler by its signal here and once more below; the second pass
  // sets the same values again.
  c->SldMp3[0]->setValue(0);
  if (c->LblTone) c->LblTone->setText(QStringLiteral("0"));
  // The handler runs even when the slider already stood at 0.
  SldMp3_Change(0);
}

void AudioControls::Lbltmp_Click() {
  Controls* c = ctx_.controls;
  if (!c || !c->SldMp3[1]) return;
  c->SldMp3[1]->setValue(0);
  if (c->Lbltmp) c->Lbltmp->setText(QStringLiteral("0%"));
  SldMp3_Change(1);
}

// A slider that moves runs SldMp3_Change by its signal. One already at 0 sends none, so the labels
// are also written directly.
void AudioControls::resetKeyAndTempo() {
  Controls* c = ctx_.controls;
  if (!c) return;
  for (Slider* s : c->SldMp3)
    if (s) s->setValue(0);
  if (c->LblTone) c->LblTone->setText(QStringLiteral("0"));
  if (c->Lbltmp) c->Lbltmp->setText(QStringLiteral("0%"));
}

void AudioControls::UpdatePositionLabel() {
  Controls* c = ctx_.controls;
  if (!c || !c->Sldposition || !c->lblTime) return;
  const float r = BASS_FX_TempoGetRateRatio(ctx_.state.PlayChannel);
  // A ratio of 0 means BASS_FX could not tell it, and the label keeps its text. Otherwise the
  // length is divided: 240 seconds at 1.25 give 192, shown as "03:12".
  if (r == 0.0f || !std::isfinite(r)) return;
  const auto length = static_cast<long long>(double(songSeconds_) / double(r));
  c->lblTime->setText(twoDigits(length / 60) + QLatin1Char(':') + twoDigits(length % 60));
}

void AudioControls::SldVolume_Change() {
  Controls* c = ctx_.controls;
  if (!c || !c->SldVolume) return;
  if (songKind(ctx_.state.SongPath) == SongKind::Midi) return;
  // The slider is inverted: 25 gives a volume of 0.75.
  ctx_.songPlayer().setVolume(double(100 - c->SldVolume->value()) / 100.0);
}

void AudioControls::tmrPlaybackPosition_Timer() {
  // Paused and stalled channels are not stopped, so they keep their position display. A channel
  // handle of 0 counts as stopped.
  if (BASS_ChannelIsActive(ctx_.state.PlayChannel) != BASS_ACTIVE_STOPPED) return;
  Controls* c = ctx_.controls;
  if (!c) return;
  if (c->SliderPosition) c->SliderPosition->setValue(0);
  if (c->lblTrackPosition) c->lblTrackPosition->clear();
}

}  // namespace quorvel
