#include "window/score/score_session.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/ui/picture_box.h"
#include "platform/ui/translation.h"
#include "score/score_json.h"
#include "score/voice_file.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"
#include "window/score/score_strip.h"

namespace quorvel {

namespace {

constexpr double kResultSeconds = 6;  // how long the score stays in the strips
constexpr double kLineLead = 0.25;    // the strip opens a little before the line's first word
constexpr double kShortestSpan = 2;
constexpr double kRollingSpan = 4;  // without lines: the last seconds sung
constexpr double kBreak = 0.035;    // estimates further apart than this are not joined

// A package's voice track's pitch, worked out off the window's thread; none when it
// cannot be read.
std::optional<std::vector<score::PitchEstimate>> voiceTrackPitch(const QString& path) {
  int error = 0;
  std::vector<score::PitchEstimate> pitch = score::pitchOfVoice(path, &error);
  if (error) return std::nullopt;
  return pitch;
}

// The melody and lines up to where the song was heard: a song stopped early is scored on
// what it played.
score::SongReference heardPart(const score::SongReference& ref, double reached) {
  score::SongReference part = ref;
  std::erase_if(part.notes, [reached](const score::MelodyNote& n) { return n.start >= reached; });
  for (score::MelodyNote& n : part.notes) n.end = std::min(n.end, reached);
  std::erase_if(part.lines, [reached](const score::LyricLine& l) { return l.time >= reached; });
  return part;
}

QString lineDetail(const score::ScoreResult& r) {
  const score::LineScore* best = nullptr;
  const score::LineScore* worst = nullptr;
  for (const score::LineScore& l : r.lines) {
    if (!l.score) continue;
    if (!best || *l.score > *best->score) best = &l;
    if (!worst || *l.score < *worst->score) worst = &l;
  }
  if (!best || best == worst) return {};
  return ui::tr("Riga migliore: «%1» %2   ·   da riprovare: «%3» %4")
      .arg(QString::fromStdString(best->text))
      .arg(*best->score)
      .arg(QString::fromStdString(worst->text))
      .arg(*worst->score);
}

}  // namespace

ScoreSession::ScoreSession(AppContext& ctx, std::function<LyricColors()> colors,
                           std::function<double()> correctionMs)
    : ctx_(ctx),
      colors_(std::move(colors)),
      correctionMs_(std::move(correctionMs)),
      option_(ctx, [this](bool on) { turned(on); }),
      song_(ctx.state) {
  frame_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&frame_, &QTimer::timeout, this, [this] { tick(); });
  if (ctx_.controls && ctx_.controls->Picture3) {
    QWidget* pane = ctx_.controls->Picture3;
    paneStrip_ = new ScoreStrip(
        pane, [pane] { return QRectF(pane->rect()); }, picture_);
  }
}

ScoreSession::~ScoreSession() {
  frame_.stop();
  pitch_.stop();
  if (analysis_.valid()) analysis_.wait();
  // The strips are their hosts' children: they go with them, or here when the hosts stay.
  delete paneStrip_.data();
  delete wordsStrip_.data();
}

void ScoreSession::connectSignals() {
  option_.connectSignals();
  // At the display's rate: each frame shows the newest pitch.
  const QScreen* screen = ctx_.window ? ctx_.window->screen() : nullptr;
  const double hz = screen && screen->refreshRate() > 1 ? screen->refreshRate() : 60.0;
  frame_.start(std::max(4, int(std::floor(1000.0 / hz))));
}

void ScoreSession::attachWordsWindow(QWidget* window, std::function<QRectF()> paneArea) {
  delete wordsStrip_.data();
  wordsStrip_ = new ScoreStrip(window, std::move(paneArea), picture_);
}

void ScoreSession::turned(bool on) {
  if (on) return;
  // Off in the middle of a song: nothing more is tracked and no score comes of it; a score
  // shown goes at once.
  active_ = false;
  pitch_.stop();
  resultUntil_ = 0;
  picture_ = StripPicture{};
  refreshStrips();
}

