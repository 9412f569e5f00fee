// The dialog and pause services: filter strings, the scripted dialogs tests rely on, waits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "platform/ui/pause.h"
#include "platform/ui/qt_dialogs.h"
#include "platform/ui/scripted_dialogs.h"
#include "qt_app.h"

namespace quorvel::ui {
namespace {

TEST(FileFilter, SplitsDescriptionsAndPatterns) {
  struct Case {
    QString filter;
    std::vector<std::pair<QString, QStringList>> want;
  };
  // Parts between bars alternate between a description and its patterns, which semicolons
  // separate. A description without patterns gets "*". In the last case the empty piece between
  // the two semicolons is dropped and the closing bar starts no new entry, which leaves one entry
  // with two patterns. Letter case is kept as written.
  const Case cases[] = {
      {"Files (mid/midi/kar/mp3/KPX/wav)|*.mid;*.midi;*.kar;*.mp3;*.KPX;*.wav",
       {{"Files (mid/midi/kar/mp3/KPX/wav)",
         {"*.mid", "*.midi", "*.kar", "*.mp3", "*.KPX", "*.wav"}}}},
      {"ZIP files (*.zip)|*.zip|All fiels (*.*)|*.*",
       {{"ZIP files (*.zip)", {"*.zip"}}, {"All fiels (*.*)", {"*.*"}}}},
      {"", {}},
      {"Only a description", {{"Only a description", {"*"}}}},
      {"Wave|*.wav;;*.WAV|", {{"Wave", {"*.wav", "*.WAV"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter.toStdString());
    const auto got = parseFilter(c.filter);
    // Stops here on a different count, since the loop indexes both lists.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].description, c.want[i].first);
      EXPECT_EQ(got[i].patterns, c.want[i].second);
    }
  }
}

TEST(FileFilter, QtFiltersMatchEitherLetterCase) {
  const QStringList f = toQtNameFilters("File KPX (*.KPX)|*.KPX|File Wave (*.wav)|*.wav");
  ASSERT_EQ(f.size(), 2);
  // The description keeps its own brackets and the real pattern list is added behind it. Each
  // pattern is followed by its other letter case, without which a file system that tells case
  // apart would hide song.kpx from a *.KPX filter.
  EXPECT_EQ(f[0], "File KPX (*.KPX) (*.KPX *.kpx)");
  EXPECT_EQ(f[1], "File Wave (*.wav) (*.wav *.WAV)");
}

TEST(ScriptedDialogs, RecordsEveryBoxAndAnswersInOrder) {
  ScriptedDialogs d;
  d.answer(MsgAnswer::No);
  d.answer(MsgAnswer::Cancel);
  std::vector<QString> seen;
  // Called for scripted and unscripted boxes alike, so it sees all four.
  d.onMessage = [&](const MessageRequest& r) { seen.push_back(r.text); };

  EXPECT_EQ(d.msgBox("Exit ?", MsgButtons::YesNo, MsgIcon::Information, "Quorvel Soft Synth"),
            MsgAnswer::No);
  EXPECT_EQ(d.msgBox("Crea KPX(SI)  Crea Wave(NO) ", MsgButtons::YesNoCancel, MsgIcon::Information,
                     "RECORDER"),
            MsgAnswer::Cancel);
  EXPECT_EQ(d.unscriptedAnswers(), 0);
  // Nothing queued: the first button, counted as unscripted.
  EXPECT_EQ(d.msgBox("Done!", MsgButtons::Ok, MsgIcon::Question), MsgAnswer::Ok);
  // With the queue empty the answer depends on the buttons: Ok for a lone Ok, Yes for YesNo.
  EXPECT_EQ(d.msgBox("Print ?", MsgButtons::YesNo, MsgIcon::Information, ""), MsgAnswer::Yes);
  EXPECT_EQ(d.unscriptedAnswers(), 2);

  ASSERT_EQ(d.messages().size(), 4u);
  EXPECT_EQ(d.messages()[0].title, "Quorvel Soft Synth");
  EXPECT_EQ(d.messages()[1].text, "Crea KPX(SI)  Crea Wave(NO) ");
  EXPECT_EQ(d.messages()[1].buttons, MsgButtons::YesNoCancel);
  // A title left out becomes the default, while an empty one passed on purpose, as in the fourth
  // box, stays empty.
  EXPECT_EQ(d.messages()[2].title, kDefaultTitle);
  EXPECT_EQ(d.messages()[2].icon, MsgIcon::Question);
  EXPECT_EQ(d.messages()[3].title, "");
  EXPECT_EQ(seen.size(), 4u);
}

TEST(ScriptedDialogs, FileDialogsReportCancelDistinctly) {
  ScriptedDialogs d;
  // Open and save dialogs draw on one queue, so the order of these two calls decides that the open
  // succeeds and the save is cancelled.
  d.chooseFile("/songs/a.kar");
  d.cancelFile();
  FileRequest load{
      "Load File", "Files (mid/midi/kar/mp3/KPX/wav)|*.mid;*.midi;*.kar;*.mp3;*.KPX;*.wav",
      1,           "/songs",
      {},          {},
      0x81004};
  const FileAnswer a = d.openFile(load);
  EXPECT_FALSE(a.cancelled);
  EXPECT_EQ(a.fileName, "/songs/a.kar");
  const FileAnswer b =
      d.saveFile({"Save WAVE File As", "File Wave (*.wav)|*.wav", 1, {}, {}, {}, 2});
  EXPECT_TRUE(b.cancelled);
  EXPECT_TRUE(b.fileName.isEmpty());
  ASSERT_EQ(d.fileCalls().size(), 2u);
  EXPECT_EQ(d.fileCalls()[0].kind, ScriptedDialogs::FileKind::Open);
  // The request is recorded with its flags as given.
  EXPECT_EQ(d.fileCalls()[0].request.flags, 0x81004u);
  EXPECT_EQ(d.fileCalls()[1].kind, ScriptedDialogs::FileKind::Save);
  EXPECT_EQ(d.fileCalls()[1].request.title, "Save WAVE File As");
  // Fails if the test queued more answers than the dialogs took.
  EXPECT_TRUE(d.allAnswersUsed());
}

TEST(ScriptedDialogs, InputBoxAndPrinter) {
  // QPrinter needs an application object, so this comes before the printer is made.
  testing::qtApp();
  ScriptedDialogs d;
  d.typeInput("C:/out");
  d.cancelInput();
  EXPECT_EQ(d.inputBox({"Folder to extract to...", {}, {}}), std::optional<QString>("C:/out"));
  // nullopt sets a cancel apart from an empty text that was confirmed.
  EXPECT_EQ(d.inputBox({"Files to extract (* and ? are allowed)", {}, {}}), std::nullopt);
  // Cancelled prompts are recorded too, so the second one is at index 1.
  EXPECT_EQ(d.inputs().at(1).prompt, "Files to extract (* and ? are allowed)");

  const QString pdf = QDir::tempPath() + "/quorvel-window-test.pdf";
  d.choosePdfPrinter(pdf);
  d.cancelPrinter();
  auto printer = d.printerDialog();
  // An ASSERT, as the next lines use the pointer.
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(printer->outputFileName(), pdf);
  // A cancelled dialog gives a null pointer and still counts as a call.
  EXPECT_EQ(d.printerDialog(), nullptr);
  EXPECT_EQ(d.printerCalls(), 2);
}

TEST(Pause, ImmediatePauseRecordsWaitsWithoutWaiting) {
  testing::qtApp();
  ImmediatePause p;
  int ticks = 0;
  // Due at once, but it can fire only when events are processed, so `ticks` shows which call runs
  // them.
  QTimer::singleShot(0, [&] { ++ticks; });
  QElapsedTimer clock;
  clock.start();
  p.wait(2000);
  p.wait(500);
  // 2500 ms were asked for, so staying under 1000 shows that the waits did not block.
  EXPECT_LT(clock.elapsed(), 1000);
  EXPECT_EQ(p.waits(), (std::vector<int>{2000, 500}));
  EXPECT_EQ(p.totalWaitMs(), 2500);
  EXPECT_EQ(ticks, 0) << "a wait alone runs no events";
  p.doEvents();
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(p.doEventsCalls(), 1);
}

TEST(Pause, QtPauseRunsEventsWhileItWaits) {
  testing::qtApp();
  QtPause p;
  int ticks = 0;
  QTimer t;
  t.setInterval(5);
  QObject::connect(&t, &QTimer::timeout, [&] { ++ticks; });
  t.start();
  QElapsedTimer clock;
  clock.start();
  p.wait(60);
  EXPECT_GE(clock.elapsed(), 60);
  // A 5 ms timer could tick about 12 times in 60 ms. Asking for two leaves room for a busy
  // machine.
  EXPECT_GE(ticks, 2) << "timers tick during a wait";
}

}  // namespace
}  // namespace quorvel::ui

namespace quorvel::ui {
namespace {

// Runs `act` on the modal dialog once it is open (the real dialogs block in exec()).
template <class Dialog>
void whenOpen(std::function<void(Dialog*)> act) {
  // Call this before the dialog is opened: the opening call blocks, and the timer then fires
  // inside the dialog's own event loop. The timer is on the heap because this function returns
  // long before that. Whatever `act` captures by reference must live until the dialog closes.
  auto* poll = new QTimer;
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [poll, act] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // Hidden dialogs can still be in the list, so only a visible one counts.
      if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) {
        // Stopped before `act`, which may run events itself, so that no second tick acts on the
        // same dialog. deleteLater is used because this code runs inside the timer's own signal.
        poll->stop();
        poll->deleteLater();
        act(d);
        // Closing the dialog may have changed the set of widgets, so the loop does not go on.
        return;
      }
    }
  });
  poll->start();
}

