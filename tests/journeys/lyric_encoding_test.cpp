// A song's lyric encoding chosen as a person chooses it, offscreen: "Opzioni", then "Lyrics
// encoding", then the code page, clicked at their places. The loaded song's lyrics are read
// again with it at once; "SAVE MODIFY" keeps it in the song's settings file, and the song
// loaded again later reads its lyrics with it. MIDI songs, an MP3 and a package.
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "common/text_codec.h"
#include "lyric_samples.h"
#include "package_files.h"
#include "person_fixture.h"
#include "platform/ui/button.h"
#include "platform/ui/picture_box.h"

namespace quorvel::testing {
namespace {

class LyricEncodingChoice : public PersonFixture {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(startPlayer(false)); }

  // The code page as a person picks it: "Opzioni" on the bar, "Lyrics encoding", and the
  // item, through the submenu it is in (a submenu opens when its entry is clicked).
  void choose(const char* name) {
    QAction* item = encodingItem(name);
    ASSERT_NE(item, nullptr) << name;
    std::vector<QAction*> path{c().MnuLyricEncoding->menuAction()};
    // The ISO 8859 and the rarer code pages sit one submenu further down.
    if (auto* sub = qobject_cast<QMenu*>(item->parent()); sub && sub != c().MnuLyricEncoding)
      path.push_back(sub->menuAction());
    path.push_back(item);
    QMenuBar* bar = app->window().menuBar();
    person->clickAt(
        bar->mapTo(&app->window(), bar->actionGeometry(c().mnutil->menuAction()).center()));
    ASSERT_TRUE(Person::waitFor([&] { return c().mnutil->isVisible(); }, 3000)) << "no menu";
    QMenu* menu = c().mnutil;
    for (QAction* entry : path) {
      Person(menu).clickAt(menu->actionGeometry(entry).center());
      if (QMenu* sub = entry->menu()) {
        ASSERT_TRUE(Person::waitFor([&] { return sub->isVisible(); }, 3000))
            << "no submenu " << entry->text().toStdString();
        menu = sub;
      }
    }
    Person::wait(50);
  }
  QAction* encodingItem(const char* name) {
    for (QAction* a : c().LyricEncodings->actions())
      if (a->data().toString() == QLatin1String(name)) return a;
    return nullptr;
  }
  QString checked() {
    QAction* a = c().LyricEncodings->checkedAction();
    return a ? a->data().toString() : QString();
  }

