// "Print Lyrics": which songs print, the pages, and the printout itself read back from the
// PDF the window's printer dialog chose: the title as it is, every line in capitals.
#include <QFile>
#include <QFileInfo>

#include "id3_builder.h"
#include "lyrics/lyrics_printout.h"
#include "pdf_text.h"
#include "platform/ui/button.h"
#include "smf_writer.h"
#include "song_files.h"
#include "window/lyrics/lyrics_outputs.h"
#include "window_fixture.h"

namespace quorvel::testing {
namespace {

// Fills in just Lines and Ready. Units, LineTexts and LastLine keep their defaults, so a print
// that succeeds on such a timeline has worked from its lines, not from its timed units.
LyricTimeline timelineOf(const QStringList& lines, bool ready = true) {
  LyricTimeline t;
  t.Lines = lines;
  t.Ready = ready;
  return t;
}

// The rows fix the order of the checks: the kind of song first, then whether it has lyrics, then
// whether there is a line to print. A package is refused even with two lines and a SYLT frame.
// Audio is judged by hasSylt and MIDI by Ready, which is why "MIDI ready" passes with hasSylt
// false.
TEST(PrintRefusal, PackagesNeverAudioWithASyltFrameMidiOnceItsTimelineIsReady) {
  // Entry 0 of a timeline is a blank placeholder, so this list has one printable line and `blank`
  // has none, although its size is 1.
  const QStringList two = {"", "ONE LINE"};
  const QStringList blank = {""};
  struct Case {
    const char* name;
    SongKind kind;
    bool hasSylt;
    LyricTimeline timeline;
    PrintRefusal refusal;
  };
  const Case cases[] = {
      {"package with lyrics", SongKind::Package, true, timelineOf(two),
       PrintRefusal::OnlyMidiAndMp3},
      {"audio without SYLT", SongKind::Audio, false, timelineOf(two), PrintRefusal::NoLyrics},
      {"audio, SYLT, no lines", SongKind::Audio, true, timelineOf(blank), PrintRefusal::NoLines},
      {"audio, SYLT, lines", SongKind::Audio, true, timelineOf(two), PrintRefusal::None},
      {"MIDI not ready", SongKind::Midi, false, timelineOf(two, false), PrintRefusal::NoLyrics},
      {"MIDI ready, no lines", SongKind::Midi, false, timelineOf(blank), PrintRefusal::NoLines},
      {"MIDI ready", SongKind::Midi, false, timelineOf(two), PrintRefusal::None},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(printRefusal(k.kind, k.hasSylt, k.timeline), k.refusal);
  }
}

TEST(PrintPages, ALineThatWouldPassTheBottomStartsTheNextPage) {
  struct Case {
    const char* name;
    std::vector<double> heights;
    double page;
    std::vector<std::pair<int, double>> placed;
  };
  // With a page of 100, two lines of 50 end exactly at 100 and stay together; the third would end
  // at 150, so it opens page 1 at 0. A line of 120 fits nowhere, yet it is placed at the top of a
  // page of its own instead of being dropped or split, and the line after it moves on to page 2.
  const Case cases[] = {
      {"all on one", {10, 10, 10}, 100, {{0, 0}, {0, 10}, {0, 20}}},
      {"exactly full", {50, 50, 50}, 100, {{0, 0}, {0, 50}, {1, 0}}},
      {"taller than a page", {10, 120, 10}, 100, {{0, 0}, {1, 0}, {2, 0}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<PlacedLine> got = paginate(k.heights, k.page);
    ASSERT_EQ(got.size(), k.placed.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Page, k.placed[i].first) << i;
      EXPECT_DOUBLE_EQ(got[i].Top, k.placed[i].second) << i;
    }
  }
}

class PrintLyrics : public WindowFixture {
 protected:
  // A fatal assertion inside a helper returns from that helper alone, so the wrappers are what
  // stop the set-up when a step has failed.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    ASSERT_NO_FATAL_FAILURE(start());
  }
  // The file is queued before the click that asks for it. Clearing the record afterwards lets the
  // tests count from zero: the messages and printer calls they see come from print(), not from the
  // load.
  void load(const QString& file) {
    dialogs.chooseFile(file);
    app->karaoke().loading.CmdCarica_Click();
    dialogs.clearRecord();
  }
  void print() { controls().CmdPrint->click(); }
  // A file that cannot be opened gives empty bytes and no failure here, so a caller has to check
  // what it gets.
  QByteArray read(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QStringList texts(const std::vector<PdfRun>& runs) {
    QStringList out;
    for (const PdfRun& r : runs) out << r.Text;
    return out;
  }
};

TEST_F(PrintLyrics, AKaraokeSongPrintsItsTitleThenItsLinesAfterOneQuestion) {
  load(demoSong());
  const QString pdf = path("lyrics.pdf");
  // The answer and the printer must both be queued before print(), because the question and the
  // dialog are over by the time the click returns.
  dialogs.answer(ui::MsgAnswer::Yes);
  dialogs.choosePdfPrinter(pdf);
  print();

  ASSERT_EQ(dialogs.messages().size(), 1u) << "a completed print shows no message";
  const ui::MessageRequest& ask = dialogs.messages()[0];
  EXPECT_EQ(ask.text, "Print ?");
  EXPECT_EQ(ask.buttons, ui::MsgButtons::YesNo);
  EXPECT_EQ(ask.icon, ui::MsgIcon::Information);
  EXPECT_EQ(ask.title, "");
  EXPECT_EQ(dialogs.printerCalls(), 1);

  const LyricTimeline& t = state().Lyrics;
  EXPECT_EQ(t.LastLine, t.Lines.size() - 1);
  EXPECT_EQ(t.LineTexts, t.Lines);

  const std::vector<PdfRun> runs = pdfTextRuns(read(pdf));
  ASSERT_FALSE(runs.empty()) << "no text in " << pdf.toStdString();
  EXPECT_EQ(runs[0].Text, "Fra_Martino");
  EXPECT_NEAR(runs[0].PointSize, 18, 0.01);
  // A twip is a twentieth of a point, so 4000 twips put the title 200 points from the left edge,
  // while the lyric lines below start at 0.
  EXPECT_NEAR(runs[0].LeftPoints * 20, 4000, 1) << "twips from the left";
  QStringList lines;
  for (const QString& l : t.Lines)
    if (!l.isEmpty()) lines << l.toUpper();
  EXPECT_EQ(texts(runs).mid(1), lines);
  for (size_t i = 1; i < runs.size(); ++i) {
    EXPECT_NEAR(runs[i].PointSize, 12, 0.01) << i;
    EXPECT_NEAR(runs[i].LeftPoints, 0, 0.01) << i;
  }
}

TEST_F(PrintLyrics, LinesGoInCapitalsOverAsManyPagesAsTheyNeed) {
  // No song is loaded and this file is never created: the path's ending, the title and a ready
  // timeline are enough for print() to go ahead.
  state().SongPath = path("canzone.kar");
  state().SongTitle = "Canzone mia";
  QStringList lines = {""};
  for (int i = 1; i <= 150; ++i) lines << QStringLiteral("la riga %1, straße").arg(i);
  state().Lyrics = timelineOf(lines);
  const QString pdf = path("long.pdf");
  dialogs.answer(ui::MsgAnswer::Yes);
  dialogs.choosePdfPrinter(pdf);
  print();
  ASSERT_EQ(dialogs.messages().size(), 1u);

  const QByteArray bytes = read(pdf);
  const std::vector<PdfRun> runs = pdfTextRuns(bytes);
  ASSERT_EQ(runs.size(), 151u);
  EXPECT_EQ(runs[0].Text, "Canzone mia") << "the title keeps its case";
  // The expected text is spelled out because QString::toUpper would turn ß into SS, while the
  // printout keeps it as one letter.
  for (int i = 1; i <= 150; ++i)
    EXPECT_EQ(runs[size_t(i)].Text, QStringLiteral("LA RIGA %1, STRAßE").arg(i));
  EXPECT_GE(pdfPageCount(bytes), 3);
  int pageStarts = 0;
  for (size_t i = 1; i < runs.size(); ++i) {
    // Baselines are measured from the top, so they must grow within a page. At a change of page
    // the number may rise by one and no more, which rules out an empty page in between.
    if (runs[i].Page == runs[i - 1].Page) {
      EXPECT_GT(runs[i].BaselinePoints, runs[i - 1].BaselinePoints) << i;
    } else {
      ++pageStarts;
      EXPECT_EQ(runs[i].Page, runs[i - 1].Page + 1) << i;
      EXPECT_LT(runs[i].BaselinePoints, 20) << "a new page starts at its top";
    }
  }
  // Page changes plus one equals the PDF's page count only if no page without text comes before
  // the first run or after the last.
  EXPECT_EQ(pageStarts + 1, pdfPageCount(bytes));
}

TEST_F(PrintLyrics, SongsThatCannotPrintSayWhyAndAskNothingMore) {
  const std::string audio = encodeMp3(dir.path(), 1.0);
  ASSERT_FALSE(audio.empty()) << "lame failed";
  const QString plain = path("plain.mp3");
  const QString noLines = path("nolines.mp3");
  const QString noLyrics = path("tune.mid");
  ASSERT_TRUE(writeBytes(plain, audio));
  // The tag holds a SYLT frame with no entries, so the song counts as having synchronised lyrics
  // but gets the "no line" refusal instead of the one for plain.mp3.
  ASSERT_TRUE(writeBytes(noLines, id3::syltTag({}) + audio));
  Track t;
  t.tempo(0, 500000).noteAt(0, 480, 60).end(960);
  ASSERT_TRUE(writeBytes(noLyrics, asString(smfFile(0, 480, {t}))));

  struct Case {
    const char* name;
    QString song;
    QString text, title;
  };
  const Case cases[] = {
      {"a package, whatever its lyrics", "", "ONLY Mid/Kar and Mp3 ", "Printer"},
      {"an MP3 without synchronised lyrics", plain, "No Lyrics ", "Printer"},
      {"an MP3 whose synchronised lyrics have no line", noLines, "NO LYRICS ! ", ""},
      {"a MIDI song without lyrics", noLyrics, "No Lyrics ", "Printer"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // An empty song name stands for the package row. A karaoke song with usable lyrics is loaded
    // and then just its path is changed, which shows that the ending decides, in capitals as well,
    // before the lyrics are looked at.
    if (k.song.isEmpty()) {
      load(demoSong());
      state().SongPath = path("song.KPX");
    } else {
      load(k.song);
    }
    print();
    // No answer is queued in this test: the refusal has to be the single message, in place of
    // "Print ?" and not after it.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text, k.text);
    EXPECT_EQ(dialogs.messages()[0].title, k.title);
    EXPECT_EQ(dialogs.messages()[0].icon, ui::MsgIcon::Question);
    EXPECT_EQ(dialogs.printerCalls(), 0);
  }
}

TEST_F(PrintLyrics, ABackingWithSynchronisedLyricsPrintsWhileItPlays) {
  const std::string audio = encodeMp3(dir.path(), 2.0);
  ASSERT_FALSE(audio.empty()) << "lame failed";
  const QString song = path("Backing.mp3");
  // The slash opens a new line and is not printed; the second entry has none, so both join into
  // "SING A SONG".
  ASSERT_TRUE(writeBytes(song, id3::syltTag({{"/Sing ", 100}, {"a song", 400}}) + audio));
  load(song);
  controls().CmdPlw->click();
  // With the flag cleared, printRefusal would answer NoLyrics if it were passed on as it stands.
  // The print below succeeds, so it must learn of the lyrics in another way while the song plays.
  ASSERT_FALSE(state().HasSylt) << "the play button clears HasSylt when it starts the lyrics";
  const QString pdf = path("backing.pdf");
  dialogs.answer(ui::MsgAnswer::Yes);
  dialogs.choosePdfPrinter(pdf);
  print();
  ASSERT_EQ(dialogs.messages().size(), 1u) << dialogs.messages().back().text.toStdString();
  EXPECT_EQ(texts(pdfTextRuns(read(pdf))), QStringList({"Backing", "SING A SONG"}));
  controls().CmdStw->click();
}

TEST_F(PrintLyrics, NoPrinterACancelOrAFailedDocumentAbortsTheJob) {
  load(demoSong());
  struct Case {
    const char* name;
    bool yes;
    QString printer;  // empty: the dialog is cancelled
    bool aborted;
  };
  // In the first row "x" is never queued, as the dialog is not reached after No. A cancelled
  // dialog and an unwritable path end in the same abort message.
  const Case cases[] = {
      {"No to the question", false, "x", false},
      {"the printer dialog cancelled", true, "", true},
      {"a document that cannot be written", true, path("missing/lyrics.pdf"), true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The song is loaded once for all rows, so the record is cleared here to keep the counts of
    // one row out of the next.
    dialogs.clearRecord();
    dialogs.answer(k.yes ? ui::MsgAnswer::Yes : ui::MsgAnswer::No);
    // A printer choice is queued just for the rows that reach the dialog; one left over would fail
    // the allAnswersUsed() check.
    if (k.yes) {
      if (k.printer.isEmpty())
        dialogs.cancelPrinter();
      else
        dialogs.choosePdfPrinter(k.printer);
    }
    print();
    EXPECT_EQ(dialogs.printerCalls(), k.yes ? 1 : 0);
    // An aborted job shows two messages, the question and then the notice; declining the question
    // shows nothing further.
    ASSERT_EQ(dialogs.messages().size(), k.aborted ? 2u : 1u);
    if (k.aborted) {
      EXPECT_EQ(dialogs.messages()[1].text, "Abort Print Job");
      EXPECT_EQ(dialogs.messages()[1].icon, ui::MsgIcon::Question);
      EXPECT_EQ(dialogs.messages()[1].title, "");
    }
    EXPECT_TRUE(dialogs.allAnswersUsed());
  }
  // The folder "missing" does not exist, and the failed print must not have created it along with
  // the file.
  EXPECT_FALSE(QFileInfo::exists(path("missing/lyrics.pdf")));
}

}  // namespace
}  // namespace quorvel::testing
