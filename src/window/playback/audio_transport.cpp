/*
 * Prepares, plays, stops and ends a song made from an audio file, and hands packages to their own
 * subsystem. Preparation clears what the last song left, releases its stream, reads the tags and
 * looks for CD+G graphics. A play runs that preparation again, then builds a decoding stream with
 * a tempo stream around it, gives the result to the song player and sets up controls, effects and
 * graphics on PlayChannel. Stop and natural end share one teardown but enter different phases.
 * PlayerState carries the song between these steps, so the stream has to be held before anything
 * that reads PlayChannel.
 */
#include "window/playback/audio_transport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <string>

#include "appdata/file_names.h"
#include "common/input_file.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "song/phase_record.h"
#include "song/song_player.h"
#include "song/song_streams.h"
#include "song/stream_notifications.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/context/lifecycle.h"
#include "window/context/transport_reset.h"
#include "window/playback/audio_controls.h"
#include "window/playback/audio_lyrics.h"
#include "window/playback/bpm_detect.h"

namespace quorvel {

namespace {

constexpr double kBpmSeconds = 30.0;

}  // namespace

AudioTransport::AudioTransport(AppContext& ctx, AppLifecycle& life, AudioControls& controls,
                               AudioLyrics& lyrics, TempoDetection& tempo)
    : ctx_(ctx), life_(life), controls_(controls), lyrics_(lyrics), tempo_(tempo), cdg_(ctx) {}

void AudioTransport::connectSignals(QObject* guard) {
  Controls* c = ctx_.controls;
  if (!c) return;
  if (c->CmdPlw)
    QObject::connect(c->CmdPlw, &QAbstractButton::clicked, guard, [this] { CmdPlw_Click(); });
  if (c->CmdStw)
    QObject::connect(c->CmdStw, &QAbstractButton::clicked, guard, [this] { CmdStw_Click(); });
}

// The extension stays in the name: "a.mp3" gives "a.mp3.txt", so "a.wav" has settings of its own.
// The folder is not part of it, so two songs with the same file name share one settings file.
QString AudioTransport::settingsFile() const {
  return ctx_.folder.file(QStringLiteral("SONGCUSTOM"),
                          GetFileName(ctx_.state.SongPath) + QStringLiteral(".txt"));
}

void AudioTransport::clearLyricsPane() {
  if (Controls* c = ctx_.controls; c && c->Picture3) {
    c->Picture3->clear();
    c->Picture3->refresh();
  }
}

void AudioTransport::freePlayChannel() {
  ctx_.songPlayer().releaseStream();
}

// Runs for both kinds of song, so what a package left behind is cleared even when the next song is
// a plain audio file. Dereferences the controls unchecked; PlayAudio has tested them.
void AudioTransport::prepareCommon() {
  Controls& c = *ctx_.controls;
  ctx_.subsystems.package().KPXTagClear();
  ctx_.subsystems.package().ClearKPX();
  if (c.Check1[3]) c.Check1[3]->setChecked(false);

  clearLyricsPane();
}

void AudioTransport::prepareAudio() {
  Controls& c = *ctx_.controls;
  PlayerState& s = ctx_.state;
  if (c.Check1[3]) c.Check1[3]->setChecked(false);
  if (c.TextR) c.TextR->setText(QStringLiteral("5"));
  clearLyricsPane();
  freePlayChannel();

  const QString name = GetFileName(s.SongPath);
  // Cuts the dot and a three-letter extension: "song.mp3" has 8 characters and keeps 4, "song".
  // The lower bound of 0 gives a shorter name an empty title instead of a negative length.
  s.SongTitle = name.left(qMax<qsizetype>(0, name.size() - 4));
  if (c.LabelSongLength) c.LabelSongLength->setText(s.SongTitle);
  s.NextUnit = 0;

  lyrics_.Load_File_Tags();
  // CD+G graphics take the pane: the tag lyrics stay for printing but are not drawn.
  if (cdg_.prepare(s.SongPath)) {
    // With the flag down, CmdPlw_Click starts neither Timer1 nor tmrSYLTmp3, so no lyric clock
    // runs beside the graphics. This has to follow the tag reading above, which decides the lyric
    // source.
    s.HasSylt = false;
    stop(c.Timer1);
  }
}

void AudioTransport::PlayAudio() {
  if (!ctx_.controls) return;
  // A detection still running for the previous song would otherwise write its tempo into lblBPM
  // after this one is loaded.
  tempo_.cancel();
  prepareCommon();
  if (songKind(ctx_.state.SongPath) == SongKind::Package) {
    // A package never reaches cdg_.prepare, so the decoder of an earlier MP3+G song has to be
    // dropped here.
    cdg_.forget();
    ctx_.subsystems.package().preparePackage();
    return;
  }
  prepareAudio();
}

void AudioTransport::CmdPlw_Click() {
  Controls* cp = ctx_.controls;
  if (!cp) return;
  Controls& c = *cp;
  PlayerState& s = ctx_.state;
  if (s.MidiMode) {
    ctx_.dialogs.msgBox(kPremiStop, ui::MsgButtons::Ok, ui::MsgIcon::Question);
    return;
  }
  // Armed, the play starts the take's count-in.
  song::enterPhase(ctx_.phase,
                   s.RecordArmed ? song::PlayerPhase::CountIn : song::PlayerPhase::Playing);

  // Every play prepares afresh, also right after a load: the old stream is released and the tags
  // and graphics are read again.
  PlayAudio();
  if (songKind(s.SongPath) == SongKind::Package) return;

  if (s.HasSylt) {
    s.HasSylt = false;
    start(c.Timer1);
    start(c.tmrSYLTmp3);
  }

  // Neutral values first, the song's own settings file further down: in the other order the reset
  // would wipe out what ModAudio restores.
  ctx_.subsystems.settings().resetAudioNeutral();
  controls_.resetKeyAndTempo();
  start(c.tmrPlaybackPosition);

  // Makes BASS hand 32-bit floating-point samples to DSP functions. Set before the stream and its
  // effects are made.
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1);
  // An end the monitor has not picked up yet belongs to the stream before this one; left
  // set, the next monitor tick would end the song that is about to start.
  s.StreamEnded = false;
  const HSTREAM source = song::openAudioFile(s.SongPath);
  const HSTREAM tempo = source ? song::tempoStreamOf(source, song::StreamUse::Play) : 0;
  if (source && !tempo) BASS_StreamFree(source);  // nothing else would ever free it
  ctx_.songPlayer().holdStream(tempo, SongKind::Audio);

