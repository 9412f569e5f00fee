// Reading a package for play: which members become tracks and in what order, the work
// folder emptied first and never written beside, members that cannot be decoded, and
// the mixer the tracks play through.
#include "package/package_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <vector>

#include "package/package_mix.h"
#include "package_files.h"
#include "song_files.h"
#include "zip_files.h"

namespace quorvel::package {
namespace {

using testing::fileBytes;
using testing::makePackage;
using testing::Member;
using testing::putFile;
using testing::treeUnder;

class PackageReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    root_ = tmp_.path();
    tmpk_ = root_ + QStringLiteral("/TMPK");
    ASSERT_TRUE(QDir().mkpath(tmpk_));
  }
  QString package(const std::vector<Member>& members, const QString& name = "Canzone.KPX") {
    const QString path = root_ + QLatin1Char('/') + name;
    EXPECT_TRUE(makePackage(path, members));
    return path;
  }
  QTemporaryDir tmp_;
  QString root_, tmpk_;
};

TEST_F(PackageReadTest, TracksAreTheAudioMembersInAlphabeticalOrderAtMostThree) {
  struct Row {
    const char* what;
    std::vector<QString> members;
    QStringList tracks;
    bool lrc;
    bool sylt;
  };
  const std::vector<Row> rows = {
      {"a built package",
       {"vocaltrack.MP3", "ZZZZ.MP3", "Canzone.txt", "BackingTrack.MP3", "LIRICA.LRC"},
       {"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MP3"},
       true,
       true},
      {"two tracks", {"b.mp3", "A.mp3", "Canzone.txt"}, {"A.mp3", "b.mp3"}, false, false},
      {"the test is on the letters as written",
       {"notes.TXT", "lirica.lrc", "song.txt", "X.LRC"},
       {"lirica.lrc", "notes.TXT"},
       true,
       false},
      {"four audio members",
       {"d.mp3", "C.mp3", "b.mp3", "A.mp3"},
       {"A.mp3", "b.mp3", "C.mp3"},
       false,
       false},
      {"a member in a folder is no track", {"sub/x.mp3", "y.mp3"}, {"y.mp3"}, false, false},
      {"a midi source song",
       {"vocaltrack.MP3", "BackingTrack.MP3", "ZZZZ.MID"},
       {"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MID"},
       false,
       false},
  };
  for (const Row& row : rows) {
    std::vector<Member> members;
    for (const QString& m : row.members) members.push_back({m, m.toUtf8()});
    const PackageTracks t = Decrypt(package(members), tmpk_);
    ASSERT_TRUE(t.extracted) << row.what << ": " << t.error.toStdString();
    EXPECT_EQ(t.names, row.tracks) << row.what;
    for (qsizetype i = 0; i < t.names.size(); ++i)
      EXPECT_EQ(fileBytes(t.paths[i]), t.names[i].toUtf8()) << row.what;
    EXPECT_EQ(!t.lrcPath.isEmpty(), row.lrc) << row.what;
    EXPECT_EQ(t.threeTrackRule(), row.tracks.size() == 3) << row.what;
    EXPECT_EQ(!t.syltSource.isEmpty(), row.sylt) << row.what;
  }
}

