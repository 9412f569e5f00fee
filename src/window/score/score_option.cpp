/*
 * Holds two on/off choices, mirrors them in checkable menu entries and writes them to the options
 * file. The constructor only reads them; connectSignals then hands the first to the callback, even
 * when there is no menu to fill. A menu toggle and a direct call both end in choose or
 * chooseLenient, which set the flag, align the entry and save.
 */
#include "window/score/score_option.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <cstdio>

#include "appdata/options_file.h"
#include "platform/ui/dialogs.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

ScoreOption::ScoreOption(AppContext& ctx, std::function<void(bool)> changed)
    : ctx_(ctx), changed_(std::move(changed)) {
  const OptionsFile options(ctx_.folder.path);
  // Only the exact text "true" switches a choice on.
  on_ = options.text(kScoreOptionKey) == QLatin1String("true");
  lenient_ = options.text(kScoreLenientKey) == QLatin1String("true");
}

void ScoreOption::connectSignals() {
  if (changed_) changed_(on_);
  Controls* c = ctx_.controls;
  if (!c || !c->mnutil) return;
  action_ = c->mnutil->addAction(QStringLiteral("Score"));
  action_->setObjectName(QStringLiteral("mnuScore"));
  action_->setCheckable(true);
  // Set before toggled is connected, so restoring the saved choice does not run choose and write
  // the file again.
  action_->setChecked(on_);
  QObject::connect(action_, &QAction::toggled, this, [this](bool on) { choose(on); });
  lenientAction_ = c->mnutil->addAction(QStringLiteral("Score: un semitono di tolleranza"));
  lenientAction_->setObjectName(QStringLiteral("mnuScoreLenient"));
  lenientAction_->setCheckable(true);
  lenientAction_->setChecked(lenient_);
  QObject::connect(lenientAction_, &QAction::toggled, this, [this](bool on) { chooseLenient(on); });
}

void ScoreOption::chooseLenient(bool on) {
  lenient_ = on;
  if (lenientAction_ && lenientAction_->isChecked() != on) {
    const QSignalBlocker quiet(lenientAction_);
    lenientAction_->setChecked(on);
  }
  save(kScoreLenientKey, on);
}

void ScoreOption::choose(bool on) {
  on_ = on;
  // After a menu click the entry already agrees. After a direct call it does not, and without the
  // blocker setChecked would re-enter choose through toggled, telling and saving twice.
  if (action_ && action_->isChecked() != on) {
    const QSignalBlocker quiet(action_);
    action_->setChecked(on);
  }
  if (changed_) changed_(on);
  save(kScoreOptionKey, on);
}

void ScoreOption::save(const QString& key, bool on) {
  QString why;
  // A failed write leaves the flag as chosen; the message says it holds until the program closes.
  if (!OptionsFile(ctx_.folder.path)
           .setText(key, on ? QStringLiteral("true") : QStringLiteral("false"), &why)) {
    const QString text =
        QStringLiteral("La scelta vale fino alla chiusura ma non è stata salvata: %1").arg(why);
    std::fprintf(stderr, "quorvel: %s\n", qPrintable(text));
    ctx_.dialogs.msgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation,
                        QStringLiteral("Score"));
  }
}

}  // namespace quorvel
