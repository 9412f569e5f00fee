#pragma once
// "Opzioni" → "Score": the score strip over the lyrics and the score at the end of a song,
// kept in the options file; off until chosen, so the window stays as it was.
#include <QObject>
#include <QPointer>
#include <functional>

class QAction;

namespace quorvel {

struct AppContext;

inline const QString kScoreOptionKey = QStringLiteral("display/score");
// A semitone either side counts too: for singers still finding the notes.
inline const QString kScoreLenientKey = QStringLiteral("display/scoreLenient");

class ScoreOption final : public QObject {
 public:
  ScoreOption(AppContext& ctx, std::function<void(bool)> changed);
  // Adds the entry to "Opzioni" and tells the saved choice.
  void connectSignals();
  bool isOn() const { return on_; }
  bool lenient() const { return lenient_; }
  // The entries' choices: in force at once and saved.
  void choose(bool on);
  void chooseLenient(bool on);

 private:
  AppContext& ctx_;
  std::function<void(bool)> changed_;
  void save(const QString& key, bool on);

  QPointer<QAction> action_, lenientAction_;
  bool on_ = false, lenient_ = false;
};

}  // namespace quorvel
