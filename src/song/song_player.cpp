/*
 * Loads one song at a time, opens its BASS stream and reports its phase, position, lyrics and end
 * by signals. Loading reads what the song kind needs and then opens a stream, whose handle lives
 * in marks_->PlayChannel, where the shaping code finds it. Stopping frees the streams but keeps
 * the path, lyrics and extracted package, so the next play opens them afresh with the key, tempo,
 * volume and gains still asked for. While the song plays, a timer polls the heard position and
 * sends out the lyric units that fall due. Errors in loading or opening go through fail(), which
 * leaves the player without a song.
 */
#include "song/song_player.h"

#include <algorithm>
#include <cmath>

#include "common/input_file.h"
#include "common/signal_cleanup.h"
#include "midi/karaoke_load.h"
#include "midi/midi_adjust.h"
#include "package/audible_tracks.h"
#include "package/package_clock.h"
#include "song/audio_lyric_choice.h"
#include "song/package_song.h"
#include "song/stream_errors.h"

namespace quorvel::song {

namespace {

// How often the heard clock is read while the song plays.
constexpr int kClockMs = 20;

// The channel's length in seconds; 0 when it has none.
double seconds(DWORD channel) {
  // BASS reports a failed length as an all-ones QWORD and a failed conversion as a negative
  // number; both come out as 0 here.
  const QWORD bytes = BASS_ChannelGetLength(channel, BASS_POS_BYTE);
  if (bytes == ~QWORD{0}) return 0;
  const double s = BASS_ChannelBytes2Seconds(channel, bytes);
  return s > 0 ? s : 0;
}

// Phases not listed here count as the window's own, so setWindowPhase() remembers the song's phase
// when it enters one of them from a listed phase.
bool isSongPhase(PlayerPhase p) {
  return p == PlayerPhase::Idle || p == PlayerPhase::Loaded || p == PlayerPhase::Playing ||
         p == PlayerPhase::Paused || p == PlayerPhase::Ended;
}

}  // namespace

// The initialisers read the member setup_, since the parameter has been moved from. They rely on
// the declaration order: setup_ and ownMarks_ before marks_, and marks_ before notes_.
SongPlayer::SongPlayer(PlayerSetup setup, QObject* parent)
    : QObject(parent),
      setup_(std::move(setup)),
      marks_(setup_.marks ? setup_.marks : &ownMarks_),
      notes_(*marks_) {
  clock_.setInterval(kClockMs);
  connect(&clock_, &QTimer::timeout, this, &SongPlayer::tick);
  // Emitted on a library thread: queued, so the end is handled on the owner's.
  connect(&notes_, &StreamNotifications::endHeard, this, &SongPlayer::onEndHeard,
          Qt::QueuedConnection);
}

SongPlayer::~SongPlayer() {
  // The streams go before the tempo keeper and the notifications their syncs point at.
  release();
  // Freed after release(), when the player's streams no longer use the font.
  if (font_) BASS_MIDI_FontFree(font_);
}

// ---- load -------------------------------------------------------------------------------

bool SongPlayer::load(const QByteArray& path) {
  // Comes before tracks_ is reset below, because release() finds the track streams to free in that
  // table. Key, tempo and volume are not reset and carry over to the new song.
  release();
  path_.clear();
  lyrics_.clear();
  msPerTick_ = 0;
  package_ = {};
  tracks_ = {};
  heldTracks_ = nullptr;
  audible_ = 0;
  if (phase_ != PlayerPhase::Idle) setPhase(PlayerPhase::Idle);

  name_ = fileNameFromLocal(path);
  if (const QString why = inputFileProblem(name_); !why.isEmpty()) return fail(why);
  kind_ = songKind(name_);
  if (kind_ == SongKind::Midi) {
    // The font is opened at the first MIDI load and then kept for later ones, until the player is
    // destroyed.
    if (!setup_.soundFont.isEmpty() && !font_) {
      font_ = BASS_MIDI_FontInit(setup_.soundFont.constData(), 0);
      if (!font_)
        return fail(withBassReason(
            QStringLiteral("%1: not a usable SoundFont").arg(fileNameFromLocal(setup_.soundFont))));
    }
    KaraokeLoad karaoke = GetKaraoke(name_, {}, setup_.lyrics);
    if (!karaoke.ReadError.isEmpty()) return fail(karaoke.ReadError);
    lyrics_ = std::move(karaoke.Words.Timeline);
    msPerTick_ = karaoke.Facts.MsPerTick;
  } else if (kind_ == SongKind::Audio) {
    AudioLyricChoice choice = chooseAudioLyrics(name_, setup_.lyrics);
    // Without a timeline lyrics_ stays empty, as cleared above, and the song still loads.
    if (choice.timeline) lyrics_ = std::move(*choice.timeline);
  } else if (!loadPackage()) {
    return false;
  }
  // Set only once the song's data has been read, as hasSong() goes by it; if open() fails, fail()
  // clears it again.
  path_ = path;
  if (!open()) return false;
  setPhase(PlayerPhase::Loaded);
  return true;
}

bool SongPlayer::loadPackage() {
  QString folder = setup_.workFolder;
  if (folder.isEmpty()) {
    // Each package load makes a new folder object in place of the last one, whose track streams
    // load() has already freed.
    ownFolder_ = std::make_unique<TemporaryFolder>();
    if (!ownFolder_->isValid())
      return fail(QStringLiteral("no temporary folder: %1").arg(ownFolder_->errorString()));
    folder = ownFolder_->path();
  }
  package_ = package::Decrypt(name_, folder, setup_.decrypt);
  if (!package_.extracted) return fail(package_.error);
  if (package_.names.isEmpty()) return fail(QStringLiteral("%1 holds no audio track").arg(name_));
  lyrics_ = packagePlayLyrics(package_, setup_.lyrics);
  // Each track at its start slider: the third of three (the source song) silent.
  const int n = int(std::min<qsizetype>(package_.names.size(), package::kMaxTracks));
  // Slots past the package's last track get gain 0. Mutes are cleared too, so no track setting of
  // the previous package carries over.
  for (int i = 0; i < package::kMaxTracks; ++i) {
    gains_[size_t(i)] = i < n ? package::trackVolume(startSlider(i, n)) : 0.0;
    muted_[size_t(i)] = false;
  }
  return true;
}

// ---- streams ----------------------------------------------------------------------------

bool SongPlayer::open() {
  // Clears what the previous stream left behind: an old end mark would make onEndHeard() end the
  // new run, and an old tick would put the MIDI lyrics at the wrong place.
  marks_->StreamEnded = false;
  marks_->SyncTick = 0;
  switch (kind_) {
    case SongKind::Midi:
      return openMidi();
    case SongKind::Audio:
      return openAudio();
    case SongKind::Package:
      return openPackage();
  }
  return false;
}

bool SongPlayer::openMidi() {
  const HSTREAM ch = song::openMidi(name_, setup_.use);
  if (!ch) return fail(midiOpenFailure(name_));
  if (font_) {
    const BASS_MIDI_FONT entry{font_, -1, 0};
    BASS_MIDI_StreamSetFonts(ch, &entry, 1);
  }
  // Must come before the apply calls below, which find the stream through stream() and would leave
  // it unshaped while that is 0.
  marks_->PlayChannel = ch;
  // The file's tempo re-read and kept through its tempo events and seeks, then the font
  // volume, the key and the tempo: the order play has always used.
  keeper_.scale(ch, true);
  keeper_.keepExact(ch);
  if (font_) BASS_MIDI_FontSetVolume(font_, 0.5f);
  applyKey();
  applyTempo();
  applyVolume();
  if (!decoding()) notes_.installMidi(ch);
  return true;
}

bool SongPlayer::openAudio() {
  const HSTREAM source = openAudioFile(name_);
  if (!source) return fail(audioOpenFailure(name_));
  const HSTREAM t = tempoStreamOf(source, setup_.use);
  if (!t) {
    // The reason is taken before the source is freed, because every BASS call replaces the error
    // code of the one before.
    const QString why = withBassReason(QStringLiteral("%1: cannot change its tempo").arg(name_));
    BASS_StreamFree(source);
    return fail(why);
  }
  marks_->PlayChannel = t;
  applyTempo();
  applyKey();
  applyVolume();
  if (!decoding()) notes_.installEnd(t);
  return true;
}

bool SongPlayer::openPackage() {
  tracks_ = TrackTable{};
  const HSTREAM mixer = openPackageMix(package_, tracks_, setup_.use);
  // Track streams already opened into tracks_ are freed by the release() inside fail().
  if (!mixer) return fail(withBassReason(QStringLiteral("%1: no mixer").arg(name_)));
  marks_->PlayChannel = mixer;
  applyTrackGains();
  applyTempo();
  applyKey();
  applyVolume();
  // Counted once the gains are on the tracks, so that the count follows the volumes the mix starts
  // with.
  audible_ = package::markAudible(tracks_);
  if (!decoding()) notes_.installEnd(mixer);
  return true;
}

bool SongPlayer::releaseStream() {
  // The exchange takes the handle and leaves 0 in one step, so two callers cannot both free the
  // same stream.
  const HSTREAM ch = marks_->PlayChannel.exchange(0);
  if (ch) BASS_StreamFree(ch);
  return ch != 0;
}

// Frees the mixer first, then the player's own track streams, and zeroes each slot so that a
// second call finds nothing to free. Tracks held for the window through holdPackage() are not
// touched.
void SongPlayer::release() {
  clock_.stop();
  releaseStream();
  for (HSTREAM& t : tracks_.TrackStreams)
    if (t) {
      BASS_StreamFree(t);
      t = 0;
    }
}

// ---- commands ---------------------------------------------------------------------------

void SongPlayer::play() {
  if (!hasSong() || decoding() || phase_ == PlayerPhase::Playing) return;
  // Only a paused song with its stream still open resumes. After stop() or the song's end the
  // stream is 0 and is opened again; if that fails, fail() forgets the song and it has to be
  // loaded anew.
  const bool resume = phase_ == PlayerPhase::Paused && stream();
  if (!stream() && !open()) return;
  if (kind_ == SongKind::Package && package::markAudible(tracks_) == 0) {
    // A mix of silence would never end.
    emit failed(QStringLiteral("%1: no track of the package can be heard").arg(name_));
    return;
  }
  if (!resume) {
    highlighter_ = LyricHighlighter{};
    nextUnit_ = 0;
  }
  // FALSE means no restart: the channel goes on from its present position, which is what lets a
  // paused song continue.
  if (!BASS_ChannelPlay(stream(), FALSE)) {
    emit failed(withBassReason(QStringLiteral("%1: cannot be played").arg(name_)));
    return;
  }
  // The phase is set before tick(), which returns at once in any phase but Playing. Calling tick()
  // directly gives the first position without waiting for the timer.
  setPhase(PlayerPhase::Playing);
  clock_.start();
  tick();
}

void SongPlayer::pause() {
  if (phase_ != PlayerPhase::Playing) return;
  BASS_ChannelPause(stream());
  clock_.stop();
  setPhase(PlayerPhase::Paused);
}

void SongPlayer::stop() {
  if (!hasSong()) return;
  release();
  // An end notification may still be queued from the stream just freed; with the mark cleared,
  // onEndHeard() ignores it.
  marks_->StreamEnded = false;
  if (phase_ != PlayerPhase::Loaded) setPhase(PlayerPhase::Loaded);
}

bool SongPlayer::seek(double to) {
  const HSTREAM ch = stream();
  if (!ch || to < 0) return false;
  bool ok = true;
  if (kind_ == SongKind::Package)
    package::seekTracks(tracks_, to);
  else
    ok = BASS_ChannelSetPosition(ch, BASS_ChannelSeconds2Bytes(ch, to), BASS_POS_BYTE);
  if (kind_ == SongKind::Midi) {
    // Stores the tick of the new place at once, so the lyric clock below does not work from the
    // tick held before the seek.
    const QWORD tick = BASS_ChannelGetPosition(ch, BASS_POS_MIDI_TICK);
    marks_->SyncTick = tick == ~QWORD{0} ? 0 : uint32_t(tick);
  }
  // The lyrics go on from the first unit not yet due at the new place.
  const double clockMs = LyricHighlighter::lyricClockMs(
      kind_ == SongKind::Midi, int32_t(marks_->SyncTick.load()), msPerTick_, positionSeconds());
  // Starts at 1 to pass over the placeholder, unit 0. With unit times 0, 1000, 2000 and 3000 and a
  // clock of 2000 the search stops at 2, so a unit due exactly at the new place is still shown.
  int32_t next = 1;
  while (next < int32_t(lyrics_.Units.size()) && lyrics_.Units[size_t(next)].Time < clockMs) ++next;
  nextUnit_ = next;
  highlighter_.ClockStarted = true;
  return ok;
}

void SongPlayer::setKey(int semitones) {
  keyAsked_ = semitones;
  applyKey();
}

void SongPlayer::setTempo(int percent) {
  tempoAsked_ = percent;
  applyTempo();
}

// Clamps when read and leaves keyAsked_ as it was: a key of 10 sounds as 8 on an audio song and as
// 10 again on the next MIDI song.
int SongPlayer::key() const {
  const int reach = kind_ == SongKind::Midi ? 10 : 8;
  return std::clamp(keyAsked_, -reach, reach);
}

// Clamped like the key: 40 asked gives 40 on MIDI but 30 on audio and packages. The limit of -30
// also keeps the divisor in plannedSeconds() at 70 or more.
int SongPlayer::tempo() const {
  const int reach = kind_ == SongKind::Midi ? 50 : 30;
  return std::clamp(tempoAsked_, -reach, reach);
}

void SongPlayer::setVolume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
  volumeSet_ = true;
  applyVolume();
}