void ScoreSession::tick() {
  const SongMoment m = song_.read();
  // A new take: an earlier take's score must not pass for this one's.
  if (m.take && !takeStartSeen_)
    QFile::remove(QDir(ctx_.folder.folder(QStringLiteral("TKKK"))).filePath(kTakeScoreFile));
  takeStartSeen_ = m.take;
  if (!option_.isOn()) return;
  if (!active_) {
    if (resultUntil_ > 0 && m.at >= resultUntil_) {
      resultUntil_ = 0;
      picture_ = StripPicture{};
      refreshStrips();
    }
    if (!m.playing()) {
      if (m.kind == SongKind::Package && !ctx_.state.SongPath.isEmpty()) prepareReference(m);
      return;
    }
    begin(m);
  }
  if (m.phase == SongMoment::Phase::Stopped) {
    finish();
    return;
  }
  follow(m);
}

std::optional<score::SongReference> ScoreSession::midiReference() const {
  const PlayerState& s = ctx_.state;
  const HSTREAM ch = s.PlayChannel.load();
  // The key as the stream plays it (every channel but the drums is moved alike).
  DWORD transpose = BASS_MIDI_StreamGetEvent(ch, 0, MIDI_EVENT_TRANSPOSE);
  if (transpose == ~DWORD{0} || transpose > 200) transpose = 100;
  return score::midiReference(s.FileImage, s.MsPerTick, s.Lyrics, int(transpose) - 100,
                              double(s.MidiTempoFactor.load()));
}

void ScoreSession::startPackageAnalysis() {
  const PlayerState& s = ctx_.state;
  QStringList names;
  for (int i = 0; i < s.Tracks.TrackCount; ++i) names << s.Tracks.MemberNames[size_t(i)];
  const QString track = score::voiceTrackOf(names);
  if (track.isEmpty()) return;
  const QString path = QDir(ctx_.folder.folder(QStringLiteral("TMPK"))).filePath(track);
  voiceTrack_ = track;
  analysis_ = std::async(std::launch::async, [path] { return voiceTrackPitch(path); });
}

void ScoreSession::takeAnalysis(bool wait) {
  if (analysis_.valid() &&
      (wait || analysis_.wait_for(std::chrono::seconds(0)) == std::future_status::ready))
    voicePitch_ = analysis_.get();
  if (!voicePitch_) return;
  // The lines as the package's lyrics now stand: they may be read after its tracks.
  const LyricTimeline& lyrics = ctx_.state.Lyrics;
  const LyricsStamp stamp{lyrics.Units.size(), size_t(lyrics.Lines.size()),
                          lyrics.Units.empty() ? 0.0 : double(lyrics.Units.back().Time)};
  if (reference_ && stamp == linesFrom_) return;
  linesFrom_ = stamp;
  score::SongReference fresh = score::voiceTrackReference(
      *voicePitch_, score::PitchTrackerOptions().hopSeconds, lyrics, 0, 1.0);
  // The end of the song may empty the lyrics before the score is worked out: the lines
  // of the song as it played stay.
  if (reference_ && fresh.lines.empty()) return;
  reference_ = std::move(fresh);
}

void ScoreSession::forgetReference() {
  if (analysis_.valid()) analysis_.wait();
  analysis_ = {};
  voicePitch_.reset();
  reference_.reset();
  voiceTrack_.clear();
  referenceFor_.clear();
}

void ScoreSession::prepareReference(const SongMoment& m) {
  // A package's voice track is analysed as soon as the package is unpacked, off this
  // thread, once for the song; a MIDI song's melody is read at each play, at the key and
  // tempo it then plays at.
  const PlayerState& s = ctx_.state;
  if (m.kind == SongKind::Midi) {
    forgetReference();
    reference_ = midiReference();
    referenceFor_ = s.SongPath;
    return;
  }
  if (referenceFor_ == s.SongPath) return;
  forgetReference();
  if (m.kind != SongKind::Package || s.Tracks.TrackCount == 0) return;
  referenceFor_ = s.SongPath;
  startPackageAnalysis();
}

void ScoreSession::begin(const SongMoment& m) {
  active_ = true;
  take_ = m.take;
  resultUntil_ = 0;
  lastScore_ = {};
  prepareReference(m);
  voice_.begin((correctionMs_ ? correctionMs_() : 0.0) / 1000.0);
  if (!pitch_.start())
    std::fprintf(stderr, "quorvel: score: the recording input could not be opened (error %d)\n",
                 BASS_ErrorGetCode());
  picture_ = StripPicture{};
  picture_.shown = true;
}

