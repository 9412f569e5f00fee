#pragma once
// The one object that owns the current song: its kind and file, its stream or streams,
// key, tempo, volumes and track gains, its lyric timeline and heard clock, its length and
// its end. The window and the command line command it; a player made for decoding hands
// its stream to a caller that pulls it (a render) and never plays it.
//
// Every signal is emitted on the thread that owns the player: what the audio library's
// threads report is polled or queued to it.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "common/lyric_encoding.h"
#include "lyrics/highlighter.h"
#include "model/lyric_timeline.h"
#include "model/song_kind.h"
#include "model/stream_marks.h"
#include "model/track_table.h"
#include "package/package_reader.h"
#include "song/player_phase.h"
#include "song/song_streams.h"
#include "song/stream_notifications.h"
#include "song/tempo_keeper.h"

namespace quorvel {
class TemporaryFolder;
}

namespace quorvel::song {

struct PlayerSetup {
  StreamUse use = StreamUse::Play;
  // The SoundFont MIDI songs play with (bytes of its file name); empty: the audio layer's
  // default font, which the window sets.
  QByteArray soundFont;
  // Where a package's members are extracted; empty: a temporary folder of the player's own.
  QString workFolder;
  package::DecryptOptions decrypt;
  LyricEncoding lyrics;
  // The stream atomics to keep the song's stream in; none: the player's own. The window
  // hands in its record so the stream has one owner however it is reached.
  StreamMarks* marks = nullptr;
};

class SongPlayer : public QObject {
  Q_OBJECT

 public:
  explicit SongPlayer(PlayerSetup setup = {}, QObject* parent = nullptr);
  ~SongPlayer() override;
  SongPlayer(const SongPlayer&) = delete;
  SongPlayer& operator=(const SongPlayer&) = delete;

  // ---- commands
  // Loads the song at `path` (the bytes of its name), letting go of the one before. On
  // failure `failed` says why and the player is Idle. A package is extracted here.
  bool load(const QByteArray& path);
  void play();
  void pause();
  // Back to the start, the stream let go; the next play opens it again.
  void stop();
  // To `seconds` of the song's own time (before any tempo change).
  bool seek(double seconds);
  // Semitones up (negative: down) and percent faster (negative: slower), as the window's
  // labels show them; kept across loads, and held to what the song kind's sliders reach.
  void setKey(int semitones);
  void setTempo(int percent);
  // The song's volume, 0 … 1.
  void setVolume(double volume);
  // A package track's volume, 0 … 1, and whether it is muted (a muted track keeps its gain).
  void setTrackGain(int index, double gain);
  void setTrackMute(int index, bool muted);
  // The phases only the window knows (Choosing, Armed, CountIn, Recording, Finishing,
  // DigitalRecording), and the way back from them to where the song stands.
  void setWindowPhase(PlayerPhase phase);
  // Out of a window phase, back to where the song stood before it.
  void backToSongPhase() { setPhase(songPhase_); }

  // ---- the window's transports, which still open the song's stream themselves
  // `stream` is the song's from here on (0: none); the caller has let go of the one before.
  void holdStream(HSTREAM stream) { marks_->PlayChannel = stream; }
  // ... a stream of a song of `kind`, which setKey, setTempo and setVolume then shape.
  void holdStream(HSTREAM stream, SongKind kind) {
    kind_ = kind;
    if (kind != SongKind::Package) heldTracks_ = nullptr;
    holdStream(stream);
  }
  // ... a package's mixer, whose track streams `tracks` keeps (and outlives the hold):
  // setKey and setTempo shape those.
  void holdPackage(HSTREAM mixer, const TrackTable& tracks) {
    heldTracks_ = &tracks;
    holdStream(mixer, SongKind::Package);
  }
  // Frees the song's stream; false when there was none.
  bool releaseStream();
  // The song's stream handed to the caller, who frees it (0: there was none).
  HSTREAM takeStream() { return marks_->PlayChannel.exchange(0); }

  // ---- what the song is
  PlayerPhase phase() const { return phase_; }
  bool hasSong() const { return !path_.isEmpty(); }
  SongKind kind() const { return kind_; }
  const QByteArray& path() const { return path_; }
  // The stream that plays (MIDI stream, audio tempo stream, package mixer) or is pulled;
  // 0 when none is open.
  HSTREAM stream() const { return marks_->PlayChannel.load(); }
  const TrackTable& tracks() const { return tracks_; }
  // Tracks audible as the mix starts (packages; the mix ends with the last of them).
  int audibleTracks() const { return audible_; }
  // The key and tempo in force: what was asked, within the song kind's reach.
  int key() const;
  int tempo() const;
  double trackGain(int index) const;
  const LyricTimeline& lyrics() const { return lyrics_; }
  double msPerTick() const { return msPerTick_; }
  // The song's length at the tempo it stands at, in seconds; 0 without one.
  double plannedSeconds() const;
  // Where the song is as heard, in seconds of its own time; -1 without a stream.
  double positionSeconds() const;

 signals:
  void stateChanged(quorvel::song::PlayerPhase phase);
  void position(double seconds);
  // Unit `unit` of lyrics() falls due (unit 0, the placeholder, opens every run).
  void lyricStep(int unit);
  void ended();
  void failed(const QString& message);

 private:
  bool open();
  bool openMidi();
  bool openAudio();
  bool openPackage();
  bool loadPackage();
  void release();
  void applyKey();
  void applyTempo();
  void applyVolume();
  void applyTrackGains();
  void setPhase(PlayerPhase phase);
  bool fail(const QString& message);
  void tick();
  void onEndHeard();
  bool decoding() const { return setup_.use == StreamUse::Decode; }
  // The package tracks key and tempo reach: the window's while it holds them.
  const TrackTable& shapedTracks() const { return heldTracks_ ? *heldTracks_ : tracks_; }

  PlayerSetup setup_;
  StreamMarks ownMarks_;
  StreamMarks* marks_;
  PlayerPhase phase_ = PlayerPhase::Idle;
  PlayerPhase songPhase_ = PlayerPhase::Idle;  // where the song stands under a window phase

  QByteArray path_;
  QString name_;  // path_ as the file helpers take it
  SongKind kind_ = SongKind::Audio;
  int keyAsked_ = 0;
  int tempoAsked_ = 0;
  double volume_ = 1;
  bool volumeSet_ = false;
  std::array<double, 3> gains_{};
  std::array<bool, 3> muted_{};
  bool gainsSet_ = false;

  LyricTimeline lyrics_;
  double msPerTick_ = 0;
  LyricHighlighter highlighter_;
  int32_t nextUnit_ = 0;

  HSOUNDFONT font_ = 0;
  std::atomic<float> tempoFactor_{1.0f};
  std::atomic<uint32_t> fileTempo_{500000};
  TempoKeeper keeper_{tempoFactor_, fileTempo_};

  std::unique_ptr<TemporaryFolder> ownFolder_;
  package::PackageTracks package_;
  TrackTable tracks_;
  const TrackTable* heldTracks_ = nullptr;
  int audible_ = 0;

  QTimer clock_;
  // Last: its syncs go before anything they read.
  StreamNotifications notes_;
};

}  // namespace quorvel::song