void SongPlayer::setTrackGain(int index, double gain) {
  if (index < 0 || index >= package::kMaxTracks) return;
  gains_[size_t(index)] = std::clamp(gain, 0.0, 1.0);
  applyTrackGains();
}

void SongPlayer::setTrackMute(int index, bool muted) {
  if (index < 0 || index >= package::kMaxTracks) return;
  muted_[size_t(index)] = muted;
  applyTrackGains();
}

double SongPlayer::trackGain(int index) const {
  if (index < 0 || index >= package::kMaxTracks) return 0;
  return muted_[size_t(index)] ? 0 : gains_[size_t(index)];
}

// Changes the phase alone; stream and timer are left as they are. Going from Loaded through Armed
// and CountIn to Recording keeps Loaded in songPhase_, since only a song phase is remembered, and
// backToSongPhase() returns to it.
void SongPlayer::setWindowPhase(PlayerPhase phase) {
  if (!isSongPhase(phase)) songPhase_ = isSongPhase(phase_) ? phase_ : songPhase_;
  setPhase(phase);
}

// ---- shaping the stream -----------------------------------------------------------------

void SongPlayer::applyKey() {
  // Without a stream nothing is lost: the asked key is kept, and opening a stream applies it.
  const HSTREAM ch = stream();
  if (!ch) return;
  switch (kind_) {
    case SongKind::Midi:
      // The MIDI key slider counts down: its value v sounds -v semitones.
      applyMidiKey(ch, -key());
      break;
    case SongKind::Audio:
      applyAudioKey(ch, key());
      break;
    case SongKind::Package:
      applyPackageKey(shapedTracks(), key());
      break;
  }
}

