// A take kept as a package: recorded over a backing and over a karaoke song in the real
// window (null output, the null input singing a tone), the end of the take answered
// "Crea KPX", and the builder that opens packing what the take left in TMPK.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <cmath>
#include <functional>

#include "package/package_facts.h"
#include "package/package_reader.h"
#include "platform/audio/engine/testing.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "smf_writer.h"
#include "song_files.h"
#include "window/context/forms/form1.h"
#include "window/package/form1_builder.h"
#include "window_fixture.h"
#include "zip_files.h"

namespace quorvel::testing {
namespace {

// The phase counts frames across calls, so the 440 Hz sine carries on from one block to the next
// without a jump. Both channels get the same sample.
void sing(float* st, size_t frames, void* user) {
  auto* phase = static_cast<int64_t*>(user);
  for (size_t i = 0; i < frames; ++i, ++*phase)
    st[2 * i] = st[2 * i + 1] =
        0.5f * std::sin(2 * 3.14159265f * 440.0f * float(*phase) / 44100.0f);
}

// Three seconds at 120 beats per minute: a note and a syllable every half second.
std::string karaoke() {
  Track t;
  t.tempo(0, 500000);
  const char* words[] = {"\\Ciao ", "bel", "la ", "/Ciao ", "mon", "do "};
  // At 500000 microseconds and 480 ticks a quarter, 480 ticks last half a second, so syllable i
  // falls at i * 0.5 s and the last one at 2.5 s. By karaoke convention a leading backslash opens
  // a new page and a slash a new line.
  for (uint32_t i = 0; i < 6; ++i) {
    t.metaAt(i * 480, 0x05, words[i]);
    t.noteAt(i * 480, i * 480 + 400, uint8_t(60 + i));
  }
  t.end(480);
  return asString(smfFile(0, 480, {t}));
}

class TakeToPackage : public WindowFixture {
 protected:
  void SetUp() override {
    audio::testing::useNullInput(true, 1.0, sing, &phase);
    ASSERT_NO_FATAL_FAILURE(addSoundFont());
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(songs.isValid());
  }
  void TearDown() override {
    WindowFixture::TearDown();
    audio::testing::useNullInput(false);
  }

  // Runs `steps` once the builder is up (it opens inside the stop click).
  void whenBuilderOpens(std::function<void(Form1&)> steps) {
    // The stop click does not return while the builder is open, so the steps are started by a
    // timer that fires in the event loop running meanwhile. It is stopped before the steps run,
    // because they may spin the event loop themselves and would then be started twice. deleteLater
    // is used because the timer is still emitting its signal.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [this, poll, steps] {
      Form1* f = app->packageBuilder().form();
      if (!f || !f->isVisible()) return;
      poll->stop();
      poll->deleteLater();
      steps(*f);
    });
    poll->start(10);
  }

  int64_t phase = 0;
  QTemporaryDir songs;
};

TEST_F(TakeToPackage, TheBuilderPacksTheTakeWithItsSourceSongAndLyrics) {
  struct Row {
    const char* song;
    QStringList tracks;
    bool lyrics;
  };
  const std::vector<Row> rows = {
      {"backing.wav", {"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MP3"}, false},
      {"canzone.kar", {"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MID"}, true},
  };
  if (dynamic_cast<NullPackageSide*>(&ctx().subsystems.package()))
    GTEST_SKIP() << "the player has no package side yet: the end of a take reaches no builder";
  Controls& c = controls();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.song);
    const QString song = songs.filePath(QLatin1String(row.song));
    const bool midi = QString(row.song).endsWith(QLatin1String(".kar"));
    if (midi) {
      ASSERT_TRUE(writeBytes(song, karaoke()));
    } else {
      writeWav(song, 3.0);
    }
    dialogs.chooseFile(song);
    app->karaoke().loading.CmdCarica_Click();
    ASSERT_EQ(state().SongPath, song);

    ASSERT_TRUE(c.CmdRec->isEnabled());
    c.CmdRec->click();
    ASSERT_TRUE(state().RecordArmed);
    (midi ? static_cast<QPushButton*>(c.Cmd_play) : c.CmdPlw)->click();
    ASSERT_NE(state().PlayChannel, 0u);
    runEventsFor(1500);

    const QString package = songs.filePath(QStringLiteral("Canzone.KPX"));
    QFile::remove(package);
    bool opened = false;
    whenBuilderOpens([&](Form1& f) {
      opened = true;
      f.TxtTitle->insert(QStringLiteral("Canzone"));
      f.TxtArt->insert(QStringLiteral("Mario Rossi"));
      f.CmdSalva->click();
      dialogs.chooseFile(package);
      f.Command5->click();
    });
    dialogs.answer(ui::MsgAnswer::Yes);  // "Crea KPX(SI)  Crea Wave(NO) "
    (midi ? static_cast<QPushButton*>(c.Cmd_Stop) : c.CmdStw)->click();
    ASSERT_TRUE(opened) << "the end of the take opened no builder";
    EXPECT_EQ(app->packageBuilder().form(), nullptr);

    QTemporaryDir look;
    const package::PackageTracks t = package::Decrypt(package, look.path());
    ASSERT_TRUE(t.extracted) << t.error.toStdString();
    EXPECT_EQ(t.names, row.tracks);
    EXPECT_EQ(fileBytes(t.paths[2]), fileBytes(song)) << "the source song is not the one sung on";
    EXPECT_GT(QFile(t.paths[1]).size(), 5000) << "the voice is missing";
    EXPECT_EQ(!t.lrcPath.isEmpty(), row.lyrics);
    if (row.lyrics) {
      const QByteArray lrc = fileBytes(t.lrcPath);
      EXPECT_TRUE(lrc.contains("CIAO")) << lrc.toStdString();
      EXPECT_EQ(lrc.count("\n"), lrc.count("\r\n")) << "a line not ended by CR LF";
      EXPECT_EQ(lrc, fileBytes(ctx().folder.file(QStringLiteral("syncro.lrc"))));
    }
    const std::optional<package::PackageFacts> facts = package::readFacts(look.path(), package);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->Performer, QStringLiteral("Mario Rossi"));
  }
  // A take made into a package is kept: the loads after it have nothing to rescue.
  dialogs.chooseFile(songs.filePath(QLatin1String(rows[0].song)));
  app->karaoke().loading.CmdCarica_Click();
  EXPECT_FALSE(QFileInfo::exists(path("TAKES")));
}

}  // namespace
}  // namespace quorvel::testing
