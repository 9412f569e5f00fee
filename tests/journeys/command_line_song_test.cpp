// A song named on the player's command line is taken as the load dialog would take it: the
// same checks, a message when it cannot be used, and a window that stays usable after.
#include <QDir>

#include "person_fixture.h"
#include "platform/ui/button.h"
#include "shell/song_loading.h"

namespace quorvel::testing {
namespace {

class CommandLineSong : public PersonFixture {
 protected:
  void SetUp() override { startPlayer(false); }
};

TEST_F(CommandLineSong, ASongThatCannotBeUsedGetsAMessageAndTheWindowStaysUsable) {
  QDir(songs.path()).mkdir(QStringLiteral("folder.kar"));
  writeFile(QStringLiteral("notes.txt"), {uint8_t('h'), uint8_t('i')});
  struct Case {
    QString path;
    const char* says;
  } cases[] = {
      {songs.filePath(QStringLiteral("missing.kar")), "File not found."},
      {songs.filePath(QStringLiteral("folder.kar")), "is a folder"},
      {songs.filePath(QStringLiteral("notes.txt")), "is not a song file"},
  };
  const QString good = writeFile(QStringLiteral("good.mid"), shortKaraoke(2.0));
  for (const Case& bad : cases) {
    SCOPED_TRACE(bad.path.toStdString());
    dialogs.clearRecord();
    app->karaoke().loading.loadFile(bad.path);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Load File"));
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QLatin1String(bad.says)))
        << dialogs.messages()[0].text.toStdString();
    EXPECT_TRUE(dialogs.fileCalls().empty()) << "no dialog for a song named on the command line";
    EXPECT_TRUE(state().SongPath.isEmpty());
    EXPECT_FALSE(c().Cmd_play->isEnabled());
    // Usable: the person loads a good song with the button and plays it.
    ASSERT_TRUE(c().CmdCarica->isEnabled());
    loadWithScriptedDialog(good);
    person->click(c().Cmd_play);
    EXPECT_TRUE(state().MidiMode);
    person->click(c().Cmd_Stop);
  }
  // A good song named on the command line loads, ready to play.
  dialogs.clearRecord();
  app->karaoke().loading.loadFile(good);
  EXPECT_TRUE(dialogs.messages().empty());
  EXPECT_EQ(state().SongPath, good);
  EXPECT_TRUE(c().Cmd_play->isEnabled());
}

}  // namespace
}  // namespace quorvel::testing