void SongPlayer::applyTempo() {
  const HSTREAM ch = stream();
  switch (kind_) {
    // A tempo of 20 gives slider 6, and the reach of -50 to 50 covers sliders 20 down to 0. The
    // factor is stored even without a stream, and keeper_ was built on this same variable.
    case SongKind::Midi:
      // The MIDI tempo slider has steps of 5 % from 10, neutral.
      tempoFactor_ = midi::tempoFactorForSlider(10 - tempo() / 5.0);
      if (ch) keeper_.scale(ch, false);
      break;
    case SongKind::Audio:
      if (ch) applyAudioTempo(ch, tempo());
      break;
    case SongKind::Package:
      applyPackageTempo(shapedTracks(), tempo());
      break;
  }
}

void SongPlayer::applyVolume() {
  // Left alone until set: a render comes out as the file is.
  if (const HSTREAM ch = stream(); ch && volumeSet_)
    BASS_ChannelSetAttribute(ch, BASS_ATTRIB_VOL, float(volume_));
}

// Works on the player's own tracks_, unlike key and tempo, which go to the window's tracks while
// it holds them. A muted track gets 0 from trackGain().
void SongPlayer::applyTrackGains() {
  if (kind_ != SongKind::Package) return;
  const int n = std::min<int>(tracks_.TrackCount, package::kMaxTracks);
  for (int i = 0; i < n; ++i)
    if (const HSTREAM t = tracks_.TrackStreams[size_t(i)])
      BASS_ChannelSetAttribute(t, BASS_ATTRIB_VOL, float(trackGain(i)));
}