TEST(QtDialogs, MessageBoxShowsTheRequestAndReturnsTheButtonPressed) {
  testing::qtApp();
  QtDialogs dialogs;
  struct Case {
    MsgButtons buttons;
    MsgIcon icon;
    QMessageBox::StandardButton press;
    MsgAnswer want;
    QMessageBox::StandardButtons shown;
    QMessageBox::Icon qtIcon;
  };
  // Between them the rows cover four button sets and four icons; Exclamation is shown as Qt's
  // Warning. The button pressed is not always the first, so a fixed answer would fail.
  const Case cases[] = {
      {MsgButtons::YesNo, MsgIcon::Information, QMessageBox::No, MsgAnswer::No,
       QMessageBox::Yes | QMessageBox::No, QMessageBox::Information},
      {MsgButtons::YesNoCancel, MsgIcon::Question, QMessageBox::Cancel, MsgAnswer::Cancel,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question},
      {MsgButtons::OkCancel, MsgIcon::Exclamation, QMessageBox::Ok, MsgAnswer::Ok,
       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Warning},
      {MsgButtons::Ok, MsgIcon::Critical, QMessageBox::Ok, MsgAnswer::Ok, QMessageBox::Ok,
       QMessageBox::Critical},
  };
  for (const Case& c : cases) {
    QString title, text;
    QMessageBox::StandardButtons shown;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Properties are copied out while the box exists and compared after messageBox has returned.
    // The click is what ends the blocking call.
    whenOpen<QMessageBox>([&](QMessageBox* box) {
      title = box->windowTitle();
      text = box->text();
      shown = box->standardButtons();
      icon = box->icon();
      box->button(c.press)->click();
    });
    const MsgAnswer got = dialogs.messageBox({"Exit ?", "Quorvel Soft Synth", c.icon, c.buttons});
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(title, "Quorvel Soft Synth");
    EXPECT_EQ(text, "Exit ?");
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(icon, c.qtIcon);
  }
}