  if (endNotifications_ && tempo) endNotifications_->installEnd(tempo);

  // Also the test for a failed open. With a tempo handle of 0 BASS reports an error length, the
  // conversion gives a negative number of seconds, and the check on length below ends the play.
  const double seconds =
      BASS_ChannelBytes2Seconds(tempo, BASS_ChannelGetLength(tempo, BASS_POS_BYTE));
  const long long length = roundHalfEven(seconds);
  if (c.lblTime) c.lblTime->setText(minutesSeconds(length));

  if (length < 0) {
    // Only the stop button leads on from here.
    ctx_.dialogs.msgBox(kFileNonValido, ui::MsgButtons::Ok);
    return;
  }

  setOn(c.CmdMidi, true);
  controls_.setSongSeconds(length);
  // One slider unit is one second here: a song of 3:25 gets a maximum of 205. TransportCommon and
  // SongMonitor count in the same unit for audio songs.
  if (c.Sldposition) {
    c.Sldposition->setMaximum(int(length));
    c.Sldposition->setValue(0);
  }
  start(c.tmrMidiTest);
  start(c.TimTps);

  s.SongFileName = GetFileName(s.SongPath);
  if (QFileInfo(settingsFile()).isFile()) ctx_.subsystems.settings().ModAudio();

  controls_.SldVolume_Change();

  if (s.RecordArmed) {
    // RecordArmed is tested again after this call because a count-in that is cancelled clears it
    // while the call runs.
    ctx_.subsystems.recorder().Encode_Wave();
    if (!s.RecordArmed) {
      // Cancelled during the count-in: the window as before arming.
      freePlayChannel();
      cdg_.stop();
      clearLyricsPane();
      backToLoaded(ctx_);
      song::enterPhase(ctx_.phase, song::PlayerPhase::Loaded);
      return;
    }
  }

  if (c.Chkrem && c.Chkrem->isChecked()) ctx_.subsystems.effects().applyVocalRemover();
  // The stream is new and knows nothing of the slider, so the key is handed over before any sound
  // is heard.
  if (c.SldMp3[0]) ctx_.songPlayer().setKey(c.SldMp3[0]->value());

