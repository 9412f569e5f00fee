#pragma once
// The score in the window: while the option is on and a song plays, the singer's pitch is
// tracked on the input, put on the song's timeline and drawn in the strips at the display's
// rate; when the song stops, the score is worked out as quorvel-cli works it out, shown in
// the strips for a few seconds and, for a take, kept as score.json beside its files.
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "score/live_pitch.h"
#include "score/song_reference.h"
#include "window/score/heard_song.h"
#include "window/score/score_option.h"
#include "window/score/score_strip.h"
#include "window/score/strip_picture.h"
#include "window/score/sung_voice.h"

namespace quorvel {

struct AppContext;

inline const QString kTakeScoreFile = QStringLiteral("score.json");

class ScoreSession final : public QObject {
 public:
  // `colors`: the lyrics pane's scheme; `correctionMs`: the recorder's latency correction,
  // each as it stands.
  ScoreSession(AppContext& ctx, std::function<LyricColors()> colors,
               std::function<double()> correctionMs);
  ~ScoreSession() override;

  // The Opzioni entry and the display-rate look at the song.
  void connectSignals();
  // A strip over the words window's pane too.
  void attachWordsWindow(QWidget* window, std::function<QRectF()> paneArea);

  ScoreOption& option() { return option_; }
  ScoreStrip* paneStrip() const { return paneStrip_.data(); }
  ScoreStrip* wordsStrip() const { return wordsStrip_.data(); }
  const StripPicture& picture() const { return picture_; }
  // The JSON of the last song scored (or of its having no melody); empty before.
  const QJsonObject& lastScore() const { return lastScore_; }
  // How long the live tracker worked on the last song's capture, in seconds.
  double trackerBusySeconds() const { return busy_; }

 private:
  void turned(bool on);
  void tick();
  void begin(const SongMoment& m);
  void follow(const SongMoment& m);
  void finish();
  void drawPicture(const SongMoment& m);
  void showResult(const QString& result, const QString& detail);
  void refreshStrips();
  std::optional<score::SongReference> midiReference() const;
  void prepareReference(const SongMoment& m);
  void forgetReference();
  void startPackageAnalysis();
  // The voice track's reference once its analysis is done (or, `wait`ing, when it is), its
  // lines those of the lyrics as they now stand.
  void takeAnalysis(bool wait);
  void writeTakeScore(const QJsonObject& doc);

  AppContext& ctx_;
  std::function<LyricColors()> colors_;
  std::function<double()> correctionMs_;
  ScoreOption option_;
  HeardSong song_;
  score::LivePitch pitch_;
  SungVoice voice_;
  QTimer frame_;
  int frameMs_ = 16;  // the display's frame
  StripPicture picture_;
  QPointer<ScoreStrip> paneStrip_, wordsStrip_;

  bool active_ = false;  // a song is being followed
  bool take_ = false;    // a take was recorded over it
  bool takeStartSeen_ = false;
  std::optional<score::SongReference> reference_;
  QString voiceTrack_;    // a package's voice track, the reference
  QString referenceFor_;  // the song the reference is of
  std::future<std::optional<std::vector<score::PitchEstimate>>> analysis_;
  std::optional<std::vector<score::PitchEstimate>> voicePitch_;  // the voice track's
  // The package's lyrics the reference's lines were taken from.
  struct LyricsStamp {
    size_t units = 0, lines = 0;
    double last = 0;
    bool operator==(const LyricsStamp&) const = default;
  };
  LyricsStamp linesFrom_;
  std::vector<score::PitchEstimate> fresh_;
  double resultUntil_ = 0;  // steady second the score shown goes
  double busy_ = 0;
  QJsonObject lastScore_;
};

}  // namespace quorvel
