#pragma once
// "Opzioni" → "Colori Testo": the lyrics pane and the words window in their standard colours
// or in high contrast, kept in the options file.
#include <QObject>
#include <QPointer>

class QAction;

namespace quorvel {

struct AppContext;
class LyricsDisplay;

inline const QString kLyricColoursOption = QStringLiteral("display/lyricColours");

class LyricColourOption final : public QObject {
 public:
  LyricColourOption(AppContext& ctx, LyricsDisplay& display);
  // Adds the menu to "Opzioni" and puts the saved scheme in force.
  void connectSignals();
  // The menu's choice: the scheme in force, saved at once.
  void choose(bool highContrast);

 private:
  AppContext& ctx_;
  LyricsDisplay& display_;
  QPointer<QAction> standard_, highContrast_;
};

}  // namespace quorvel