// ---- what the song says -----------------------------------------------------------------

double SongPlayer::plannedSeconds() const {
  const HSTREAM ch = stream();
  if (!ch) return 0;
  switch (kind_) {
    case SongKind::Midi:
      // Every tempo of the file is scaled by the factor, and so is the length.
      return seconds(ch) * tempoFactor_.load();
    case SongKind::Audio:
      // 180 seconds at 20 percent faster last 180 * 100 / 120 = 150 seconds.
      return seconds(ch) * 100 / (100 + tempo());
    case SongKind::Package:
      return seconds(package::clockTrack(tracks_)) * 100 / (100 + std::floor(double(tempo())));
  }
  return 0;
}

double SongPlayer::positionSeconds() const {
  const HSTREAM ch = stream();
  if (!ch) return -1;
  if (kind_ == SongKind::Package) return package::heardSeconds(tracks_);
  const QWORD pos = BASS_ChannelGetPosition(ch, BASS_POS_BYTE);
  return pos == ~QWORD{0} ? -1 : BASS_ChannelBytes2Seconds(ch, pos);
}

// ---- events -----------------------------------------------------------------------------

void SongPlayer::setPhase(PlayerPhase phase) {
  // Entering the same phase again emits nothing. The new phase is stored before the signal, so a
  // slot that calls phase() already sees it.
  if (phase == phase_) return;
  phase_ = phase;
  emit stateChanged(phase);
}

