/*
 * Turns a stored loudness measurement into a gain on the playing stream. loaded() looks the chosen
 * file up in the store and keeps its gain with the path of the stream; levelStream() applies it
 * later, and only while that path is still the current one. A file the store lacks goes to the
 * worker instead. The menu entry and setOn() change the same flag, but only the menu's change
 * reaches the options file.
 */
#include "window/loudness/normalisation.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalBlocker>
#include <cmath>

#include "appdata/options_file.h"
#include "appdata/sound_font_path.h"
#include "loudness/loudness_gain.h"
#include "loudness/loudness_store.h"
#include "loudness/loudness_worker.h"
#include "loudness/song_loudness.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/dialogs.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {
Normalisation::Normalisation(AppContext& ctx) : ctx_(ctx) {
  const QString saved = OptionsFile(ctx_.folder.path).text(kNormaliseOptionKey);
  on_ = saved != QLatin1String("false");  // on until chosen otherwise
}

Normalisation::~Normalisation() {
  worker_.reset();  // before the store it writes to
}

loudness::LoudnessWorker& Normalisation::worker() {
  if (!worker_) {
    store_ = std::make_unique<loudness::LoudnessStore>(
        QDir(ctx_.folder.path).filePath(loudness::kLibraryFileName));
    worker_ = std::make_unique<loudness::LoudnessWorker>(*store_);
  }
  return *worker_;
}

void Normalisation::setOn(bool on) {
  on_ = on;
  if (action_) {
    // Otherwise setChecked would emit toggled, and toggled() would write this run's choice to the
    // options file.
    const QSignalBlocker quiet(action_);
    action_->setChecked(on);
  }
}

void Normalisation::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c || !c->mnutil) return;
  action_ = c->mnutil->addAction(QStringLiteral("Normalise loudness"));
  action_->setObjectName(QStringLiteral("mnuNormalise"));
  action_->setCheckable(true);
  action_->setChecked(on_);
  QObject::connect(action_, &QAction::toggled, action_, [this](bool on) { toggled(on); });
}

void Normalisation::toggled(bool on) {
  on_ = on;
  QString why;
  if (!OptionsFile(ctx_.folder.path)
           .setText(kNormaliseOptionKey, on ? QStringLiteral("true") : QStringLiteral("false"),
                    &why))
    ctx_.dialogs.msgBox(why, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
}

void Normalisation::loaded(const QString& song) {
  // Cleared before the early returns, so a load without a song or a stamp does not inherit the
  // last gain.
  gainDb_.reset();
  loadedStream_.clear();
  if (song.isEmpty()) return;
  loadedStream_ = ctx_.state.SongPath;
  const std::optional<loudness::FileStamp> stamp = loudness::stampOf(song);
  if (!stamp) return;
  // worker() also makes store_, so it must run before the lookup below.
  loudness::LoudnessWorker& measurer = worker();
  if (const std::optional<loudness::Measured> m = store_->find(*stamp)) {
    gainDb_ = loudness::normalisingGainDb(*m, loudness::heardOffsetDb(songKind(song)));
    return;
  }
  if (on_) measurer.request(song, defaultSoundFontPath(ctx_.folder));
}

void Normalisation::levelStream(uint32_t stream) {
  // The gain in dB becomes an amplitude factor: -6 dB gives 10^(-6/20), about 0.5.
  if (!on_ || !gainDb_ || !stream || ctx_.state.SongPath != loadedStream_) return;
  // Apart from VOL, which the volume sliders own.
  BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOLDSP, float(std::pow(10.0, *gainDb_ / 20)));
}

}  // namespace quorvel
