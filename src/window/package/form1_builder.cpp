/*
 * Runs the modal form that packs the TMPK work folder into a KPX file. The menu entry opens it
 * through showPackageBuilder; CmdSalva_Click writes the song facts into TMPK and enables Command5,
 * whose handler asks for a file name, adds the source song, checks that something can be heard and
 * builds the package. endOfCreation then accepts the form, which ends exec and lets
 * showPackageBuilder return made_. form_ exists only while the form is open, and savedFacts_ and
 * lrcFirstLine_ carry what one opening has gathered from step to step.
 */
#include "window/package/form1_builder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <cstdio>

#include "appdata/file_names.h"
#include "appdata/take_rescue.h"
#include "model/song_kind.h"
#include "package/audible_tracks.h"
#include "package/package_builder.h"
#include "package/package_facts.h"
#include "package/package_files.h"
#include "package/package_reader.h"
#include "platform/ui/button.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/pause.h"
#include "platform/zip/zip_archive.h"
#include "window/context/app_context.h"
#include "window/context/controls.h"
#include "window/context/forms/form1.h"

namespace quorvel {

namespace {

const QString kMakerTitle = QStringLiteral(" KPX Multitrack  Maker");
const QString kSaveTitle = QStringLiteral("Save KPX File");
const QString kKpxFilter = QStringLiteral("File KPX (*.KPX)|*.KPX");

void logLine(const QString& line) {
  std::fprintf(stderr, "quorvel: %s\n", qPrintable(line));
}

// The package's name as chosen, with ".KPX" when the singer typed none.
QString withExtension(const QString& name) {
  // Any suffix counts: "Take" becomes "Take.KPX", while "Take.zip" stays as typed.
  return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".KPX") : name;
}

// Qt stacks override cursors, so each set needs its own restore; the destructor gives it on every
// way out of Command5_Click.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

PackageBuilderWindow::PackageBuilderWindow(AppContext& ctx) : ctx_(ctx) {}

PackageBuilderWindow::~PackageBuilderWindow() = default;

void PackageBuilderWindow::connectSignals() {
  Controls* c = ctx_.controls;
  // A menuEntry_ already made ends the call, so calling again adds no second entry.
  if (!c || !c->cvmenu || menuEntry_) return;
  menuEntry_ = c->cvmenu->addAction(QStringLiteral("Crea KPX File"));
  menuEntry_->setObjectName(QStringLiteral("mnuCreaKPX"));
  // guard_ is the connection's context: once it is destroyed, the action, which the menu owns, no
  // longer calls into this object.
  QObject::connect(menuEntry_, &QAction::triggered, &guard_, [this] { showPackageBuilder(); });
}

// CmdSalva_Click and Command5_Click both take the folder from here, so the facts are written where
// the package is collected.
QString PackageBuilderWindow::tmpk() const {
  return ctx_.folder.folder(QStringLiteral("TMPK"));
}

bool PackageBuilderWindow::showPackageBuilder() {
  // exec runs an event loop of its own, so a second request can arrive while the form is open. It
  // brings the open form forward and returns false, since that call made nothing.
  if (form_) {
    form_->raise();
    form_->activateWindow();
    return false;
  }
  made_ = false;
  form_ = std::make_unique<Form1>(ctx_.window);
  Form1& f = *form_;
  // Enter in a field presses no button: they answer clicks only.
  for (ui::Button* b : f.findChildren<ui::Button*>()) b->setAutoDefault(false);
  // With the form as context, these connections go when form_ is reset.
  QObject::connect(f.TxtTitle, &QLineEdit::textChanged, &f, [this] { TxtTitle_Change(); });
  QObject::connect(f.CmdSalva, &QPushButton::clicked, &f, [this] { CmdSalva_Click(); });
  QObject::connect(f.Command5, &QPushButton::clicked, &f, [this] { Command5_Click(); });
  Form_Load();
  // Blocks until the form closes. form_ must stay alive until then, as the handlers called from
  // inside exec use it.
  f.exec();
  form_.reset();
  return made_;
}

void PackageBuilderWindow::Form_Load() {
  Form1& f = *form_;
  for (QLineEdit* e : {f.TxtTitle, f.TxtArt, f.TxtEditore, f.TxtDisco, f.TxtTono}) e->clear();
  // Facts saved in an earlier opening must not get into the next package.
  savedFacts_.reset();
  // A MIDI take leaves its lyrics there; the creation takes them in when there are any.
  lrcFirstLine_ = package::lrcFirstItem(ctx_.folder.file(QStringLiteral("syncro.lrc")));
}

void PackageBuilderWindow::TxtTitle_Change() {
  // This only enables the button. A title typed and then erased leaves it enabled, which is why
  // CmdSalva_Click tests for an empty title itself.
  if (form_ && !form_->TxtTitle->text().isEmpty()) form_->CmdSalva->setEnabled(true);
}

void PackageBuilderWindow::CmdSalva_Click() {
  if (!form_) return;
  Form1& f = *form_;
  if (f.TxtTitle->text().isEmpty()) {
    ctx_.dialogs.msgBox(QStringLiteral("Inserire Titolo!"), ui::MsgButtons::Ok,
                        ui::MsgIcon::Critical, kMakerTitle);
    return;
  }
  package::PackageFacts facts;
  facts.Title = f.TxtTitle->text();
  facts.Performer = f.TxtArt->text();
  facts.Authors = f.TxtEditore->text();
  facts.Publisher = f.TxtDisco->text();
  facts.Key = f.TxtTono->text();
  const QString folder = tmpk();
  QString error;
  if (!QDir().mkpath(folder)) {
    error =
        QStringLiteral("the work folder %1 cannot be made").arg(QDir::toNativeSeparators(folder));
  } else if (package::writeFactsFile(folder, facts, &error)) {
    // Kept only once the file is written, so the build gets the facts that were really saved;
    // fields edited afterwards count only after another save.
    savedFacts_ = facts;
    f.Command5->setEnabled(true);
    return;
  }
  // Both failures, the folder and the file, end here with their reason in error, and the form
  // stays open for another try.
  logLine(error);
  ctx_.dialogs.msgBox(QStringLiteral("The song facts could not be saved: %1").arg(error),
                      ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, kMakerTitle);
}

void PackageBuilderWindow::Command5_Click() {
  if (!form_) return;
  Form1& f = *form_;
  ui::FileRequest request;
  request.title = kSaveTitle;
  request.filter = kKpxFilter;
  request.filterIndex = 1;
  // Beside the songs the singer loads (where the load dialog opens), else at home.
  const QString songsFolder = ctx_.controls ? ctx_.controls->CMDialog1.InitDir : QString();
  request.initialDir =
      !songsFolder.isEmpty() && QDir(songsFolder).exists() ? songsFolder : QDir::homePath();
  request.fileName = f.TxtTitle->text();
  request.defaultExt = QStringLiteral("KPX");
  request.flags = ui::fileflags::OverwritePrompt | ui::fileflags::HideReadOnly;
  const ui::FileAnswer answer = ctx_.dialogs.saveFile(request);
  // A cancelled dialog leaves the form and the work folder as they were.
  if (answer.cancelled || answer.fileName.isEmpty()) return;
  const QString output = withExtension(QDir::fromNativeSeparators(answer.fileName));

  // Begins after the save dialog, so that one still has the normal cursor.
  const WaitCursor busy;
  const QString folder = tmpk();
  QDir().mkpath(folder);
  const QString song = ctx_.controls ? ctx_.controls->CMDialog1.FileName : QString();
  // Lyrics go along when the file had some as the window opened.
  const QString lyrics =
      lrcFirstLine_.isEmpty() ? QString() : ctx_.folder.file(QStringLiteral("syncro.LRC"));
  QString error;
  // A package's own members are in TMPK already: it is its own source song.
  if (!song.isEmpty() && songKind(song) != SongKind::Package &&
      !package::stageSourceSong(song, folder, lyrics, &error)) {
    logLine(error);
    ctx_.dialogs.msgBox(
        QStringLiteral("The song the take was made on could not be put into the package: %1\r\n"
                       "The package is made without it.")
            .arg(error),
        ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, kMakerTitle);
  }
  // A name is not enough: a MIDI source song or an encoding that failed plays nothing.
  if (package::audibleTracks(folder).isEmpty()) {
    // Gathered only for the message: it names the tracks present though none of them can be
    // played, and the bracket is left out when there are none.
    const std::vector<QString> files = package::filesIn(folder);
    const QStringList tracks = package::orderTracks(QStringList(files.begin(), files.end()));
    ctx_.dialogs.msgBox(
        QStringLiteral("%1 holds no audio track: there is nothing to play in a package.%2\r\n"
                       "No package was written.")
            .arg(QDir::toNativeSeparators(folder),
                 tracks.isEmpty() ? QString()
                                  : QStringLiteral(" (%1: no sound the player can play)")
                                        .arg(tracks.join(QStringLiteral(", ")))),
        ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, kMakerTitle);
    return;
  }

  package::PackageBuild build;
  build.folder = folder;
  build.output = output;
  build.password = f.password->text();
  build.preservePaths = f.Check1->isChecked();
  // The song sung over, when it came in a ZIP, is no part of the take.
  build.leaveOut = {kMp3gFolder};
  build.progress = [this](const zip::Progress& p) { showProgress(p); };
  // When no facts were saved in this opening, the build goes on as filled in above.
  if (savedFacts_) package::addFactsUnderPackageName(build, *savedFacts_);
  bool built = false;
  {
    // The inner block ends the busy state before any message box below appears, because input is
    // refused while it lasts.
    ui::Busy busy(ctx_.pause, QStringLiteral("Creazione del pacchetto..."));
    built = package::buildPackage(build, &error);
  }
  if (!built) {
    logLine(error);
    // The bars return to zero and the form stays open, so the creation can be started again.
    f.ProgressBar1->setValue(0);
    f.overallprogress->setValue(0);
    ctx_.dialogs.msgBox(QStringLiteral("The package could not be created: %1\r\n"
                                       "No file was replaced.")
                            .arg(error),
                        ui::MsgButtons::Ok, ui::MsgIcon::Exclamation, kMakerTitle);
    return;
  }
  // A package made of the take's own MP3s keeps the take: it need not be rescued any more.
  if (QFileInfo(findNoCase(folder, QStringLiteral("vocaltrack.MP3"))).isFile())
    markSaved(ctx_.folder.folder(QStringLiteral("TKKK")));
  // Comes last because it closes the form.
  endOfCreation();
}

void PackageBuilderWindow::showProgress(const zip::Progress& p) {
  if (!form_) return;
  Form1& f = *form_;
  // A zero is not shown, so a bar keeps its last value until at least 1% is reached; the return to
  // zero is left to endOfCreation and the failure branch.
  if (const int v = p.filePercent(); v > 0) f.ProgressBar1->setValue(v);
  if (const int v = p.overallPercent(); v > 0) {
    f.overallprogress->setValue(v);
    ctx_.pause.busyProgress(v);
  }
  // The packing runs on this thread; the busy window refuses input meanwhile.
  ctx_.pause.doEvents();
}

void PackageBuilderWindow::endOfCreation() {
  Form1& f = *form_;
  // Set before accept, as showPackageBuilder reads it as soon as exec returns.
  made_ = true;
  ctx_.dialogs.msgBox(QStringLiteral("KPX CREATO CON SUCCESSO!"), ui::MsgButtons::Ok,
                      ui::MsgIcon::None, QStringLiteral("KPX Creato!"));
  // Reset only after the message is closed, so the bars keep their final values while it is on
  // screen.
  f.ProgressBar1->setValue(0);
  f.overallprogress->setValue(0);
  f.Command5->setEnabled(false);
  f.accept();
}

}  // namespace quorvel
