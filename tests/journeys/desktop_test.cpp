// A song comes in as on other players: dragged from a file manager onto the window, or
// picked from "Recent songs" in the File menu. Both load as a song named on the command line
// does, only while LOAD FILE could be pressed, and the title names the song loaded.
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <fstream>

#include "common/input_file.h"
#include "person_fixture.h"
#include "platform/ui/label.h"
#include "platform/ui/picture_box.h"
#include "shell/recent_songs.h"

namespace quorvel::testing {
namespace {

constexpr Qt::DropActions kFileManagerActions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

class DesktopFixture : public PersonFixture {
 protected:
  // Drags `urls` onto the top-level window at `at`, moves a little and lets go there, as the
  // window system delivers it. Returns whether the window took the drop.
  bool drop(const QList<QUrl>& urls, QPoint at) {
    QWindow* w = app->window().windowHandle();
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, kFileManagerActions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    const QPoint to = at + QPoint(4, 3);
    QDragMoveEvent move(to, kFileManagerActions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
    if (!enter.isAccepted() || !move.isAccepted()) {
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(w, &leave);
      return false;
    }
    QDropEvent let(QPointF(to), kFileManagerActions, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &let);
    Person::wait(50);
    return let.isAccepted() && let.dropAction() == Qt::CopyAction;
  }
  static QList<QUrl> files(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    return urls;
  }
  QPoint lyricsPane() { return person->centreOf(c().Picture3); }
  QString title() { return app->window().windowTitle(); }

  // Plays the loaded MIDI song and stops it: LOAD FILE is usable again.
  void playAndStop() {
    person->click(c().Cmd_play);
    ASSERT_TRUE(state().MidiMode) << "play did not take the click";
    person->click(c().Cmd_Stop);
    ASSERT_TRUE(Person::waitFor([&] { return c().CmdCarica->isEnabled(); }, 5000));
  }

  // "&File", then "Recent songs", opened with clicks; the entries as shown.
  QStringList openRecentSongs() {
    QMenuBar* bar = app->window().menuBar();
    person->clickAt(
        bar->mapTo(&app->window(), bar->actionGeometry(c().MnuFile->menuAction()).center()));
    EXPECT_TRUE(Person::waitFor([&] { return c().MnuFile->isVisible(); }, 3000))
        << "the File menu did not open";
    Person(c().MnuFile).clickAt(c().MnuFile->actionGeometry(c().MnuRecent->menuAction()).center());
    EXPECT_TRUE(Person::waitFor([&] { return c().MnuRecent->isVisible(); }, 3000))
        << "Recent songs did not open";
    QStringList shown;
    for (QAction* a : c().MnuRecent->actions())
      shown << (a->isEnabled() ? QString() : QStringLiteral("(off) ")) + a->text();
    return shown;
  }
  void pickRecent(int index) {
    QAction* entry = c().MnuRecent->actions().value(index);
    ASSERT_NE(entry, nullptr);
    Person(c().MnuRecent).clickAt(c().MnuRecent->actionGeometry(entry).center());
    Person::wait(100);
  }
  void closeMenus() {
    for (QMenu* m : {c().MnuRecent, c().MnuFile}) m->close();
    Person::wait(50);
  }
  QStringList listFileLines() {
    QFile f(dir.filePath(kRecentSongsFile));
    if (!f.open(QIODevice::ReadOnly)) return {QStringLiteral("<no list file>")};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
};

class DroppedSongs : public DesktopFixture {
 protected:
  void SetUp() override { startPlayer(false); }
};

TEST_F(DroppedSongs, ASongDroppedOnTheWindowLoadsAndOnlyWhileLoadFileCouldBePressed) {
  EXPECT_EQ(title(), "Quorvel");
  const QString song = writeFile(QStringLiteral("Twinkle & Co.kar"), shortKaraoke(2.0));
  const QString notes = writeFile(QStringLiteral("notes.txt"), {uint8_t('h'), uint8_t('i')});

  // From a file manager: a text file and the song; the song is the one loaded. Let go over
  // a text box, which takes dragged text but not files.
  ASSERT_TRUE(drop(files({notes, song}), person->centreOf(c().Title)));
  ASSERT_TRUE(Person::waitFor([&] { return state().SongPath == song; }, 3000));
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(dialogs.fileCalls().empty()) << "a dropped song needs no dialog";
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  EXPECT_EQ(c().LabelSongLength->text(), "Twinkle & Co");
  EXPECT_EQ(title(), "Twinkle & Co.kar - Quorvel");
  EXPECT_EQ(c().Title->text().contains(QLatin1String("file:")), false);

  // After a load LOAD FILE is off until the song has played: a drag is refused, and so is
  // one while the song plays.
  const QString other = writeFile(QStringLiteral("other.mid"), shortKaraoke(2.0));
  EXPECT_FALSE(drop(files({other}), lyricsPane()));
  person->click(c().Cmd_play);
  ASSERT_TRUE(state().MidiMode);
  EXPECT_FALSE(drop(files({other}), lyricsPane()));
  EXPECT_EQ(state().SongPath, song);
  person->click(c().Cmd_Stop);
  ASSERT_TRUE(Person::waitFor([&] { return c().CmdCarica->isEnabled(); }, 5000));

  // A file that is no song gets the message the command line gives; nothing is loaded.
  ASSERT_TRUE(drop(files({notes}), lyricsPane()));
  ASSERT_TRUE(Person::waitFor([&] { return !dialogs.messages().empty(); }, 3000));
  EXPECT_EQ(dialogs.messages()[0].title, "Load File");
  EXPECT_TRUE(dialogs.messages()[0].text.contains(QLatin1String("is not a song file")))
      << dialogs.messages()[0].text.toStdString();
  EXPECT_TRUE(state().SongPath.isEmpty());
  EXPECT_FALSE(c().Cmd_play->isEnabled());
  EXPECT_EQ(title(), "Quorvel");
  EXPECT_TRUE(c().CmdCarica->isEnabled());

  // Only local files: a song on the web is not taken.
  EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.com/songs/a.kar"))}, lyricsPane()));

  // A name that is not UTF-8 (percent-encoded by the file manager) keeps its bytes.
  const QByteArray latin1 = QFile::encodeName(songs.path()) + "/caf\xe9.mid";
  {
    std::ofstream out(latin1.constData(), std::ios::binary);
    out << asString(shortKaraoke(2.0));
    ASSERT_TRUE(out.good());
  }
  QUrl encoded = QUrl::fromEncoded("file://" + latin1.toPercentEncoding("/"));
  dialogs.clearRecord();
  ASSERT_TRUE(drop({encoded}, lyricsPane()));
  ASSERT_TRUE(Person::waitFor([&] { return c().Cmd_play->isEnabled(); }, 3000))
      << (dialogs.messages().empty() ? std::string() : dialogs.messages()[0].text.toStdString());
  EXPECT_EQ(localFileName(state().SongPath), latin1);
  EXPECT_EQ(title(), QStringLiteral("caf\uFFFD.mid - Quorvel"));
}

class RecentSongsMenu : public DesktopFixture {};

TEST_F(RecentSongsMenu, TheOlderOfTwoSongsIsPickedAndLoadsAndAGoneOneLeavesTheList) {
  ASSERT_NO_FATAL_FAILURE(startPlayer(false));
  EXPECT_FALSE(c().MnuRecent->isEnabled()) << "nothing to show at the first start";
  const QString first = writeFile(QStringLiteral("first.kar"), shortKaraoke(2.0));
  const QString second = writeFile(QStringLiteral("second.mid"), shortKaraoke(2.0));
  loadWithScriptedDialog(first);
  ASSERT_EQ(state().SongPath, first);
  ASSERT_NO_FATAL_FAILURE(playAndStop());
  loadWithScriptedDialog(second);
  ASSERT_EQ(state().SongPath, second);
  EXPECT_EQ(title(), "second.mid - Quorvel");

  // Just loaded, LOAD FILE is off, and so are the entries.
  EXPECT_EQ(openRecentSongs(), (QStringList{"(off) &1  second.mid", "(off) &2  first.kar"}));
  pickRecent(1);
  EXPECT_EQ(state().SongPath, second) << "an entry loaded while LOAD FILE was off";
  closeMenus();

  ASSERT_NO_FATAL_FAILURE(playAndStop());
  const size_t dialogsBefore = dialogs.fileCalls().size();
  EXPECT_EQ(openRecentSongs(), (QStringList{"&1  second.mid", "&2  first.kar"}));
  EXPECT_EQ(c().MnuRecent->actions()[1]->toolTip(), first);
  pickRecent(1);
  ASSERT_TRUE(Person::waitFor([&] { return state().SongPath == first; }, 3000));
  EXPECT_EQ(dialogs.fileCalls().size(), dialogsBefore) << "no dialog for a recent song";
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  EXPECT_EQ(title(), "first.kar - Quorvel");
  EXPECT_EQ(listFileLines(), (QStringList{first, second}));

  // A song that is gone: the usual message, and it leaves the list and the menu.
  ASSERT_NO_FATAL_FAILURE(playAndStop());
  ASSERT_TRUE(QFile::remove(second));
  EXPECT_EQ(openRecentSongs(), (QStringList{"&1  first.kar", "&2  second.mid"}));
  pickRecent(1);
  ASSERT_TRUE(Person::waitFor([&] { return !dialogs.messages().empty(); }, 3000));
  EXPECT_TRUE(dialogs.messages()[0].text.contains(QLatin1String("File not found.")))
      << dialogs.messages()[0].text.toStdString();
  EXPECT_EQ(title(), "Quorvel");
  EXPECT_EQ(listFileLines(), QStringList{first});
  ASSERT_EQ(c().MnuRecent->actions().size(), 1);
  EXPECT_EQ(c().MnuRecent->actions()[0]->text(), "&1  first.kar");
}

TEST_F(RecentSongsMenu, TheListIsReadAtStartAndTwoSongsOfOneNameShowTheirFolders) {
  QDir(songs.path()).mkpath(QStringLiteral("pop"));
  QDir(songs.path()).mkpath(QStringLiteral("rock"));
  const QString a = songs.filePath(QStringLiteral("pop/song.kar"));
  const QString b = songs.filePath(QStringLiteral("rock/song.kar"));
  const QString c3 = songs.filePath(QStringLiteral("Me & You.mid"));
  QFile list(dir.filePath(kRecentSongsFile));
  ASSERT_TRUE(list.open(QIODevice::WriteOnly));
  list.write((a + u'\n' + b + u'\n' + c3 + u'\n').toUtf8());
  list.close();
  ASSERT_NO_FATAL_FAILURE(startPlayer(false));
  EXPECT_EQ(title(), "Quorvel");
  EXPECT_EQ(openRecentSongs(),
            (QStringList{"&1  song.kar  (" + songs.path() + "/pop)",
                         "&2  song.kar  (" + songs.path() + "/rock)", "&3  Me && You.mid"}));
  closeMenus();
}

TEST_F(RecentSongsMenu, AListFileThatCannotBeReadLeavesTheMenuEmptyAndIsKept) {
  ASSERT_TRUE(QDir(dir.path()).mkdir(kRecentSongsFile));
  ASSERT_NO_FATAL_FAILURE(startPlayer(false));
  EXPECT_FALSE(c().MnuRecent->isEnabled());
  // A song still loads, and is offered for the rest of the run.
  const QString song = writeFile(QStringLiteral("song.kar"), shortKaraoke(2.0));
  loadWithScriptedDialog(song);
  EXPECT_EQ(state().SongPath, song);
  EXPECT_TRUE(c().MnuRecent->isEnabled());
  EXPECT_EQ(c().MnuRecent->actions().size(), 1);
  EXPECT_TRUE(QFileInfo(dir.filePath(kRecentSongsFile)).isDir());
}

}  // namespace
}  // namespace quorvel::testing
