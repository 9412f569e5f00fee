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

class ScoreOption final : public QObject {
 public:
  ScoreOption(AppContext& ctx, std::function<void(bool)> changed);
  // Adds the entry to "Opzioni" and tells the saved choice.
  void connectSignals();
  bool isOn() const { return on_; }
  // The entry's choice: in force at once and saved.
  void choose(bool on);

 private:
  AppContext& ctx_;
  std::function<void(bool)> changed_;
  QPointer<QAction> action_;
  bool on_ = false;
};

}  // namespace quorvel
