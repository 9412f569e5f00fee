// A karaoke host's evening on a real X server: the Playlist window opened by its button,
// a folder of songs of three kinds added through the real folder dialog, searched as typed,
// queued by Enter, by a button and by dragging, the queue reordered by dragging and pruned
// by Delete; the queue's songs loaded by "Next" and, with "Play the queue", one after
// another after the countdown, a song gone from its folder passed over and kept.
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>

#include "library/song_library.h"
#include "package_files.h"
#include "person_fixture.h"
#include "platform/audio/quorvel_audio.h"
#include "platform/ui/button.h"
#include "platform/ui/picture_box.h"
#include "settings/settings_file.h"
#include "window/playlist/playlist.h"
#include "window/playlist/playlist_lists.h"
#include "window/playlist/playlist_window.h"
#include "window/playlist/queue_countdown.h"

namespace quorvel::testing {
namespace {

class PlaylistJourney : public PersonFixture {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
      GTEST_SKIP() << "journeys need a real X server (tests/journeys/run_on_xvfb.sh)";
    startPlayer(realDialogs);
  }
  // The program closed and started again on the same application folder.
  void restart() {
    host.reset();
    person.reset();
    app->context().plugEnding(nullptr);
    app.reset();
    BASS_Free();
    ASSERT_NO_FATAL_FAILURE(start());
    app->window().activateWindow();
    person = std::make_unique<Person>(&app->window());
    ASSERT_TRUE(
        Person::waitFor([this] { return app->window().windowHandle()->isExposed(); }, 5000));
  }
  void openPlaylist() {
    person->click(c().CmdEx);
    ASSERT_NE(app->playlist().window(), nullptr) << "the Playlist button opened no window";
    ASSERT_TRUE(
        Person::waitFor([&] { return w().isVisible() && w().windowHandle()->isExposed(); }, 5000));
    host = std::make_unique<Person>(&w());
    // It takes the keyboard as it opens, for typing at once.
    ASSERT_TRUE(Person::waitFor(
        [&] { return QGuiApplication::focusWindow() == w().windowHandle(); }, 3000));
  }
  void TearDown() override {
    host.reset();
    PersonFixture::TearDown();
  }

  void shot(const char* name) { Person::screenshot(QStringLiteral("playlist-") + name); }
  playlist::PlaylistWindow& w() { return *app->playlist().window(); }

  // The songs' folder: a MIDI song, an MP3 backing with lyrics, a package, and a MIDI song
  // that will be gone by its turn.
  QString makeSongBook() {
    const QString book = songs.filePath(QStringLiteral("book"));
    EXPECT_TRUE(QDir().mkpath(book));
    twinkle = writeFile(QStringLiteral("book/twinkle.kar"), shortKaraoke(2.5));
    gone = writeFile(QStringLiteral("book/gone.mid"), shortKaraoke(2.0));
    sixpence = writeSyltMp3(QStringLiteral("book/sixpence.mp3"), 3.0);
    const std::string mp3 = encodeMp3(songs.path(), 2.0);
    volare = songs.filePath(QStringLiteral("book/Volare.KPX"));
    EXPECT_TRUE(makePackage(
        volare, {{"BackingTrack.MP3", QByteArray::fromStdString(mp3)},
                 {"Volare.txt", "Volare\r\nModugno\r\nAutori\r\nEditore\r\nDo\r\n\r\n\r\n\r\n"}}));
    return book;
  }

  // The search box emptied and `text` typed into it, as the host does.
  void search(const QString& text) {
    host->click(w().search);
    host->pressKey(Qt::Key_A, Qt::ControlModifier);
    host->type(text);
  }
  QPoint onHost(const QWidget* viewport, QPoint p) { return viewport->mapTo(&w(), p); }
  QPoint resultRow(int row) {
    QTreeWidgetItem* item = w().results->topLevelItem(row);
    return onHost(w().results->viewport(), w().results->visualItemRect(item).center());
  }
  QPoint queueRow(int row) {
    return onHost(w().queue->viewport(), w().queue->visualItemRect(w().queue->item(row)).center());
  }
  QPoint belowTheQueue() {
    const QWidget* v = w().queue->viewport();
    return onHost(v, QPoint(v->width() / 2, v->height() - 6));
  }
  QStringList queued() {
    QStringList paths;
    for (const library::QueueEntry& e : app->playlist().queue().entries()) paths << e.path;
    return paths;
  }
  int results() { return w().results->topLevelItemCount(); }
  bool playing() { return BASS_ChannelIsActive(state().PlayChannel) == BASS_ACTIVE_PLAYING; }