// By the time `failed` is emitted the streams are gone, the path is empty and the phase is Idle.
// It returns false so that callers can write `return fail(...)`.
bool SongPlayer::fail(const QString& message) {
  release();
  path_.clear();
  if (phase_ != PlayerPhase::Idle) setPhase(PlayerPhase::Idle);
  emit failed(message);
  return false;
}

void SongPlayer::tick() {
  if (phase_ != PlayerPhase::Playing) return;
  const double heard = positionSeconds();
  if (heard >= 0) emit position(heard);
  const double clockMs = LyricHighlighter::lyricClockMs(
      kind_ == SongKind::Midi, int32_t(marks_->SyncTick.load()), msPerTick_, heard);
  // Asks until no step is left, so units that fall due between two timer ticks each get their own
  // signal.
  while (const std::optional<HighlightStep> step = highlighter_.Timer1(lyrics_, clockMs, nextUnit_))
    emit lyricStep(step->Unit);
}

void SongPlayer::onEndHeard() {
  // Takes the mark and clears it in one step; a queued call whose mark stop() or open() has
  // cleared meanwhile does nothing.
  if (!marks_->StreamEnded.exchange(false)) return;
  // The notification has freed the song's stream; what it played from goes too.
  release();
  setPhase(PlayerPhase::Ended);
  emit ended();
}

}  // namespace quorvel::song
