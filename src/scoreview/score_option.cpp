/*
 * Keeps one on/off choice in step between a menu entry, a callback and the options file. The
 * constructor reads the saved value, connectSignals reports it and adds the entry, and choose
 * carries a later change to all three.
 */
#include "scoreview/score_option.h"

#include <QAction>
#include <QMenu>
#include <QSignalBlocker>
#include <cstdio>

#include "context/app_context.h"
#include "context/controls.h"
#include "context/options_file.h"
#include "platform/ui/dialogs.h"

namespace quorvel {

ScoreOption::ScoreOption(AppContext& ctx, std::function<void(bool)> changed)
    : ctx_(ctx), changed_(std::move(changed)) {
  on_ = OptionsFile(ctx_.folder.path).text(kScoreOptionKey) == QLatin1String("true");
}

void ScoreOption::connectSignals() {
  // Comes before the menu check, so the callback learns the saved choice even when there is no
  // menu to add to.
  if (changed_) changed_(on_);
  Controls* c = ctx_.controls;
  if (!c || !c->mnutil) return;
  action_ = c->mnutil->addAction(QStringLiteral("Score"));
  action_->setObjectName(QStringLiteral("mnuScore"));
  action_->setCheckable(true);
  action_->setChecked(on_);
  QObject::connect(action_, &QAction::toggled, this, [this](bool on) { choose(on); });
}

void ScoreOption::choose(bool on) {
  on_ = on;
  if (action_ && action_->isChecked() != on) {
    // Without the blocker, setChecked would emit toggled and enter choose again, reporting and
    // saving twice. A click arrives with the entry already changed and skips this.
    const QSignalBlocker quiet(action_);
    action_->setChecked(on);
  }
  // Runs before saving, so a failed write does not undo the choice for this run.
  if (changed_) changed_(on);
  QString why;
  if (!OptionsFile(ctx_.folder.path)
           .setText(kScoreOptionKey, on ? QStringLiteral("true") : QStringLiteral("false"), &why)) {
    const QString text =
        QStringLiteral("La scelta vale fino alla chiusura ma non è stata salvata: %1").arg(why);
    std::fprintf(stderr, "quorvel: %s\n", qPrintable(text));
    ctx_.dialogs.msgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation,
                        QStringLiteral("Score"));
  }
}

}  // namespace quorvel