// What the previous package left is gone, links removed as links; the package's
// unsafe members are refused and the rest plays.
TEST_F(PackageReadTest, TheWorkFolderIsEmptiedAndNothingIsWrittenBesideIt) {
  const QString keep = root_ + QStringLiteral("/precious.txt");
  ASSERT_TRUE(putFile(keep, "keep me"));
  ASSERT_TRUE(putFile(tmpk_ + "/old.mp3", "old"));
  ASSERT_TRUE(putFile(tmpk_ + "/olddir/old.txt", "old"));
  ASSERT_EQ(
      ::symlink(keep.toLocal8Bit().constData(), (tmpk_ + "/link.mp3").toLocal8Bit().constData()),
      0);

  const QString pkg = package({{"../escaped.mp3", "x"}, {"good.mp3", "g"}, {"../../up.txt", "x"}});
  std::vector<QString> logged;
  DecryptOptions options;
  options.log = [&](const QString& line) { logged.push_back(line); };
  const PackageTracks t = Decrypt(pkg, tmpk_, options);
  ASSERT_TRUE(t.extracted);
  EXPECT_EQ(t.names, QStringList{"good.mp3"});
  EXPECT_EQ(t.skipped.size(), 2u);
  EXPECT_EQ(logged.size(), 2u);
  EXPECT_EQ(treeUnder(root_),
            (std::set<QString>{"Canzone.KPX", "precious.txt", "TMPK", "TMPK/good.mp3"}));
  EXPECT_EQ(fileBytes(keep), QByteArray("keep me"));

  // A work folder that is a link is not emptied, nor extracted into.
  const QString linked = root_ + QStringLiteral("/linked");
  ASSERT_EQ(::symlink(tmpk_.toLocal8Bit().constData(), linked.toLocal8Bit().constData()), 0);
  const PackageTracks viaLink = Decrypt(pkg, linked);
  EXPECT_FALSE(viaLink.extracted);
  EXPECT_TRUE(viaLink.error.contains(QLatin1String("link"))) << viaLink.error.toStdString();
  EXPECT_EQ(treeUnder(tmpk_), std::set<QString>{"good.mp3"});

  // One removed while the player runs is made again.
  ASSERT_TRUE(QDir(tmpk_).removeRecursively());
  EXPECT_EQ(Decrypt(pkg, tmpk_, options).names, QStringList{"good.mp3"});
}

// Not an archive, damaged, or declaring gigabytes: no track, the reason in words, the
// work folder empty and nothing beside it.
TEST_F(PackageReadTest, AnUnreadablePackageSetsUpNoTrackAndLeavesTheFolderEmpty) {
  const QString good = package({{"a.mp3", QByteArray(4000, 'a')}, {"b.mp3", "b"}}, "good.KPX");
  QByteArray bomb = fileBytes(good);
  ASSERT_TRUE(testing::patchDeclaredSize(bomb, "a.mp3", 3u << 30));
  struct Row {
    const char* name;
    QByteArray bytes;
    const char* errorHas;
  };
  for (const Row& row :
       {Row{"text.KPX", "not a zip at all", "not a ZIP archive"}, Row{"empty.KPX", {}, "libzip"},
        Row{"cut.KPX", fileBytes(good).left(60), "libzip"}, Row{"bomb.KPX", bomb, "2 GB"}}) {
    const QString path = root_ + QLatin1Char('/') + QLatin1String(row.name);
    ASSERT_TRUE(putFile(path, row.bytes));
    ASSERT_TRUE(putFile(tmpk_ + "/left.mp3", "from before"));
    const PackageTracks t = Decrypt(path, tmpk_);
    EXPECT_FALSE(t.extracted) << row.name;
    EXPECT_TRUE(t.names.isEmpty()) << row.name;
    EXPECT_TRUE(t.error.contains(QLatin1String(row.errorHas))) << t.error.toStdString();
    EXPECT_EQ(treeUnder(tmpk_), std::set<QString>{}) << row.name;
    QFile::remove(path);
  }
  EXPECT_EQ(treeUnder(root_), (std::set<QString>{"good.KPX", "TMPK"}));
}

