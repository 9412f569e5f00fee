// quorvel-cli print --encoding: the lines of a song whose lyrics are in a code page printed
// with their own letters.
#include <QFile>
#include <QTextStream>

#include "cli/cli.h"
#include "common/text_codec.h"
#include "lyric_samples.h"
#include "pdf_text.h"
#include "song_files.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

class PrintEncoding : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    ASSERT_NO_FATAL_FAILURE(start());
  }
};

TEST_F(PrintEncoding, TheLinesComeOutInTheirOwnLetters) {
  const LyricSample& ru = russianCp1251();
  const QString song = path("ru.kar");
  const std::vector<uint8_t> bytes = karaokeSong(ru);
  ASSERT_TRUE(writeBytes(song, std::string(bytes.begin(), bytes.end())));
  // The code page given by name and the one found by Detect must print the same lines. Each run
  // has its own PDF, so the second cannot pass by reading the first one's output.
  for (const char* name : {"CP1251", "Detect"}) {
    SCOPED_TRACE(name);
    const QString pdf = path(QStringLiteral("ru-%1.pdf").arg(QLatin1String(name)));
    QString out, err;
    QTextStream o(&out), e(&err);
    cli::CliIo io{o, e};
    ASSERT_EQ(cli::runCli({"print", song, "-o", pdf, "--encoding", name}, cli::commands(), io), 0)
        << err.toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList printed;
    // Each text run becomes one list entry, and contains() compares whole entries. A lyric line
    // therefore has to come out as a single run, in capitals; one split over two runs would fail
    // here.
    for (const PdfRun& run : pdfTextRuns(f.readAll())) printed << run.Text;
    for (const char* line : ru.lines)
      EXPECT_TRUE(printed.contains(upperOneToOne(QString::fromUtf8(line))))
          << line << " in " << printed.join('|').toStdString();
  }
}

}  // namespace
}  // namespace quorvel::testing