TEST(QtDialogs, OpenDialogUsesTheRequestAndReportsChoiceOrCancel) {
  testing::qtApp();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The file has to exist because the request carries FileMustExist. Its upper-case extension
  // differs from the *.kar pattern.
  QFile song(dir.filePath("Song.KAR"));
  ASSERT_TRUE(song.open(QIODevice::WriteOnly));
  song.close();

  QtDialogs dialogs;
  const FileRequest load{
      "Load File",
      "Files (mid/midi/kar/mp3/KPX/wav)|*.mid;*.midi;*.kar;*.mp3;*.KPX;*.wav|All|*.*",
      2,
      dir.path(),
      {},
      {},
      fileflags::FileMustExist};
  QString title, shownDir, filter;
  whenOpen<QFileDialog>([&](QFileDialog* d) {
    title = d->windowTitle();
    shownDir = d->directory().absolutePath();
    filter = d->selectedNameFilter();
    d->selectFile(dir.filePath("Song.KAR"));
    // accept is protected in QFileDialog, so it is called by name as a slot.
    QMetaObject::invokeMethod(d, "accept");
  });
  const FileAnswer a = dialogs.openFile(load);
  EXPECT_EQ(title, "Load File");
  EXPECT_EQ(shownDir, QDir(dir.path()).absolutePath());
  // Filter index 2 picks the second entry, so indexes count from 1. "*.*" has no letters and gets
  // no second spelling.
  EXPECT_EQ(filter, "All (*.*)");
  ASSERT_FALSE(a.cancelled);
  EXPECT_EQ(QFileInfo(a.fileName).fileName(), "Song.KAR");
  EXPECT_EQ(a.filterIndex, 2);

  // Each whenOpen acts on one dialog only, so the second opening needs its own.
  whenOpen<QFileDialog>([](QFileDialog* d) { d->reject(); });
  const FileAnswer b = dialogs.openFile(load);
  EXPECT_TRUE(b.cancelled);
  EXPECT_TRUE(b.fileName.isEmpty());
}