// A protected track asks once; without the right password it keeps its place, silent,
// and the other tracks keep theirs.
TEST_F(PackageReadTest, AProtectedTrackKeepsItsPlaceSilentWithoutThePassword) {
  const QString pkg = package({{"BackingTrack.MP3", "music"},
                               {"vocaltrack.MP3", "voice", true},
                               {"ZZZZ.MP3", "song", true}});
  struct Row {
    const char* what;
    std::optional<QString> answer;
    bool decoded;
  };
  for (const Row& row :
       {Row{"right", QStringLiteral("kpx"), true}, Row{"wrong", QStringLiteral("x"), false},
        Row{"cancelled", std::nullopt, false}}) {
    int asked = 0;
    DecryptOptions options;
    options.password = [&] {
      ++asked;
      return row.answer;
    };
    options.log = [](const QString&) {};
    const PackageTracks t = Decrypt(pkg, tmpk_, options);
    ASSERT_TRUE(t.extracted) << row.what;
    EXPECT_EQ(asked, 1) << row.what;
    ASSERT_EQ(t.names, (QStringList{"BackingTrack.MP3", "vocaltrack.MP3", "ZZZZ.MP3"})) << row.what;
    EXPECT_EQ(fileBytes(t.paths[0]), QByteArray("music")) << row.what;
    EXPECT_EQ(QFileInfo::exists(t.paths[1]), row.decoded) << row.what;
    EXPECT_EQ(QFileInfo::exists(t.paths[2]), row.decoded) << row.what;
  }
}

TEST(TrackVolume, SliderOneIsLoudestAndTheTopIsSilence) {
  EXPECT_FLOAT_EQ(trackVolume(kTrackSliderStart), 100.0f / 127);
  EXPECT_FLOAT_EQ(trackVolume(1), 126.0f / 127);
  EXPECT_FLOAT_EQ(trackVolume(kSilentSlider), 0.0f);
  EXPECT_FLOAT_EQ(trackVolume(50), 77.0f / 127);
}

// The mixer holds one tempo stream per track; a member the audio layer cannot decode
// keeps its slot with no stream, and the mix plays for as long as its longest track.
TEST_F(PackageReadTest, TheMixerHasATempoStreamPerDecodableTrack) {
  ASSERT_TRUE(BASS_Init(0, 44100, 0, nullptr, nullptr)) << BASS_ErrorGetCode();
  const QString work = root_ + QStringLiteral("/work");
  QDir().mkpath(work);
  testing::writeWav(work + "/music.wav", 0.4);
  testing::writeWav(work + "/voice.wav", 0.2);
  const QString pkg = package({{"BackingTrack.MP3", fileBytes(work + "/music.wav")},
                               {"vocaltrack.MP3", fileBytes(work + "/voice.wav")},
                               {"ZZZZ.MID", "MThd not really"}});
  const PackageTracks t = Decrypt(pkg, tmpk_);
  ASSERT_EQ(t.names.size(), 3);
  TrackTable table;
  const HSTREAM mixer = mixPackageTracks(t, table);
  ASSERT_NE(mixer, 0u);
  EXPECT_EQ(table.TrackCount, 3);
  EXPECT_EQ(table.MemberNames[2], QStringLiteral("ZZZZ.MID"));
  EXPECT_NE(table.TrackStreams[0], 0u);
  EXPECT_NE(table.TrackStreams[1], 0u);
  EXPECT_EQ(table.TrackStreams[2], 0u);
  const double first = BASS_ChannelBytes2Seconds(
      table.TrackStreams[0], BASS_ChannelGetLength(table.TrackStreams[0], BASS_POS_BYTE));
  EXPECT_NEAR(first, 0.4, 0.01);

  // Played on the null output, the mix ends with its sources, after the first track.
  ASSERT_TRUE(BASS_ChannelPlay(mixer, FALSE));
  QElapsedTimer waited;
  waited.start();
  while (BASS_ChannelIsActive(mixer) == BASS_ACTIVE_PLAYING && waited.elapsed() < 20000)
    QThread::msleep(20);
  EXPECT_EQ(BASS_ChannelIsActive(mixer), DWORD(BASS_ACTIVE_STOPPED));
  EXPECT_NEAR(BASS_ChannelBytes2Seconds(mixer, BASS_ChannelGetPosition(mixer, BASS_POS_BYTE)), 0.4,
              0.05);
  BASS_StreamFree(mixer);
  for (HSTREAM s : table.TrackStreams)
    if (s) BASS_StreamFree(s);
  BASS_Free();
}

}  // namespace
}  // namespace quorvel::package