  ctx_.subsystems.songLevel().levelStream(s.PlayChannel);
  // FALSE plays from the stream's current position instead of restarting it. The graphics start
  // afterwards because they bind themselves to PlayChannel.
  BASS_ChannelPlay(s.PlayChannel, FALSE);
  cdg_.start();
  start(c.tmrSpectrum);

  if (c.Slider3[0]) c.Slider3[0]->setEnabled(false);
  tempo_.chkBPMCallback_Click();
  BASS_FX_BPM_BeatFree(s.PlayChannel);
  // Detects over the first 30 seconds on a separate decoding channel, so the stream being heard is
  // not read ahead. The result arrives later through the event loop.
  tempo_.BpmDetect(true, 0.0, kBpmSeconds);
  ctx_.subsystems.effects().applyBassBoost();
}

void AudioTransport::rereadLyrics() {
  if (ctx_.state.SongPath.isEmpty()) return;
  if (songKind(ctx_.state.SongPath) == SongKind::Package)
    ctx_.subsystems.package().rereadLyrics();
  else
    lyrics_.rereadLyrics();
}

// The part common to stop and end. The controls must exist; both callers check. tmrMidiTest and
// TimTps are left running here. Clearing the pane alone would not do for an MP3+G song: a graphics
// tick that is still running notices the changed image and draws the screen again.
void AudioTransport::stopLyricsAndTimers() {
  Controls& c = *ctx_.controls;
  stop(c.Timer1);
  cdg_.stop();
  life_.Clear();
  clearLyricsPane();
  stop(c.tmrSYLTmp3);
  stop(c.tmrSpectrum);
  stop(c.tmrPlaybackPosition);
}

void AudioTransport::CmdStw_Click() {
  Controls* cp = ctx_.controls;
  if (!cp) return;
  Controls& c = *cp;
  PlayerState& s = ctx_.state;
  // Armed with no take under way: the take is given up, nothing is stopped or asked.
  if (ctx_.subsystems.recorder().stopWithoutTake()) return;
  stopLyricsAndTimers();
  tempo_.cancel();

  freePlayChannel();
  // Taken by reference so that each handle is zeroed in the song's state once freed; a stale one
  // could be used or freed again.
  for (HSTREAM& t : s.Tracks.TrackStreams)
    if (t) {
      BASS_StreamFree(t);
      t = 0;
    }
  if (c.Sldposition) c.Sldposition->setValue(0);
  s.StreamReady = false;
  // A stop while paused leaves nothing paused: the next pause press must pause.
  s.Paused = false;

  // The monitor and the elapsed-time clock are switched off for a package only; after the stop of
  // an audio song they go on ticking.
  if (songKind(s.SongPath) == SongKind::Package) {
    stop(c.TimTps);
    stop(c.tmrMidiTest);
    setOn(c.CmdMidi, false);
    setOn(c.BtnMix, true);
    if (c.Chkphaser) c.Chkphaser->setChecked(false);
    if (c.ChkRev) c.ChkRev->setChecked(false);
  }

  // With a take under way the song stops for good: the take's end decides what comes next.
  song::enterPhase(ctx_.phase, s.RecordArmed ? song::PlayerPhase::Idle : song::PlayerPhase::Loaded);
  // Comes after the phase change, so a phase entered while the take is finished is not overwritten
  // by Idle.
  if (s.RecordArmed) ctx_.subsystems.recorder().FinishRecording(QStringLiteral("Recorder"));
}

// Reached through endSong from the monitor's tick. Unlike the stop button it leaves the position
// slider, StreamReady and the track streams alone, and the phase becomes Ended, not Loaded. While
// a take is armed it does nothing.
void AudioTransport::Mp3End() {
  Controls* cp = ctx_.controls;
  if (!cp) return;
  PlayerState& s = ctx_.state;
  if (s.RecordArmed) return;
  stopLyricsAndTimers();
  tempo_.cancel();
  freePlayChannel();
  s.Paused = false;
  song::enterPhase(ctx_.phase, song::PlayerPhase::Ended);
}

// The transport keeps references to the three objects before it, so they have to be declared ahead
// of it in the struct: members are built in declaration order.
AudioPlayback::AudioPlayback(AppContext& ctx, AppLifecycle& life)
    : controls(ctx), lyrics(ctx), tempo(ctx), transport(ctx, life, controls, lyrics, tempo) {}

void AudioPlayback::connectSignals() {
  controls.connectSignals(&guard);
  lyrics.connectSignals(&guard);
  transport.connectSignals(&guard);
}

}  // namespace quorvel
