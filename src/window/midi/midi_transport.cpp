#include "window/midi/midi_transport.h"

#include <QAction>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <string>

#include "appdata/file_names.h"
#include "common/input_file.h"
#include "midi/karaoke_load.h"
#include "midi/midi_adjust.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "platform/ui/slider.h"
#include "platform/ui/translation.h"
#include "song/phase_record.h"
#include "song/song_player.h"
#include "song/song_streams.h"
#include "song/stream_notifications.h"
#include "window/context/app_context.h"
#include "window/context/control_ops.h"
#include "window/context/controls.h"
#include "window/context/lifecycle.h"
#include "window/context/transport_reset.h"
#include "window/midi/midi_controls.h"

namespace quorvel {

namespace {

constexpr double kTicksPerSliderUnit = 120;

// "m:ss" of whole seconds.
QString minutesSeconds(int64_t seconds) {
  return QString::number(seconds / 60) + u':' +
         QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

MidiTransport::MidiTransport(AppContext& ctx, AppLifecycle& life, LyricsPane& display,
                             MidiControls& controls, song::StreamNotifications& notifications)
    : ctx_(ctx),
      life_(life),
      display_(display),
      controls_(controls),
      notifications_(notifications),
      tempo_(ctx.state.MidiTempoFactor, ctx.state.FileTempo) {}

MidiTransport::~MidiTransport() {
  // The song's stream goes with its transport.
  ctx_.songPlayer().releaseStream();
}

void MidiTransport::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c) return;
  if (c->Cmd_play)
    QObject::connect(c->Cmd_play, &QPushButton::clicked, [this] { Cmd_play_Click(); });
  if (c->Cmd_Stop)
    QObject::connect(c->Cmd_Stop, &QPushButton::clicked, [this] { Cmd_Stop_Click(); });
  if (c->Picture3)
    QObject::connect(&notifications_, &song::StreamNotifications::endHeard, c->Picture3,
                     [this] { display_.clearPane(); });
}

bool MidiTransport::GetKaraoke() {
  PlayerState& s = ctx_.state;
  KaraokeLoad load =
      quorvel::GetKaraoke(s.SongPath, facts_, ctx_.subsystems.settings().lyricEncoding());
  readError_ = load.ReadError;
  if (!readError_.isEmpty()) return false;
  facts_ = load.Facts;
  s.FileImage = facts_.FileImage;
  s.MidiFormat = int16_t(facts_.MidiFormat);
  s.MelodyChannel = int16_t(facts_.MelodyChannel);
  s.MidiTempo = facts_.MidiTempo;
  s.DivisionQuarter = facts_.DivisionQuarter;
  s.MsPerTick = facts_.MsPerTick;
  if (!facts_.SongFileName.isEmpty()) s.SongFileName = facts_.SongFileName;
  s.Lyrics = std::move(load.Words.Timeline);
  // A new stream is made next; the old one must not be left playing unowned.
  if (load.Words.ResetPlayChannel) ctx_.songPlayer().releaseStream();
  if (Controls* c = ctx_.controls) {
    if (c->Title) c->Title->setText(facts_.TitleText);
    if (c->Artist) c->Artist->setText(facts_.ArtistText);
    if (c->Yizear) c->Yizear->setText(facts_.TempoText);
    if (c->GENERE) c->GENERE->setText(ui::translated(facts_.KeyName));
    if (load.Words.StopHighlighterAndClear) {
      stop(c->Timer1);
      display_.clearPane();
    }
  }
  return true;
}

void MidiTransport::rereadLyrics() {
  PlayerState& s = ctx_.state;
  if (s.SongPath.isEmpty() || songKind(s.SongPath) != SongKind::Midi || !s.MsPerTick) return;
  PreparedWords words = PrepareWordsForDisplay(readLyricMarks(s.SongPath), s.MsPerTick,
                                               ctx_.subsystems.settings().lyricEncoding());
  s.Lyrics = std::move(words.Timeline);
}

bool MidiTransport::createStream() {
  PlayerState& s = ctx_.state;
  life_.ensureSoundFont();
  const HSTREAM ch = song::openMidi(s.SongPath, song::StreamUse::Play);
  ctx_.songPlayer().holdStream(ch, SongKind::Midi);
  if (!ch) return false;
  // FileTempo holds the file's tempo in force from here on: the tempo notifications keep
  // it, so it is never read back from a stream that a slider has already scaled.
  s.FileTempo = BASS_MIDI_StreamGetEvent(ch, 0, MIDI_EVENT_TEMPO);
  const QWORD bytes = BASS_ChannelGetLength(ch, BASS_POS_BYTE);
  const int64_t seconds = midi::roundHalfEven(BASS_ChannelBytes2Seconds(ch, bytes));
  const QWORD ticks = BASS_ChannelGetLength(ch, BASS_POS_MIDI_TICK);
  if (Controls* c = ctx_.controls) {
    if (c->Sldposition) {
      c->Sldposition->setMaximum(
          ticks == ~QWORD{0} ? 0 : int(midi::roundHalfEven(double(ticks) / kTicksPerSliderUnit)));
      c->Sldposition->setValue(0);
    }
    display_.clearPane();
    if (c->lblTime) c->lblTime->setText(minutesSeconds(seconds));
  }
  notifications_.installMidi(ch);
  tempo_.followHeardTempo(ch);
  return true;
}

void MidiTransport::MidiRepeat() {
  ctx_.state.MidiMode = true;
  GetKaraoke();
  createStream();
}

void MidiTransport::Cmd_play_Click() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (s.SongPath.isEmpty() || !c) return;
  if (!s.PreparedPath.isEmpty() && s.PreparedPath != s.SongPath) {
    s.SongPath = s.PreparedPath;
    s.SongTitle =
        GetFileName(s.SongPath).chopped(std::min<qsizetype>(4, GetFileName(s.SongPath).size()));
    if (c->LabelSongLength) c->LabelSongLength->setText(s.SongTitle);
  }