  QString writeSong(const LyricSample& s) {
    return writeFile(QString::fromLatin1(s.codePage) + ".kar", karaokeSong(s));
  }
  static QStringList upperLines(const LyricSample& s) {
    QStringList out;
    for (const char* line : s.lines) out << upperOneToOne(QString::fromUtf8(line));
    return out;
  }
  QStringList heldLines() { return state().Lyrics.Lines.mid(1); }
  QByteArray settingsOf(const QString& song) {
    QFile f(path("SONGCUSTOM/" + QFileInfo(song).fileName() + ".txt"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
  }
  // A MIDI song played and stopped by the person: LOAD FILE is back, SAVE MODIFY on.
  void playMidiAndStop() {
    person->click(c().Cmd_play);
    ASSERT_TRUE(Person::waitFor([&] { return state().MidiMode; }, 5000));
    Person::wait(300);
    person->click(c().Cmd_Stop);
    ASSERT_TRUE(Person::waitFor([&] { return c().CmdCarica->isEnabled(); }, 5000));
  }
  // Played and stopped by the person: "Opzioni" is off from an audio song's preparation to
  // its first stop.
  void playAndStop() {
    person->click(c().CmdPlw);
    ASSERT_TRUE(Person::waitFor([&] { return c().CmdStw->isEnabled(); }, 5000));
    Person::wait(300);
    person->click(c().CmdStw);
    ASSERT_TRUE(Person::waitFor([&] { return c().mnutil->isEnabled(); }, 5000));
  }
};

TEST_F(LyricEncodingChoice, AKaraokeSongsChoiceReadsItsLyricsAgainAndIsKeptBySaveModify) {
  const LyricSample& ru = russianCp1251();
  const QString song = writeSong(ru);
  const QString other = writeFile("other.kar", shortKaraoke(4.0));
  loadWithScriptedDialog(song);
  ASSERT_EQ(state().SongPath, song);
  EXPECT_EQ(checked(), "Standard");
  ASSERT_NE(heldLines(), upperLines(ru));  // Windows-1252 letters

  ASSERT_NO_FATAL_FAILURE(choose("CP1251"));
  EXPECT_EQ(checked(), "CP1251");
  EXPECT_EQ(heldLines(), upperLines(ru));

  // Played, it is sung with those lyrics; SAVE MODIFY keeps the choice (a MIDI song is
  // saved without a word).
  ASSERT_NO_FATAL_FAILURE(playMidiAndStop());
  EXPECT_EQ(heldLines(), upperLines(ru));
  person->click(c().CmdMidi);
  EXPECT_TRUE(settingsOf(song).endsWith("\r\nLyricEncoding=CP1251\r\n"))
      << settingsOf(song).toStdString();

  // Another song has its own choice; the first comes back with its own.
  loadWithScriptedDialog(other);
  ASSERT_EQ(state().SongPath, other);
  EXPECT_EQ(checked(), "Standard");
  EXPECT_EQ(heldLines().value(0), "TWINKLE TWINKLE ");
  ASSERT_NO_FATAL_FAILURE(playMidiAndStop());
  loadWithScriptedDialog(song);
  ASSERT_EQ(state().SongPath, song);
  EXPECT_EQ(checked(), "CP1251");
  EXPECT_EQ(heldLines(), upperLines(ru));

  // Detect finds the same and is kept as Detect.
  ASSERT_NO_FATAL_FAILURE(choose("Detect"));
  EXPECT_EQ(heldLines(), upperLines(ru));
  ASSERT_NO_FATAL_FAILURE(playMidiAndStop());
  person->click(c().CmdMidi);
  EXPECT_TRUE(settingsOf(song).endsWith("\r\nLyricEncoding=Detect\r\n"));

  // Back to Standard: the file is written exactly as before there were encodings.
  ASSERT_NO_FATAL_FAILURE(choose("Standard"));
  EXPECT_NE(heldLines(), upperLines(ru));
  person->click(c().CmdMidi);
  const QByteArray standard = settingsOf(song);
  EXPECT_FALSE(standard.contains("LyricEncoding"));
  EXPECT_EQ(standard.count("\r\n"), 18);
}

TEST_F(LyricEncodingChoice, AChoiceNotSavedGoesWhenTheSameSongIsLoadedAnew) {
  const LyricSample& ru = russianCp1251();
  const QString song = writeSong(ru);
  loadWithScriptedDialog(song);
  const QStringList standard = heldLines();
  ASSERT_NO_FATAL_FAILURE(choose("CP1251"));
  ASSERT_EQ(heldLines(), upperLines(ru));

  // A load given up leaves no song: the menu says so.
  ASSERT_NO_FATAL_FAILURE(playMidiAndStop());
  dialogs.cancelFile();
  person->click(c().CmdCarica);
  Person::wait(50);
  ASSERT_TRUE(state().SongPath.isEmpty());
  EXPECT_EQ(checked(), "Standard");

  loadWithScriptedDialog(song);
  ASSERT_EQ(state().SongPath, song);
  ASSERT_NO_FATAL_FAILURE(choose("CP1251"));
  ASSERT_NO_FATAL_FAILURE(playMidiAndStop());
  // Straight after it, without SAVE MODIFY.
  loadWithScriptedDialog(song);
  ASSERT_EQ(state().SongPath, song);
  EXPECT_EQ(checked(), "Standard") << "nothing was saved for the song";
  EXPECT_EQ(heldLines(), standard);
}

TEST_F(LyricEncodingChoice, AnMp3AndAPackageAfterTheirFirstStop) {
  const LyricSample& zh = chineseGbk();
  std::string lrc;
  for (const char* line : zh.lines) lrc += "[00:01]" + inCodePage(zh, line) + "\r\n";
  const std::string audio = encodeMp3(songs.path(), 2.0);
  ASSERT_FALSE(audio.empty()) << "lame failed";
  const QString mp3 = songs.filePath("gbk.mp3");
  ASSERT_TRUE(writeBytes(
      mp3, audio + id3::lyrics3({{"IND", "10"}, {"LYR", lrc}}) + id3::v1({.title = "Yue Liang"})));
  loadWithScriptedDialog(mp3);
  ASSERT_EQ(state().SongPath, mp3);
  EXPECT_FALSE(c().mnutil->isEnabled());
  ASSERT_NO_FATAL_FAILURE(playAndStop());
  ASSERT_NO_FATAL_FAILURE(choose("GBK"));
  EXPECT_EQ(heldLines(), upperLines(zh));
  EXPECT_EQ(c().Title->text(), "Yue Liang");  // the ID3v1 title is no lyric

  const LyricSample& ja = japaneseShiftJis();
  std::string jaLrc;
  for (const char* line : ja.lines) jaLrc += "[00:01]" + inCodePage(ja, line) + "\r\n";
  QByteArray wav;
  {
    const QString w = songs.filePath("track.wav");
    writeWav(w, 2.0);
    QFile f(w);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    wav = f.readAll();
  }
  const QString package = songs.filePath("sakura.KPX");
  ASSERT_TRUE(makePackage(
      package, {{"BackingTrack.wav", wav}, {"LIRICA.LRC", QByteArray::fromStdString(jaLrc)}}));
  loadWithScriptedDialog(package);
  ASSERT_EQ(state().SongPath, package);
  ASSERT_NO_FATAL_FAILURE(playAndStop());
  EXPECT_EQ(checked(), "Standard");
  ASSERT_NO_FATAL_FAILURE(choose("Shift-JIS"));
  EXPECT_EQ(heldLines(), upperLines(ja));
  // One level down, with the rarer code pages: the letters are not these.
  ASSERT_NO_FATAL_FAILURE(choose("EUC-JP"));
  EXPECT_EQ(checked(), "EUC-JP");
  EXPECT_NE(heldLines(), upperLines(ja));
}

TEST_F(LyricEncodingChoice, TheLyricsPaneOffersTheChoiceWhileOpzioniIsOff) {
  const LyricSample& zh = chineseGbk();
  std::string lrc;
  for (const char* line : zh.lines) lrc += "[00:01]" + inCodePage(zh, line) + "\r\n";
  const std::string audio = encodeMp3(songs.path(), 2.0);
  ASSERT_FALSE(audio.empty()) << "lame failed";
  const QString mp3 = songs.filePath("gbk.mp3");
  ASSERT_TRUE(writeBytes(mp3, audio + id3::lyrics3({{"IND", "10"}, {"LYR", lrc}})));
  loadWithScriptedDialog(mp3);
  ASSERT_FALSE(c().mnutil->isEnabled());

  // Right click on the pane, then the item, through the submenu it is in.
  person->rightClickAt(person->centreOf(c().Picture3));
  QMenu* menu = c().PaneLyricEncoding;
  ASSERT_TRUE(Person::waitFor([&] { return menu->isVisible(); }, 3000)) << "no menu";
  QAction* gbk = encodingItem("GBK");
  ASSERT_NE(gbk, nullptr);
  if (!menu->actions().contains(gbk)) {
    QMenu* sub = nullptr;
    for (QAction* a : menu->actions())
      if (a->menu() && a->menu()->actions().contains(gbk)) sub = a->menu();
    ASSERT_NE(sub, nullptr) << "GBK is in no submenu of the pane's menu";
    Person(menu).clickAt(menu->actionGeometry(sub->menuAction()).center());
    ASSERT_TRUE(Person::waitFor([&] { return sub->isVisible(); }, 3000));
    menu = sub;
  }
  Person(menu).clickAt(menu->actionGeometry(gbk).center());
  Person::wait(50);
  EXPECT_EQ(checked(), "GBK");
  EXPECT_EQ(heldLines(), upperLines(zh));
}

TEST_F(LyricEncodingChoice, WithoutASongAndWithAnUnknownNameInTheFile) {
  ASSERT_NO_FATAL_FAILURE(choose("CP1251"));
  EXPECT_EQ(checked(), "Standard") << "no song to choose for";

  const LyricSample& ru = russianCp1251();
  const QString song = writeSong(ru);
  QDir().mkpath(path("SONGCUSTOM"));
  QByteArray file = "chorium.SF2\r\n";
  for (int i = 0; i < 17; ++i) file += " 0 \r\n";
  file += "LyricEncoding=Klingon\r\n";
  ASSERT_TRUE(writeBytes(path("SONGCUSTOM/CP1251.kar.txt"), file.toStdString()));
  dialogs.clearRecord();
  loadWithScriptedDialog(song);
  ASSERT_EQ(state().SongPath, song);
  ASSERT_EQ(dialogs.messages().size(), 1u);
  EXPECT_TRUE(dialogs.messages()[0].text.contains("\"Klingon\""))
      << dialogs.messages()[0].text.toStdString();
  EXPECT_EQ(checked(), "Standard");
  EXPECT_EQ(settingsOf(song), file) << "the file is left as it was";
}

}  // namespace
}  // namespace quorvel::testing
