// info, lyrics and render on MP3+G songs: the graphics and audio side by side or in a ZIP,
// reported as one more object beside the audio's own keys; the other commands work on the
// audio; what cannot be one is refused naming what is missing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "cli_test_support.h"
#include "mp3g_files.h"
#include "platform/zip/zip_archive.h"
#include "song_files.h"

namespace quorvel::cli::testing {
namespace {

namespace t = quorvel::testing;

// Runs info, lyrics and render on one song stored three ways, and checks that adding graphics
// changes nothing about the audio's own results. SetUp writes a loose MP3 with its graphics, a
// lone copy of the same MP3, and a ZIP holding both. The first two tests take a reference from the
// lone copy, then compare the pair and the ZIP with it. The last test builds songs that lack a
// half or hold a bad member name, and expects an error and no output file.
class CliMp3g : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("alone")));
    // An MP3 with a title and synchronised lyrics; its graphics beside it, 4 s of them.
    const std::string audio = t::encodeMp3(dir_.path(), 2.0);
    ASSERT_FALSE(audio.empty()) << "lame failed";
    // The order is fixed by the formats: the synchronised lyrics go in a tag ahead of the audio,
    // while an ID3v1 tag is looked for in the last 128 bytes of a file.
    mp3_ = t::id3::syltTag({{"Sing ", 300}, {"on ", 700}}) + audio +
           t::id3::v1({.title = "Paired", .artist = "Tester"});
    ASSERT_TRUE(t::writeBytes(path("Tag.mp3"), mp3_));
    // The stem and the extension both differ in letter case from Tag.mp3, so the pair is found
    // only by a search that ignores case.
    ASSERT_TRUE(t::writeBytes(path("tag.CDG"), t::madeCdg(4.0)));
    // The same audio with nothing beside it: what the audio alone reports.
    ASSERT_TRUE(t::writeBytes(path("alone/Tag.mp3"), mp3_));

    zip::Archive z;
    QString error;
    ASSERT_TRUE(z.create(path("pack.zip"), &error));
    ASSERT_TRUE(z.addBytes("disc/Tag.mp3", QByteArray::fromStdString(mp3_), &error));
    ASSERT_TRUE(z.addBytes("disc/Tag.cdg", QByteArray::fromStdString(t::madeCdg(4.0)), &error));
    // A ZIP's directory is written at its end, so the archive has to be closed before a command
    // can open it.
    ASSERT_TRUE(z.close(&error)) << error.toStdString();
  }
  QString path(const QString& name) const { return dir_.filePath(name); }
  // Takes the object by value: the caller's copy keeps the key and can still be read afterwards.
  static QJsonObject without(QJsonObject o, const char* key) {
    o.remove(QLatin1String(key));
    return o;
  }

  QTemporaryDir dir_;
  std::string mp3_;
};

TEST_F(CliMp3g, InfoAddsThePairToTheAudiosOwnKeys) {
  const CliRun alone = run({"info", path("alone/Tag.mp3")});
  ASSERT_EQ(alone.code, 0) << alone.err.toStdString();
  const QJsonObject audio = alone.json();
  EXPECT_FALSE(audio.contains("cdg"));
  EXPECT_EQ(audio["id3v1"]["title"].toString(), "Paired");

  // For a loose pair file and audio are paths on disk and archive is empty; for a ZIP they are
  // member names inside it. Either half of a loose pair may be the argument.
  struct Case {
    QString arg, file, audio, archive;  // file: the graphics
  } cases[] = {
      {path("tag.CDG"), path("tag.CDG"), path("Tag.mp3"), {}},
      {path("Tag.mp3"), path("tag.CDG"), path("Tag.mp3"), {}},
      {path("pack.zip"), "disc/Tag.cdg", "disc/Tag.mp3", path("pack.zip")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.arg.toStdString());
    const CliRun r = run({"info", k.arg});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    const QJsonObject doc = r.json();
    EXPECT_EQ(without(doc, "cdg"), audio) << "every other key as for the audio itself";
    const QJsonObject cdg = doc["cdg"].toObject();
    EXPECT_EQ(cdg["file"].toString(), k.file);
    EXPECT_EQ(cdg["audio"].toString(), k.audio);
    EXPECT_EQ(cdg["archive"].toString(), k.archive);
    // A missing key and an empty string both read as empty above, so the key's presence is checked
    // by itself.
    EXPECT_EQ(cdg.contains("archive"), !k.archive.isEmpty());
    // CD+G runs at 300 packets a second, so 4 s make 1200. The audio was encoded from 2 s, which
    // shows that the length reported here is that of the graphics.
    EXPECT_EQ(cdg["packets"].toInteger(), 1200);
    EXPECT_DOUBLE_EQ(cdg["seconds"].toDouble(), 4.0);
  }
}

