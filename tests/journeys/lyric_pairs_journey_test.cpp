// The lyrics pane as a singer reads it: a line too wide for the pane shown whole in the pair
// being sung, and the high-contrast colours chosen in "Opzioni", kept after a restart.
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

#include "../lyrics/pane_ink.h"
#include "appdata/options_file.h"
#include "person_fixture.h"
#include "platform/ui/picture_box.h"
#include "window/lyrics/lyric_colour_option.h"
#include "window/lyrics/lyrics_display.h"
#include "window/lyrics/lyrics_outputs.h"

namespace quorvel::testing {
namespace {

// Format 0, 120 beats per minute: a syllable every quarter of a second over four lines, the
// third too wide for the pane and starting a pair's second row.
std::vector<uint8_t> bellsKaraoke() {
  const std::vector<std::string> syllables = {"\\DIN ", "DON ", "DAN ", "/DON ", "DAN ", "DIN ",  //
                                              "/SUO",   "NA ",  "LE ",  "CAM",   "PA",   "NE, ",  //
                                              "SUO",    "NA ",  "LE ",  "CAM",   "PA",   "NE, ",  //
                                              "SUO",    "NA ",  "LE ",  "CAM",   "PA",   "NE ",   //
                                              "/DIN ",  "DON ", "DAN "};
  Track t;
  t.tempo(0, 500000);
  t.ev(0, {0xC0, 0});
  for (size_t i = 0; i < syllables.size(); ++i) {
    t.meta(i == 0 ? 480 : 40, 0x05, syllables[i]);
    t.ev(0, {0x90, uint8_t(60 + i % 12), 90});
    t.ev(200, {0x80, uint8_t(60 + i % 12), 0});
  }
  t.ev(960, {0xB0, 7, 100});
  t.end();
  return smfFile(0, 480, {t});
}

class LyricPairsJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(true);
  }

  bool loadThroughTheDialog(const QString& file) {
    bool seen = false;
    Person::whenDialogOpens([&](QWidget*) {
      seen = true;
      person->type(file);
      person->pressKey(Qt::Key_Return);
    });
    person->click(c().CmdCarica);
    return seen && Person::waitFor([&] { return c().Cmd_play->isEnabled(); }, 20000);
  }

  // The pages the pane shows while the song plays, each with the line being sung; the
  // screen is taken as `shot` once the long line is being sung.
  std::vector<std::pair<int, QImage>> playAndKeepPages(
      const QString& song, const QString& shot, const std::function<void()>& meanwhile = {}) {
    std::vector<std::pair<int, QImage>> pages;
    app->karaoke().display.onDrawn = [&](const HighlightStep& step) {
      pages.emplace_back(step.Line, c().Picture3->image().copy());
    };
    EXPECT_TRUE(loadThroughTheDialog(song)) << "the song did not load";
    person->click(c().Cmd_play);
    EXPECT_TRUE(state().MidiMode) << "the play button did not take the click";
    EXPECT_TRUE(Person::waitFor([&] { return pages.size() >= 8; }, 10000));
    Person::screenshot(shot);
    if (meanwhile) meanwhile();
    EXPECT_TRUE(Person::waitFor([&] { return !state().MidiMode; }, 30000)) << "never ended";
    app->karaoke().display.onDrawn = nullptr;
    return pages;
  }

  // Quits and starts again on the same application folder.
  void restart() {
    person.reset();
    app->context().plugEnding(nullptr);
    app.reset();
    BASS_RecordFree();
    BASS_Free();
    QFile::remove(dir.filePath(QStringLiteral("chorium.SF2")));  // linked again at start
    startPlayer(true);
  }

  // Opens "Opzioni" → "Colori Testo" with the mouse and clicks the entry `name`.
  void chooseColours(const char* name) {
    QMenuBar* bar = app->window().menuBar();
    person->clickAt(
        bar->mapTo(&app->window(), bar->actionGeometry(c().mnutil->menuAction()).center()));
    ASSERT_TRUE(Person::waitFor([&] { return c().mnutil->isVisible(); }, 3000)) << "no menu";
    auto* colours = c().mnutil->findChild<QMenu*>(QStringLiteral("mnuLyricColours"));
    ASSERT_TRUE(colours) << "no \"Colori Testo\" in Opzioni";
    Person(c().mnutil).clickAt(c().mnutil->actionGeometry(colours->menuAction()).center());
    ASSERT_TRUE(Person::waitFor([&] { return colours->isVisible(); }, 3000)) << "no submenu";
    auto* entry = colours->findChild<QAction*>(QString::fromLatin1(name));
    ASSERT_TRUE(entry);
    Person::screenshot(QStringLiteral("lyric-colours-menu"));
    Person(colours).clickAt(colours->actionGeometry(entry).center());
    ASSERT_TRUE(Person::waitFor([&] { return !c().mnutil->isVisible(); }, 3000));
  }
};