TEST(QtDialogs, SaveDialogAsksBeforeOverwritingOnlyWhenTold) {
  testing::qtApp();
  QtDialogs dialogs;
  for (uint32_t flags : {0u, fileflags::OverwritePrompt}) {
    bool confirms = false;
    whenOpen<QFileDialog>([&](QFileDialog* d) {
      // Qt's option is the negative one, hence the inversion. Only the setting is read: the dialog
      // is rejected, so nothing is saved in either round.
      confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
      d->reject();
    });
    EXPECT_TRUE(
        dialogs.saveFile({"Save WAVE File As", "File Wave (*.wav)|*.wav", 1, {}, {}, {}, flags})
            .cancelled);
    EXPECT_EQ(confirms, flags != 0u);
  }
}

TEST(QtDialogs, InputBoxReturnsTheTextOrNothingOnCancel) {
  testing::qtApp();
  QtDialogs dialogs;
  QString prompt;
  // The label is read before accept, which ends the blocking inputBox call and hands back the text
  // set here.
  whenOpen<QInputDialog>([&](QInputDialog* d) {
    prompt = d->labelText();
    d->setTextValue("C:/out");
    d->accept();
  });
  EXPECT_EQ(dialogs.inputBox({"Folder to extract to...", {}, {}}),
            std::optional<QString>("C:/out"));
  EXPECT_EQ(prompt, "Folder to extract to...");
  whenOpen<QInputDialog>([](QInputDialog* d) { d->reject(); });
  // Cancel gives nothing even when the request's last field holds text.
  EXPECT_EQ(dialogs.inputBox({"Files to extract (* and ? are allowed)", {}, "*.*"}), std::nullopt);
}

}  // namespace
}  // namespace quorvel::ui
