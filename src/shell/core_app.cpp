#include "shell/core_app.h"

#include <QAction>
#include <QApplication>

#include "shell/control_view.h"
#include "shell/keyboard_habits.h"
#include "shell/language_option.h"
#include "shell/queue_song_target.h"
#include "shell/song_loading.h"
#include "shell/song_openers.h"
#include "song/song_player.h"
#include "window/effects/metering.h"
#include "window/effects/voice_effects.h"
#include "window/loudness/normalisation.h"
#include "window/lyrics/lyrics_outputs.h"
#include "window/package/form1_builder.h"
#include "window/package/package_side.h"
#include "window/playback/audio_transport.h"
#include "window/playlist/playlist.h"
#include "window/record/audio_device_choice.h"
#include "window/record/digital_recorder.h"
#include "window/record/voice_recording.h"
#include "window/score/score_session.h"
#include "window/settings/song_settings.h"

namespace quorvel {

namespace {

// The player keeps the song's stream in the window's record, so whoever reaches the
// stream reaches the one the player holds; packages go to TMPK as they always have.
std::unique_ptr<song::SongPlayer> makePlayer(AppContext& ctx) {
  song::PlayerSetup setup;
  setup.marks = &ctx.state;
  setup.workFolder = ctx.folder.folder(QStringLiteral("TMPK"));
  return std::make_unique<song::SongPlayer>(std::move(setup));
}

}  // namespace

CoreApp::CoreApp(ui::Dialogs& dialogs, ui::Pause& pause, AppFolder folder, LibraryChecks checks)
    : window_(std::make_unique<frmMain>()),
      ctx_(window_->state(), dialogs, pause, std::move(folder)),
      player_(makePlayer(ctx_)),
      life_(ctx_, std::move(checks)) {
  ctx_.player = player_.get();
  ctx_.controls = &window_->controls();
  ctx_.window = window_.get();
  ctx_.phase = &phase_;
  // One record of where the song stands: the controls show it, the player reports it.
  phase_.onChange([this] {
    applyControlTable(window_->controls(), controlInputs(ctx_, phase_));
    player_->setWindowPhase(phase_.phase());
  });

  window_->setEvents(this);
  Controls& c = window_->controls();
  if (c.MnuExit)
    QObject::connect(c.MnuExit, &QAction::triggered, [this] { life_.MnuExit_Click(); });
  if (c.SaveC) QObject::connect(c.SaveC, &QAction::triggered, [this] { life_.SaveC_Click(); });

  karaoke_ = std::make_unique<MidiKaraoke>(ctx_, life_);
  karaoke_->connectSignals(ctx_);

  audio_ = std::make_unique<AudioPlayback>(ctx_, life_);
  audio_->transport.setEndNotifications(karaoke_->notifications);
  audio_->connectSignals();
  // The lyric clock read as its timer would: not while that timer is stopped.
  karaoke_->display.readAudioClock = [this] {
    const Controls* controls = ctx_.controls;
    if (controls && controls->tmrSYLTmp3 && controls->tmrSYLTmp3->isActive())
      audio_->lyrics.tmrSYLTmp3_Timer();
  };

  ctx_.subsystems.plugMidi(&karaoke_->transport);
  ctx_.subsystems.plugAudio(&audio_->transport);

  package_ = std::make_unique<PackageMix>(ctx_, life_, karaoke_->notifications);
  package_->connectSignals();
  ctx_.subsystems.plugPackage(package_.get());

  settings_ = std::make_unique<PerSongSettings>(ctx_);
  settings_->connectSignals();
  ctx_.subsystems.plugSettings(settings_.get());

  effects_ = std::make_unique<VoiceEffectsPanel>(ctx_);
  effects_->connectSignals();
  ctx_.subsystems.plugEffects(effects_.get());

  builder_ = std::make_unique<PackageBuilderWindow>(ctx_);
  builder_->connectSignals();
  ctx_.subsystems.plugPackageBuilder(builder_.get());

  recording_ = std::make_unique<VoiceRecording>(ctx_, life_);
  recording_->connectSignals();
  ctx_.subsystems.plugRecorder(recording_.get());
  devices_ = std::make_unique<AudioDeviceChoice>(ctx_);
  devices_->connectSignals();
  devices_->applySavedChoice();
  digital_ = std::make_unique<DigitalRecorder>(ctx_, *recording_);
  digital_->connectSignals();

  metering_ = std::make_unique<Metering>(ctx_);
  metering_->connectSignals();
  ctx_.subsystems.plugLevelWindow(&metering_->level);

  lyricsOutputs_ = std::make_unique<LyricsOutputs>(ctx_, karaoke_->display);
  lyricsOutputs_->connectSignals();

  keys_ = std::make_unique<KeyboardHabits>(ctx_);
  keys_->connectSignals();

  normalisation_ = std::make_unique<Normalisation>(ctx_);
  normalisation_->connectSignals();
  ctx_.subsystems.plugSongLevel(normalisation_.get());

  score_ = std::make_unique<ScoreSession>(
      ctx_, [this] { return karaoke_->display.colors(); },
      [this] { return recording_->latencyCorrectionMs(); });
  score_->connectSignals();
  frmWordsFullScreen& words = lyricsOutputs_->words.form();
  score_->attachWordsWindow(&words, [&words] { return words.paneRect(); });

  openers_ = std::make_unique<SongOpeners>(ctx_, karaoke_->loading);
  karaoke_->loading.setAfterLoad([this](const QString& song) {
    normalisation_->loaded(song);
    openers_->loaded(song);
  });
  window_->setDrops(openers_.get());

  queueTarget_ =
      std::make_unique<QueueSongTarget>(ctx_, karaoke_->loading, *openers_, karaoke_->monitor);
  playlist_ = std::make_unique<playlist::Playlist>(ctx_, *queueTarget_,
                                                   [this] { karaoke_->loading.CmdEx_Click(); });
  ctx_.subsystems.plugPlaylist(playlist_.get());
  language_ = std::make_unique<LanguageOption>(ctx_);
  language_->connectSignals();
}

CoreApp::~CoreApp() {
  ctx_.phase = nullptr;  // what goes down from here shows nothing more
  ctx_.subsystems.plugPlaylist(nullptr);
  playlist_.reset();  // a scan under way stops first
  queueTarget_.reset();
  window_->setDrops(nullptr);
  karaoke_->loading.setAfterLoad(nullptr);
  language_.reset();  // the window's texts back as written
  openers_.reset();
  keys_.reset();
  score_.reset();  // its capture stops, and it reads the recorder and the panes
  ctx_.subsystems.plugPackage(nullptr);
  ctx_.subsystems.plugPackageBuilder(nullptr);
  ctx_.subsystems.plugRecorder(nullptr);
  ctx_.subsystems.plugLevelWindow(nullptr);
  ctx_.subsystems.plugMidi(nullptr);
  ctx_.subsystems.plugAudio(nullptr);
  ctx_.subsystems.plugSettings(nullptr);
  ctx_.subsystems.plugEffects(nullptr);
  ctx_.subsystems.plugSongLevel(nullptr);
  normalisation_.reset();  // gives up a measurement under way
  effects_.reset();
  builder_.reset();
  digital_.reset();
  devices_.reset();
  recording_.reset();  // its capture stops before the state's buffer goes
  lyricsOutputs_.reset();
  metering_.reset();
  // Its stream notifications and handlers use the window and the state.
  package_.reset();
  audio_.reset();
  // A ZIP song's unpacked members go with the program, not at the next start's first load.
  karaoke_->loading.forgetUnpackedSong();
  karaoke_.reset();
  window_->setEvents(nullptr);  // they come back to this object
}

void CoreApp::keyDown(int key, Qt::KeyboardModifiers modifiers) {
  life_.Form_KeyDown(key, modifiers);
}

bool CoreApp::mayClose() {
  bool cancel = false;
  life_.Form_QueryUnload();
  life_.Form_Unload(cancel);
  return !cancel;
}

bool CoreApp::start() {
  // Start-up's own messages already speak the chosen language.
  language_->applyAtStart();
  if (!life_.Form_Initialize()) return false;
  if (!life_.Form_Load()) return false;
  devices_->reportStartUp();
  openers_->start();
  window_->show();
  return true;
}

}  // namespace quorvel