TEST_F(LyricPairsJourney, AWrappedLineIsShownWholeWhileAnyOfItsSyllablesIsSung) {
  const QString song = writeFile(QStringLiteral("campane.kar"), bellsKaraoke());
  const auto pages = playAndKeepPages(song, QStringLiteral("lyric-pairs-playing"));
  const LyricTimeline& tl = state().Lyrics;
  int wrapped = -1;
  for (int l = 0; l < tl.Lines.size(); ++l)
    if (tl.Lines[l].contains(QStringLiteral("SUONA"))) wrapped = l;
  ASSERT_GE(wrapped, 0) << "the long line was not read";
  const LyricsRenderer r;  // the pane's size and colours
  const std::vector<LinePiece> pieces = r.pieces(tl, wrapped);
  ASSERT_EQ(pieces.size(), 2u) << "the line should wrap once";
  LineWalk alone(r);
  std::vector<Ink> want;
  for (const LinePiece& p : pieces)
    want.push_back(alone.fullWidthInk(tl.Lines[wrapped].mid(p.Start, p.End - p.Start)));

  // On every page of the line: the half being sung (drawn in sung and unsung colours, none
  // in the next pair's) holds the two pieces, one a row.
  const QColor back = r.colors().Background, next = r.colors().NextColor;
  int seen = 0;
  for (const auto& [line, page] : pages) {
    if (line != wrapped) continue;
    SCOPED_TRACE(::testing::Message() << "page " << seen);
    if (seen == 0)
      page.save(QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/journeys/"
                                                  "lyric-pairs-first-piece.png"));
    const bool upper = inkIn(page, {40, 100}, back, next).count == 0;
    const int top = upper ? 40 : 130;
    for (int row = 0; row < 2; ++row) {
      const Ink ink = inkIn(page, band(top + 30 * row), back);
      EXPECT_EQ(inkIn(page, band(top + 30 * row), back, next).count, 0) << "row " << row;
      EXPECT_NEAR(ink.left, want[size_t(row)].left, 3) << "row " << row;
      EXPECT_NEAR(ink.right, want[size_t(row)].right, 3) << "row " << row;
    }
    ++seen;
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_GE(seen, 12) << "a page for each syllable of the line";
  if (!pages.empty()) {
    for (auto it = pages.rbegin(); it != pages.rend(); ++it)
      if (it->first == wrapped) {
        it->second.save(QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/journeys/"
                                                          "lyric-pairs-last-piece.png"));
        break;
      }
  }
}

TEST_F(LyricPairsJourney, HighContrastChosenInOpzioniStaysAfterARestart) {
  const QString song = writeFile(QStringLiteral("campane.kar"), bellsKaraoke());
  const LyricColors high = highContrastLyricColors();
  // Every page in the scheme's colours: its background, sung text somewhere.
  auto inScheme = [&](const std::vector<std::pair<int, QImage>>& pages) {
    int sung = 0;
    for (const auto& [line, page] : pages) {
      if (page.pixelColor(0, 0) != high.Background) return false;
      sung += inkIn(page, {0, page.height()}, high.Background, high.SungColor).count;
    }
    return !pages.empty() && sung > 0;
  };

  chooseColours("mnuLyricColoursHigh");
  EXPECT_EQ(OptionsFile(dir.path()).text(kLyricColoursOption), QStringLiteral("high-contrast"));
  EXPECT_EQ(c().Picture3->backgroundColor(), high.Background);
  EXPECT_TRUE(inScheme(playAndKeepPages(song, QStringLiteral("lyric-colours-high-contrast"))));

  restart();
  auto* entry = c().mnutil->findChild<QAction*>(QStringLiteral("mnuLyricColoursHigh"));
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->isChecked()) << "the choice was not kept";
  EXPECT_TRUE(Person::waitFor(
      [&] { return c().Picture3->image().pixelColor(0, 0) == high.Background; }, 3000))
      << "the pane at start-up is not in the scheme's background";
  // The words window too, opened by the Karaoke button.
  person->click(c().CmdKara);
  frmWordsFullScreen& words = app->lyricsOutputs().words.form();
  ASSERT_TRUE(Person::waitFor([&] { return words.isVisible(); }, 3000)) << "no words window";
  QImage inWords;
  EXPECT_TRUE(inScheme(playAndKeepPages(song, QStringLiteral("lyric-colours-after-restart"), [&] {
    Person::wait(100);  // a follow of the pane
    inWords = words.grab().toImage().convertToFormat(QImage::Format_RGB32);
  }))) << "not drawn in the kept scheme";
  ASSERT_FALSE(inWords.isNull());
  EXPECT_EQ(inWords.pixelColor(0, 0), high.Background);
  for (QColor text : {high.SungColor, high.UnsungColor, high.NextColor})
    EXPECT_GT(inkIn(inWords, {0, inWords.height()}, high.Background, text).count, 100)
        << "no text of " << text.name().toStdString() << " in the words window";
  inWords.save(QStringLiteral(QUORVEL_BINARY_DIR "/artifacts/journeys/lyric-colours-words.png"));
  person->click(c().CmdKara);

  // And back: the standard colours at once, kept as well.
  chooseColours("mnuLyricColoursStandard");
  EXPECT_EQ(c().Picture3->backgroundColor(), QColor(64, 64, 64));
  EXPECT_EQ(OptionsFile(dir.path()).text(kLyricColoursOption), QStringLiteral("standard"));
}

}  // namespace
}  // namespace quorvel::testing