void ScoreSession::follow(const SongMoment& m) {
  take_ = take_ || m.take;
  takeAnalysis(false);
  fresh_.clear();
  pitch_.take(fresh_);
  voice_.add(m, fresh_);
  picture_.newestInput = 0;
  if (m.playing())
    for (const score::PitchEstimate& e : fresh_)
      if (e.voiced()) picture_.newestInput = e.time;
  drawPicture(m);
  refreshStrips();
}

void ScoreSession::drawPicture(const SongMoment& m) {
  StripPicture& p = picture_;
  p.colors = (colors_ ? colors_() : LyricColors{});
  p.result.clear();
  p.resultDetail.clear();
  if (m.playing()) p.now = m.seconds;
  const std::vector<score::LyricLine> noLines;
  const std::vector<score::LyricLine>& lines = reference_ ? reference_->lines : noLines;
  // The line being sung: the last to have begun (its words may come a little early).
  auto line = std::upper_bound(lines.begin(), lines.end(), p.now + kLineLead,
                               [](double t, const score::LyricLine& l) { return t < l.time; });
  if (line != lines.begin()) {
    const auto current = std::prev(line);
    p.from = current->time - kLineLead;
    p.to = line != lines.end() ? line->time - kLineLead : p.from + kRollingSpan * 2;
    p.to = std::max(p.to, p.from + kShortestSpan);
  }
  if (line == lines.begin() || p.now > p.to) {
    p.from = p.now - kRollingSpan;
    p.to = p.now + 1;
  }
  p.notes.clear();
  if (reference_)
    for (const score::MelodyNote& n : reference_->notes)
      if (n.end > p.from && n.start < p.to) p.notes.push_back(n);
  fitKeys(p);

  p.sung.clear();
  const std::vector<score::PitchEstimate>& v = voice_.voice();
  auto it = std::lower_bound(v.begin(), v.end(), p.from,
                             [](const score::PitchEstimate& e, double t) { return e.time < t; });
  double last = -1;
  for (; it != v.end() && it->time <= p.to; ++it) {
    const bool joined = last >= 0 && it->time - last <= kBreak;
    if (!joined || !it->voiced())
      p.sung.push_back({it->time, std::numeric_limits<double>::quiet_NaN()});
    if (it->voiced()) p.sung.push_back({it->time, nearOctave(it->midi(), p)});
    last = it->time;
  }
}

void ScoreSession::finish() {
  active_ = false;
  fresh_.clear();
  pitch_.take(fresh_);
  voice_.flush(fresh_);
  busy_ = pitch_.busySeconds();
  pitch_.stop();
  takeAnalysis(true);
  picture_ = StripPicture{};
  if (!reference_) {  // an audio song without a voice track: nothing to score against
    refreshStrips();
    return;
  }
  const score::SongReference part = heardPart(*reference_, voice_.reached());
  if (!reference_->scorable()) {
    lastScore_ = score::noMelodyJson(reference_->channel);
    showResult(QString::fromLatin1(score::kNoMelody), {});
  } else {
    score::ScoreOptions how;
    how.lenient = option_.lenient();
    const score::ScoreResult r = score::scoreVoice(part.notes, voice_.voice(), part.lines, how);
    if (r.noteSeconds <= 0) {  // stopped before the melody began
      refreshStrips();
      return;
    }
    lastScore_ = score::scoreJson(r, reference_->channel, voiceTrack_);
    showResult(ui::tr("Punteggio: %1 / 100").arg(r.score), lineDetail(r));
  }
  if (take_) writeTakeScore(lastScore_);
}

void ScoreSession::showResult(const QString& result, const QString& detail) {
  picture_.shown = true;
  picture_.colors = (colors_ ? colors_() : LyricColors{});
  picture_.result = result;
  picture_.resultDetail = detail;
  resultUntil_ = score::LivePitch::now() + kResultSeconds;
  refreshStrips();
}

void ScoreSession::refreshStrips() {
  if (paneStrip_) paneStrip_->refresh();
  if (wordsStrip_) wordsStrip_->refresh();
}

void ScoreSession::writeTakeScore(const QJsonObject& doc) {
  const QString path = QDir(ctx_.folder.folder(QStringLiteral("TKKK"))).filePath(kTakeScoreFile);
  QString why;
  if (!score::writeScoreFile(path, doc, &why))
    std::fprintf(stderr, "quorvel: the take's score could not be written to %s: %s\n",
                 qPrintable(QDir::toNativeSeparators(path)), qPrintable(why));
}

}  // namespace quorvel