  bool realDialogs = true;
  // Each of the four songs queued a way of its own: Enter in the search box, "Add to
  // queue", Enter again, and a drag of the result found by its lyrics into the queue.
  void queueTheBook() {
    // Enter in the search box queues the best match.
    search(QStringLiteral("twin"));
    ASSERT_TRUE(Person::waitFor([&] { return results() == 1; }, 3000));
    host->pressKey(Qt::Key_Return);
    // "Add to queue" for the one selected.
    search(QStringLiteral("volare"));
    ASSERT_TRUE(Person::waitFor([&] { return results() == 1; }, 3000));
    EXPECT_EQ(w().results->topLevelItem(0)->text(0), QStringLiteral("KPX"));
    EXPECT_EQ(w().results->topLevelItem(0)->text(2), QStringLiteral("Modugno"));
    ASSERT_TRUE(Person::waitFor([&] { return w().addToQueue->isEnabled(); }, 3000));
    host->click(w().addToQueue);
    search(QStringLiteral("gone"));
    ASSERT_TRUE(Person::waitFor([&] { return results() == 1; }, 3000));
    host->pressKey(Qt::Key_Return);
    // Found by a word of its lyrics, and dragged into the queue.
    search(QStringLiteral("song of six"));
    ASSERT_TRUE(Person::waitFor([&] { return results() == 1; }, 3000));
    EXPECT_EQ(w().results->topLevelItem(0)->text(1), QStringLiteral("sixpence.mp3"));
    EXPECT_TRUE(w().results->topLevelItem(0)->text(5).contains(QStringLiteral("song of six"),
                                                               Qt::CaseInsensitive))
        << "the matching lyric line: " << w().results->topLevelItem(0)->text(5).toStdString();
    host->drag(resultRow(0), belowTheQueue());
    ASSERT_EQ(queued(), (QStringList{twinkle, volare, gone, sixpence}));
  }

