#pragma once
// Opzioni → "Language": the window's texts as written ("Original", the default) or in English,
// kept in quorvel.ini and applied at once; `quorvel --lang` chooses for one run only.
#include <QObject>
#include <QPointer>
#include <optional>

#include "platform/ui/translation.h"

class QAction;

namespace quorvel {

struct AppContext;

inline const QString kLanguageOptionKey = QStringLiteral("display/language");

class LanguageOption final : public QObject {
 public:
  explicit LanguageOption(AppContext& ctx);
  ~LanguageOption() override;
  void connectSignals();

  // The command line's choice: used instead of the saved one, which it leaves alone.
  void useForThisRun(ui::Language language) { forThisRun_ = language; }
  // The run's language, or the saved one; before the window shows.
  void applyAtStart();
  // Chosen in the menu: kept in the options file and applied at once.
  void choose(ui::Language language);
  ui::Language saved() const;

 private:
  void apply(ui::Language language);
  void showKeys(bool show);

  AppContext& ctx_;
  std::optional<ui::Language> forThisRun_;
  QPointer<QAction> original_;
  QPointer<QAction> english_;
};

}  // namespace quorvel