  s.MidiMode = true;
  // Armed, the play starts the take's count-in: its stop abandons the take there.
  song::enterPhase(ctx_.phase,
                   s.RecordArmed ? song::PlayerPhase::CountIn : song::PlayerPhase::Playing);
  setOn(c->CmdOn, true);

  s.SyncTick = 0;
  start(c->Timer1);
  ctx_.subsystems.package().KPXTagClear();
  setOn(c->CmdMidi, true);

  if (!ctx_.phase || !ctx_.phase->melodyOn()) s.MelodyVolume = 0;
  if (!s.StreamReady || s.AudioLoaded) {
    s.AudioLoaded = false;
    MidiRepeat();
  }

  start(c->TimTps);
  s.NextUnit = 0;

  s.SongFileName = GetFileName(s.SongPath);
  const QString settings =
      findNoCase(ctx_.folder.folder(QStringLiteral("SONGCUSTOM")), s.SongFileName + ".txt");
  if (EsisteFile(settings)) ctx_.subsystems.settings().modMidi();

  // The tempo slider may have scaled this stream since it was made; FileTempo is the
  // file's own tempo, so no reading back here. Settings have scaled it already.
  if (!s.TempoFromSettings) tempo_.scale(s.PlayChannel, false);
  // Whoever set the factor, every later tempo event and seek must keep it.
  tempo_.keepExact(s.PlayChannel);
  s.TempoFromSettings = false;
  start(c->tmrSpectrum);

  if (s.RecordArmed) {
    ctx_.subsystems.recorder().Encode_Wave();
    if (!s.RecordArmed) {
      // Cancelled during the count-in: the window as before arming.
      ctx_.songPlayer().releaseStream();
      display_.clearPane();
      backToLoaded(ctx_);
      song::enterPhase(ctx_.phase, song::PlayerPhase::Loaded);
      return;
    }
  }
  start(c->tmrMidiTest);

  controls_.Sldvol_Change();
  controls_.Vscroll1_Change();
  controls_.SldTempo_Change();
  // The song's settings may have switched the guide since.
  if (!ctx_.phase || !ctx_.phase->melodyOn()) {
    s.MelodyVolume = 0;
    s.MelodyChannel = 3;
  }

  // Whatever Sldvol shows, a song starts at half the SoundFont volume; set before it
  // plays, or its first blocks would be rendered at Sldvol's.
  BASS_MIDI_FontSetVolume(s.SoundFont, 0.5f);
  if (c->TextR) c->TextR->setText(QStringLiteral("5"));

  ctx_.subsystems.songLevel().levelStream(s.PlayChannel);
  BASS_ChannelPlay(s.PlayChannel, FALSE);

  setOn(c->cmdstop, true);
  QGuiApplication::restoreOverrideCursor();
}

void MidiTransport::Cmd_Stop_Click() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (!c) return;
  // Armed with no take under way: the take is given up, nothing is stopped or asked.
  if (ctx_.subsystems.recorder().stopWithoutTake()) return;
  if (c->Sldposition) c->Sldposition->setValue(0);
  // With a take under way the song stops for good: the take's end decides what comes next.
  releaseSong(s.RecordArmed ? song::PlayerPhase::Idle : song::PlayerPhase::Loaded);
  if (s.RecordArmed) {
    // Cancel or Yes there end the click with the recording's own sequence.
    if (ctx_.subsystems.recorder().FinishRecording(QStringLiteral("RECORDER"))) return;
    // The mix is saved: another take may be armed over the song loaded again.
    setOn(c->CmdRec, true);
  }
  s.MidiMode = false;
}

void MidiTransport::MidiEnd() {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  if (s.RecordArmed || !c) return;
  s.StreamEnded = false;
  releaseSong(song::PlayerPhase::Ended);
  s.MidiMode = false;
}

// What stop and the end of the song share: the stream goes, and the window shows `next`
// (the menus and the load and play buttons back, after a plain stop or the end).
void MidiTransport::releaseSong(song::PlayerPhase next) {
  PlayerState& s = ctx_.state;
  Controls* c = ctx_.controls;
  display_.clearPane();
  stop(c->TimTps);
  stop(c->Timer1);
  stop(c->tmrSpectrum);
  ctx_.songPlayer().releaseStream();
  s.StreamReady = false;
  song::enterPhase(ctx_.phase, next);
  life_.Clear();
}

}  // namespace quorvel