  std::unique_ptr<Person> host;  // at the Playlist window
  QString twinkle, gone, sixpence, volare;
};

TEST_F(PlaylistJourney, AFolderSearchedQueuedAndPlayedOneSongAfterAnother) {
  const QString book = makeSongBook();
  shot("01-start");

  ASSERT_NO_FATAL_FAILURE(openPlaylist());
  EXPECT_TRUE(state().PlaylistShown);
  EXPECT_EQ(coveredControls(&app->window()).join(u", ").toStdString(), "")
      << "the Playlist window stands over the main window's controls";

  bool dialogSeen = false;
  Person::whenDialogOpens([&](QWidget*) {
    dialogSeen = true;
    shot("02-folder-dialog");
    host->type(book);
    host->pressKey(Qt::Key_Return);
  });
  host->click(w().addFolder);
  ASSERT_TRUE(Person::waitFor([&] { return dialogSeen; }, 10000)) << "no folder dialog";
  ASSERT_TRUE(
      Person::waitFor([&] { return !w().scanProgress->isVisible() && results() == 4; }, 30000))
      << "after the scan " << results() << " songs listed: " << w().status->text().toStdString();
  shot("03-scanned");
  // Its own controls are each the one under the mouse at its place.
  EXPECT_EQ(coveredControls(&w()).join(u", ").toStdString(), "");

  ASSERT_NO_FATAL_FAILURE(queueTheBook());
  shot("04-queued");

  // The package dragged to the end of the queue, then taken out with Delete.
  host->drag(queueRow(1), belowTheQueue());
  ASSERT_EQ(queued(), (QStringList{twinkle, gone, sixpence, volare}));
  host->click(w().queue->viewport());  // the list has the keyboard
  host->clickAt(queueRow(3));
  host->pressKey(Qt::Key_Delete);
  ASSERT_EQ(queued(), (QStringList{twinkle, gone, sixpence}));
  {
    library::SongLibrary kept;
    ASSERT_TRUE(kept.open(dir.filePath(QStringLiteral("library.db"))));
    QStringList paths;
    for (const library::QueueEntry& e : kept.queue()) paths << e.path;
    EXPECT_EQ(paths, queued()) << "the queue is not kept in library.db";
  }
  ASSERT_TRUE(QFile::remove(gone));  // its disk went away before its turn

  // "Next" loads the first as LOAD FILE would, and plays nothing yet.
  ASSERT_TRUE(Person::waitFor([&] { return w().next->isEnabled(); }, 3000));
  host->click(w().next);
  ASSERT_EQ(state().SongPath, twinkle);
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  EXPECT_FALSE(state().MidiMode);
  EXPECT_EQ(queued(), (QStringList{gone, sixpence}));

  // While the playlist is shown the Recorder refuses to arm.
  QString refusal;
  Person::whenDialogOpens([&](QWidget* d) {
    if (auto* box = qobject_cast<QMessageBox*>(d)) refusal = box->text();
    shot("05-recorder-refuses");
    person->pressKey(Qt::Key_Return);
  });
  person->click(c().CmdRec);
  ASSERT_TRUE(Person::waitFor([&] { return !refusal.isEmpty(); }, 5000));
  EXPECT_EQ(refusal, QStringLiteral("Operazione non possibile con EXPLORER Attivo "));
  EXPECT_FALSE(state().RecordArmed);

  host->click(w().playQueue);
  ASSERT_TRUE(w().playQueue->isChecked());
  EXPECT_EQ(QSettings(dir.filePath(QStringLiteral("quorvel.ini")), QSettings::IniFormat)
                .value(playlist::kPlayQueueOptionKey)
                .toString(),
            QStringLiteral("true"));

  person->click(c().Cmd_play);
  ASSERT_TRUE(state().MidiMode) << "the play button did not take the click";
  QLabel* countdown = nullptr;
  ASSERT_TRUE(Person::waitFor(
      [&] {
        countdown = c().Picture3->findChild<QLabel*>(QStringLiteral("lblQueueCountdown"));
        return countdown && countdown->isVisible();
      },
      15000))
      << "no countdown after the end: " << w().status->text().toStdString();
  shot("06-countdown");
  // The song gone from its folder was passed over, kept in the queue with its reason, and
  // the next one waits for the countdown.
  EXPECT_EQ(state().SongPath, sixpence);
  EXPECT_FALSE(playing()) << "it plays before the countdown is over";
  ASSERT_EQ(queued(), (QStringList{gone}));
  EXPECT_TRUE(app->playlist().queue().entries()[0].problem.contains(QStringLiteral("not found")))
      << app->playlist().queue().entries()[0].problem.toStdString();
  EXPECT_TRUE(w().queue->item(0)->text().contains(QStringLiteral("not found")));
  EXPECT_TRUE(countdown->text().contains(QStringLiteral("Next song")));

  ASSERT_TRUE(Person::waitFor([&] { return playing(); }, (playlist::kCountdownSeconds + 5) * 1000))
      << "the next song did not start after the countdown";
  EXPECT_FALSE(countdown->isVisible());
  shot("07-next-song-playing");
  // And it plays to its end, the queue left with the one it could not load.
  EXPECT_TRUE(Person::waitFor([&] { return c().CmdCarica->isEnabled(); }, 15000));
  EXPECT_EQ(queued(), (QStringList{gone}));
  shot("08-queue-done");

  // The button closes the window again.
  person->click(c().CmdEx);
  EXPECT_FALSE(state().PlaylistShown);
  EXPECT_TRUE(Person::waitFor([&] { return !w().isVisible(); }, 3000));
}

// On a screen with no room beside the main window, with the scripted dialogs.
class PlaylistNarrowScreen : public PlaylistJourney {
 protected:
  void SetUp() override {
    realDialogs = false;
    PlaylistJourney::SetUp();
  }
};

TEST_F(PlaylistNarrowScreen, TheQueueOutlastsARestartAndItsCountdownWaitsWhenClicked) {
  const QString book = songs.filePath(QStringLiteral("book"));
  ASSERT_TRUE(QDir().mkpath(book));
  const QString first = writeFile(QStringLiteral("book/first.kar"), shortKaraoke(2.0));
  const QString second = writeFile(QStringLiteral("book/second.kar"), shortKaraoke(2.0));
  // The lyric encoding chosen for a song and kept in its settings is the one it is listed
  // with.
  ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("SONGCUSTOM"))));
  ASSERT_TRUE(
      writeBytes(path(QStringLiteral("SONGCUSTOM/second.kar.txt")),
                 "0\r\n" + settings::lyricEncodingLine(QStringLiteral("CP1251")).toStdString()));

  ASSERT_NO_FATAL_FAILURE(openPlaylist());
  // Only the song's facts, which nobody needs while choosing, may be under it.
  QStringList covered = coveredControls(&app->window());
  for (const char* facts :
       {"Title", "Artist", "Yizear", "GENERE", "lblM", "lblS", "lblBPM", "lblTime", "Label5"})
    covered.removeAll(QStringLiteral("%1 (under the window frmPlaylist)").arg(facts));
  EXPECT_EQ(covered.join(u", ").toStdString(), "");
  shot("narrow-01-open");

  dialogs.chooseFile(book);
  host->click(w().addFolder);
  ASSERT_TRUE(
      Person::waitFor([&] { return !w().scanProgress->isVisible() && results() == 2; }, 30000));
  // Enter on a result queues it.
  for (int row : {0, 1}) {
    host->clickAt(resultRow(row));
    host->pressKey(Qt::Key_Return);
  }
  host->click(w().playQueue);
  ASSERT_EQ(queued(), (QStringList{first, second}));
  {
    library::SongLibrary kept;
    ASSERT_TRUE(kept.open(path(QStringLiteral("library.db"))));
    EXPECT_EQ(kept.song(second).value_or(library::SongRecord{}).lyricEncoding,
              QStringLiteral("CP1251"));
    EXPECT_EQ(kept.song(first).value_or(library::SongRecord{}).lyricEncoding,
              QStringLiteral("Standard"));
  }

  ASSERT_NO_FATAL_FAILURE(restart());
  ASSERT_NO_FATAL_FAILURE(openPlaylist());
  EXPECT_EQ(queued(), (QStringList{first, second})) << "the queue did not outlast the restart";
  EXPECT_TRUE(w().playQueue->isChecked()) << "\"Play the queue\" did not outlast the restart";
  ASSERT_EQ(w().queue->count(), 2);

  // With "Play the queue", Next plays at once.
  ASSERT_TRUE(Person::waitFor([&] { return w().next->isEnabled(); }, 3000));
  host->click(w().next);
  EXPECT_EQ(state().SongPath, first);
  EXPECT_TRUE(state().MidiMode) << "Next did not play the queue's song";

  QLabel* countdown = nullptr;
  ASSERT_TRUE(Person::waitFor(
      [&] {
        countdown = c().Picture3->findChild<QLabel*>(QStringLiteral("lblQueueCountdown"));
        return countdown && countdown->isVisible();
      },
      15000));
  EXPECT_EQ(state().SongPath, second);
  person->clickAt(countdown->mapTo(&app->window(), countdown->rect().center()));
  EXPECT_FALSE(countdown->isVisible()) << "the click on the countdown did not stop it";
  EXPECT_FALSE(w().stopQueue->isVisible());
  EXPECT_TRUE(w().status->text().contains(QStringLiteral("waits")))
      << w().status->text().toStdString();
  shot("narrow-02-waiting");
  // Past the countdown's end it still waits for its play.
  Person::wait((playlist::kCountdownSeconds + 1) * 1000);
  EXPECT_FALSE(state().MidiMode);
  EXPECT_TRUE(c().Cmd_play->isEnabled());
  person->click(c().Cmd_play);
  EXPECT_TRUE(state().MidiMode);
}

}  // namespace
}  // namespace quorvel::testing
