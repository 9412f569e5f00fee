/*
 * Puts the saved lyric colour scheme in force at start-up and lets two exclusive menu entries
 * change it. Both entries end in choose(), which switches the display first and then writes the
 * option. Without the menu the saved scheme still applies, because it is read and set before the
 * controls are looked at.
 */
#include "window/lyrics/lyric_colour_option.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QTimer>
#include <cstdio>

#include "appdata/options_file.h"
#include "platform/ui/dialogs.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"
#include "window/lyrics/lyrics_display.h"

namespace quorvel {

namespace {

const QString kStandard = QStringLiteral("standard");
const QString kHighContrast = QStringLiteral("high-contrast");

}  // namespace

LyricColourOption::LyricColourOption(AppContext& ctx, LyricsDisplay& display)
    : ctx_(ctx), display_(display) {}

void LyricColourOption::connectSignals() {
  // Only the exact high-contrast text counts; any other value means standard.
  const bool high = OptionsFile(ctx_.folder.path).text(kLyricColoursOption) == kHighContrast;
  display_.setHighContrast(high);
  // Start-up paints the pane its standard colour after this: the scheme's follows it.
  if (high) QTimer::singleShot(0, this, [this] { display_.setHighContrast(true); });
  Controls* c = ctx_.controls;
  if (!c || !c->mnutil) return;
  QMenu* menu = c->mnutil->addMenu(QStringLiteral("Colori Testo"));
  menu->setObjectName(QStringLiteral("mnuLyricColours"));
  // An action group is exclusive by default, so ticking one entry unticks the other.
  auto* group = new QActionGroup(menu);
  auto add = [&](const QString& text, const char* name, bool on, bool checked) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    a->setChecked(checked);
    group->addAction(a);
    // Unlike toggled, triggered is not emitted by setChecked, so ticking the saved entry does not
    // write the option again.
    QObject::connect(a, &QAction::triggered, this, [this, on] { choose(on); });
    return a;
  };
  standard_ = add(QStringLiteral("Standard"), "mnuLyricColoursStandard", false, !high);
  highContrast_ = add(QStringLiteral("Alto Contrasto"), "mnuLyricColoursHigh", true, high);
}

void LyricColourOption::choose(bool highContrast) {
  // Switched before saving, so after a failed write the choice still holds for this run.
  display_.setHighContrast(highContrast);
  QString why;
  if (!OptionsFile(ctx_.folder.path)
           .setText(kLyricColoursOption, highContrast ? kHighContrast : kStandard, &why)) {
    const QString text =
        QStringLiteral("La scelta vale fino alla chiusura ma non è stata salvata: %1").arg(why);
    std::fprintf(stderr, "quorvel: %s\n", qPrintable(text));
    ctx_.dialogs.msgBox(text, ui::MsgButtons::Ok, ui::MsgIcon::Exclamation,
                        QStringLiteral("Colori Testo"));
  }
}

}  // namespace quorvel
