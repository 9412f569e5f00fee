// quorvel-cli print: the window's printout on a PDF printer, and the window's refusals as
// messages on standard error with the output left as it was.
#include <QFile>
#include <QTextStream>

#include "cli/cli.h"
#include "id3_builder.h"
#include "lyrics/lyrics_printout.h"
#include "pdf_text.h"
#include "platform/ui/button.h"
#include "song_files.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

struct CliRun {
  int code = -1;
  QString err;
};

// Runs the command inside the test process, with text streams on strings in place of the real
// ones. What goes to standard output is collected but not returned, so a test sees just the exit
// code and the error text.
CliRun cli(const QStringList& args) {
  CliRun r;
  QString out;
  QTextStream o(&out), e(&r.err);
  cli::CliIo io{o, e};
  r.code = cli::runCli(args, cli::commands(), io);
  return r;
}

// A file that cannot be opened reads as empty, which the checks on run counts or contents below
// then report as a failure.
QByteArray read(const QString& file) {
  QFile f(file);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PrintCommand : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    ASSERT_NO_FATAL_FAILURE(start());
  }
};

TEST_F(PrintCommand, PrintsWhatTheWindowPrints) {
  const QString fromCli = path("cli.pdf");
  const CliRun r = cli({"print", demoSong(), "-o", fromCli});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();

  const QString fromWindow = path("window.pdf");
  // The dialog answers are queued before the clicks that use them: the song for the load, then Yes
  // to the print question and the PDF printer.
  dialogs.chooseFile(demoSong());
  app->karaoke().loading.CmdCarica_Click();
  dialogs.answer(ui::MsgAnswer::Yes);
  dialogs.choosePdfPrinter(fromWindow);
  controls().CmdPrint->click();

  const std::vector<PdfRun> a = pdfTextRuns(read(fromCli));
  const std::vector<PdfRun> b = pdfTextRuns(read(fromWindow));
  // More than two runs means a title and at least two further pieces of text, so two empty PDFs
  // cannot pass as equal. The size check after it keeps b[i] in range.
  ASSERT_GT(a.size(), 2u);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Text, b[i].Text) << i;
    EXPECT_DOUBLE_EQ(a[i].PointSize, b[i].PointSize) << i;
    EXPECT_DOUBLE_EQ(a[i].LeftPoints, b[i].LeftPoints) << i;
    EXPECT_DOUBLE_EQ(a[i].BaselinePoints, b[i].BaselinePoints) << i;
  }
}

TEST_F(PrintCommand, RefusesWithTheWindowsMessagesAndLeavesTheOutput) {
  const std::string audio = encodeMp3(dir.path(), 1.0);
  ASSERT_FALSE(audio.empty()) << "lame failed";
  const QString plain = path("plain.mp3"), noLines = path("nolines.mp3"), notMidi = path("x.mid");
  ASSERT_TRUE(writeBytes(plain, audio));
  // An empty SYLT tag in front of the same audio: the song has the frame but no line, which gets
  // another refusal than the plain MP3.
  ASSERT_TRUE(writeBytes(noLines, id3::syltTag({}) + audio));
  ASSERT_TRUE(writeBytes(notMidi, "not a MIDI file"));
  const QString out = path("out.pdf");
  struct Case {
    QStringList args;
    int code;
    QString says;
  };
  // Exit code 1 is for a song that is refused or cannot be read, 2 for wrong arguments. The test
  // writes neither song.KPX nor missing.kar, yet the first is refused for its kind and the second
  // by its file name.
  const Case cases[] = {
      {{path("song.KPX"), "-o", out}, 1, "ONLY Mid/Kar and Mp3 "},
      {{plain, "-o", out}, 1, "No Lyrics "},
      {{noLines, "-o", out}, 1, "NO LYRICS ! "},
      {{path("missing.kar"), "-o", out}, 1, "missing.kar"},
      {{notMidi, "-o", out}, 1, "x.mid"},
      {{demoSong(), "-o", path("out.txt")}, 2, "ends in .pdf"},
      {{demoSong()}, 2, "-o OUT.pdf"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.args.join(' ').toStdString());
    // Written afresh for every case, so a case that changed the file cannot affect the next one.
    ASSERT_TRUE(writeBytes(out, "old"));
    const CliRun r = cli(QStringList{QStringLiteral("print")} + k.args);
    EXPECT_EQ(r.code, k.code);
    EXPECT_TRUE(r.err.contains(k.says)) << r.err.toStdString();
    EXPECT_EQ(read(out), "old");
  }
}

}  // namespace
}  // namespace quorvel::testing
