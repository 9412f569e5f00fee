#include "shell/language_option.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalBlocker>

#include "appdata/options_file.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/label.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"

namespace quorvel {

namespace {

// Song data on the window: the song's name and length, the clock, the package's facts and
// track names. A title that happens to read like a caption stays as it is.
void keepSongDataAsWritten(Controls& c) {
  for (QObject* o : std::initializer_list<QObject*>{
           c.LabelSongLength, c.lblTime, c.lblM, c.lblS, c.KPXTitle, c.KPXArtista, c.KPXEditore,
           c.KPXDisco, c.KPXTono, c.LblPrenota, c.lblTrackPosition})
    ui::keepAsWritten(o);
  for (Label* l : c.Label3) ui::keepAsWritten(l);
}

}  // namespace

LanguageOption::LanguageOption(AppContext& ctx) : ctx_(ctx) {
  if (ctx_.controls) keepSongDataAsWritten(*ctx_.controls);
}

LanguageOption::~LanguageOption() {
  // The next window of the process (tests build several) starts as written.
  ui::setLanguage(ui::Language::Original);
}

ui::Language LanguageOption::saved() const {
  const QString code = OptionsFile(ctx_.folder.path).text(kLanguageOptionKey);
  return ui::languageNamed(code).value_or(ui::Language::Original);
}

void LanguageOption::connectSignals() {
  Controls* c = ctx_.controls;
  if (!c || !c->mnutil) return;
  QMenu* menu = c->mnutil->addMenu(QStringLiteral("Language"));
  menu->setObjectName(QStringLiteral("mnuLanguage"));
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  const auto add = [&](const QString& text, const char* name, ui::Language l) {
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setCheckable(true);
    a->setActionGroup(group);
    QObject::connect(a, &QAction::triggered, this, [this, l] { choose(l); });
    return a;
  };
  original_ = add(QStringLiteral("Original"), "mnuLanguageOriginal", ui::Language::Original);
  english_ = add(QStringLiteral("English"), "mnuLanguageEnglish", ui::Language::English);
  original_->setChecked(true);
}

void LanguageOption::applyAtStart() {
  apply(forThisRun_.value_or(saved()));
}

void LanguageOption::choose(ui::Language language) {
  QString why;
  if (!OptionsFile(ctx_.folder.path).setText(kLanguageOptionKey, ui::languageCode(language), &why))
    ctx_.dialogs.msgBox(
        QStringLiteral("La scelta vale fino alla chiusura ma non è stata salvata: %1").arg(why),
        ui::MsgButtons::Ok, ui::MsgIcon::Exclamation);
  apply(language);
}

void LanguageOption::apply(ui::Language language) {
  if (!ui::setLanguage(language)) language = ui::language();
  for (QAction* a : {original_.data(), english_.data()}) {
    if (!a) continue;
    const QSignalBlocker quiet(a);
    a->setChecked((a == english_) == (language == ui::Language::English));
  }
  showKeys(language == ui::Language::English);
}

// In English the keys are named where a desktop program names them: in the tooltips of the
// buttons they press (two have none as written) and in the File menu's entries for Ctrl+O and
// Ctrl+P, which the window as written does not have.
void LanguageOption::showKeys(bool show) {
  Controls* c = ctx_.controls;
  if (!c) return;
  if (c->CmdPrint) c->CmdPrint->setToolTip(show ? ui::tr("Print Lyrics", "CmdPrint") : QString());
  if (c->CmdPause) c->CmdPause->setToolTip(show ? ui::tr("Pause", "CmdPause") : QString());
  if (!c->MnuFile) return;
  const std::pair<const char*, const char*> entries[] = {{"mnuKeyOpen", "LOAD FILE"},
                                                         {"mnuKeyPrint", "Print Lyrics"}};
  for (const auto& [name, source] : entries) {
    auto* a = c->MnuFile->findChild<QAction*>(QLatin1String(name));
    if (!a) continue;
    ui::keepAsWritten(a);  // its text is this one's to set
    a->setText(show ? ui::tr(source, name) : QString());
    a->setVisible(show);
  }
}

}  // namespace quorvel