TEST_F(CliMp3g, LyricsAndRenderWorkOnTheAudio) {
  const CliRun lyricsAlone = run({"lyrics", path("alone/Tag.mp3")});
  ASSERT_EQ(lyricsAlone.code, 0) << lyricsAlone.err.toStdString();
  // More than one unit, so that the comparisons below cannot pass on two empty results.
  ASSERT_GT(lyricsAlone.json()["units"].toArray().size(), 1);
  const QString renderedAlone = path("alone.wav");
  ASSERT_EQ(run({"render", path("alone/Tag.mp3"), "--tempo", "20", "-o", renderedAlone}).code, 0);
  QFile expected(renderedAlone);
  ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
  const QByteArray samples = expected.readAll();

  for (const QString& song : {path("tag.CDG"), path("pack.zip")}) {
    SCOPED_TRACE(song.toStdString());
    const CliRun lyrics = run({"lyrics", song});
    ASSERT_EQ(lyrics.code, 0) << lyrics.err.toStdString();
    EXPECT_EQ(lyrics.json(), lyricsAlone.json());
    const QString out = path("out.wav");
    const CliRun render = run({"render", song, "--tempo", "20", "-o", out});
    ASSERT_EQ(render.code, 0) << render.err.toStdString();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares whole files, header included.
    EXPECT_EQ(f.readAll(), samples) << "the same samples as the audio rendered alone";
  }
}

TEST_F(CliMp3g, WhatCannotBeAnMp3gSongIsRefusedNamingWhatIsMissing) {
  ASSERT_TRUE(t::writeBytes(path("alone/lost.cdg"), t::madeCdg(1.0)));
  // Uses EXPECT throughout because a failing ASSERT returns without a value, which a lambda
  // returning a QString cannot do.
  auto zipOf = [&](const QString& name, const std::vector<std::pair<QString, QByteArray>>& m) {
    zip::Archive z;
    QString error;
    EXPECT_TRUE(z.create(path(name), &error));
    for (const auto& [member, bytes] : m) EXPECT_TRUE(z.addBytes(member, bytes, &error));
    EXPECT_TRUE(z.close(&error));
    return path(name);
  };
  const QByteArray mp3 = QByteArray::fromStdString(mp3_);
  struct Case {
    QString file;
    const char* said;
  } cases[] = {
      {path("alone/lost.cdg"), "lost.mp3 or lost.wav is missing"},
      {zipOf("audio only.zip", {{"a.mp3", mp3}}), "holds no CD+G graphics (.cdg)"},
      {zipOf("evil.zip", {{"a.mp3", mp3}, {"../../evil.cdg", "out"}}),
       "\"../../evil.cdg\" could be written outside"},
  };
  for (const Case& k : cases)
    for (const char* command : {"info", "lyrics"}) {
      SCOPED_TRACE(k.file.toStdString() + " " + command);
      const CliRun r = run({command, k.file});
      EXPECT_EQ(r.code, 1);
      EXPECT_TRUE(r.out.isEmpty());
      EXPECT_TRUE(r.err.contains(k.said)) << r.err.toStdString();
      EXPECT_TRUE(r.err.contains(QFileInfo(k.file).fileName())) << r.err.toStdString();
    }
  // The output goes to the parent of the folder with lost.cdg, so it cannot be taken for the
  // missing lost.wav.
  const CliRun render = run({"render", path("alone/lost.cdg"), "-o", path("lost.wav")});
  EXPECT_EQ(render.code, 1);
  EXPECT_FALSE(QFileInfo::exists(path("lost.wav")));
  // Two levels up from a folder inside a temporary directory is the system's temporary folder,
  // where the member would have landed.
  EXPECT_FALSE(QFileInfo::exists(QDir::temp().filePath("evil.cdg")));
}

}  // namespace
}  // namespace quorvel::cli::testing
