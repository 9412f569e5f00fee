// Which files make an MP3+G song: graphics and audio side by side, or both in a ZIP that is
// unpacked into the work folder and nowhere else.
#include "song/cdg_song.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "zip_files.h"

namespace quorvel::testing {
namespace {

// A row has one of three outcomes: audio and cdg set means a song is found, error set means the
// choice is refused, and all three null means an ordinary song with neither a result nor an error.
struct BesideCase {
  const char* name;
  std::vector<const char*> files;  // a name ending in '/' is a folder
  const char* chosen;
  const char* audio;  // expected audio file name; nullptr: no MP3+G song
  const char* cdg;
  const char* error;  // expected in the error; nullptr: none
};

TEST(CdgSongBeside, TheAudioAndGraphicsOfTheSameNameGoTogether) {
  const BesideCase cases[] = {
      {"cdg and its mp3", {"Song.cdg", "Song.mp3"}, "Song.cdg", "Song.mp3", "Song.cdg", nullptr},
      {"cdg and its wav", {"a.cdg", "a.wav", "b.mp3"}, "a.cdg", "a.wav", "a.cdg", nullptr},
      {"the mp3 before the wav", {"a.cdg", "a.wav", "a.mp3"}, "a.cdg", "a.mp3", "a.cdg", nullptr},
      {"letter case aside", {"LOVE.CDG", "love.Mp3"}, "LOVE.CDG", "love.Mp3", "LOVE.CDG", nullptr},
      {"the same case first", {"a.cdg", "A.mp3", "a.mp3"}, "a.cdg", "a.mp3", "a.cdg", nullptr},
      {"dots in the name",
       {"my.song.cdg", "my.song.mp3", "my.mp3"},
       "my.song.cdg",
       "my.song.mp3",
       "my.song.cdg",
       nullptr},
      {"mp3 picked, cdg beside", {"b.mp3", "B.cdg"}, "b.mp3", "b.mp3", "B.cdg", nullptr},
      {"wav picked, cdg beside", {"b.WAV", "b.cdg"}, "b.WAV", "b.WAV", "b.cdg", nullptr},
      {"mp3 alone is a plain song", {"c.mp3", "d.cdg"}, "c.mp3", nullptr, nullptr, nullptr},
      {"cdg alone", {"e.cdg", "e.txt", "f.mp3"}, "e.cdg", nullptr, nullptr, "e.mp3 or e.wav"},
      {"a folder is no audio", {"g.cdg", "g.mp3/"}, "g.cdg", nullptr, nullptr, "g.mp3 or g.wav"},
  };
  for (const BesideCase& k : cases) {
    SCOPED_TRACE(k.name);
    QTemporaryDir dir;
    for (const char* f : k.files) {
      const QString p = dir.filePath(QString::fromUtf8(f));
      if (p.endsWith(QLatin1Char('/')))
        ASSERT_TRUE(QDir().mkpath(p));
      else
        ASSERT_TRUE(putFile(p, QByteArray(f)));
    }
    const QString chosen = dir.filePath(QString::fromUtf8(k.chosen));
    // The second argument is the folder for unpacking. Files lying side by side are used where
    // they are, so the paths expected below are in dir itself.
    const song::CdgLookup r = song::findCdgSong(chosen, dir.filePath("unused"));
    // A refusal carries no song, and its message must hold the full path of the chosen file as
    // well as the reason.
    if (k.error) {
      EXPECT_FALSE(r.song);
      EXPECT_TRUE(r.error.contains(QString::fromUtf8(k.error))) << r.error.toStdString();
      EXPECT_TRUE(r.error.contains(chosen)) << "names the file chosen: " << r.error.toStdString();
      continue;
    }
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    // An empty result without an error is valid: "c.mp3" has no graphics of its name beside it, so
    // it is not an MP3+G song, yet nothing is wrong with it.
    if (!k.audio) {
      EXPECT_FALSE(r.song);
      continue;
    }
    // An assertion, since the lines below dereference the song.
    ASSERT_TRUE(r.song);
    EXPECT_EQ(r.song->audio, dir.filePath(QString::fromUtf8(k.audio)));
    EXPECT_EQ(r.song->cdg, dir.filePath(QString::fromUtf8(k.cdg)));
    // No archive is recorded for loose files; a song from a ZIP has the ZIP's path here.
    EXPECT_TRUE(r.song->archive.isEmpty());
  }
}

// Here audio and cdg are member names as stored in the ZIP, folders included. The error text is
// looked at only in rows where audio is null.
struct ZipCase {
  const char* name;
  std::vector<RawEntry> members;
  const char* audio;  // member expected; nullptr: refused
  const char* cdg;
  const char* error;
};

// The content is made from the whole member name, so "x/s.mp3" and "y/s.mp3" can be told apart
// after unpacking, when both would be called "s.mp3".
QByteArray bytesOf(const char* member) {
  return QByteArray("bytes of ") + member;
}

TEST(CdgSongZip, TheTwoMembersAreUnpackedIntoTheWorkFolderAndNothingElseIsWritten) {
  // With several members the choice goes by name, letter case aside: among a.mp3, b.wav, b.mp3,
  // B.cdg and c.cdg the pair is b.mp3 with B.cdg, the MP3 being preferred to the WAV. Unsafe names
  // refuse the whole archive, even when the member is neither audio nor graphics.
  const ZipCase cases[] = {
      {"one of each",
       {{"s.mp3", bytesOf("s.mp3")}, {"s.cdg", bytesOf("s.cdg")}},
       "s.mp3",
       "s.cdg",
       nullptr},
      {"one of each, at depth, named apart",
       {{"disc 1/Track.MP3", bytesOf("disc 1/Track.MP3")},
        {"gfx/other.cdg", bytesOf("gfx/other.cdg")},
        {"notes.txt", "n"}},
       "disc 1/Track.MP3",
       "gfx/other.cdg",
       nullptr},
      {"several: the pair of one name",
       {{"a.mp3", "a"},
        {"b.wav", bytesOf("b.wav")},
        {"b.mp3", bytesOf("b.mp3")},
        {"B.cdg", bytesOf("B.cdg")},
        {"c.cdg", "c"}},
       "b.mp3",
       "B.cdg",
       nullptr},
      {"several: the same folder first",
       {{"x/s.mp3", "x"}, {"y/s.mp3", bytesOf("y/s.mp3")}, {"y/s.cdg", bytesOf("y/s.cdg")}},
       "y/s.mp3",
       "y/s.cdg",
       nullptr},
      {"a member's folder where a file goes",
       {{"x.mp3/y.cdg", bytesOf("x.mp3/y.cdg")}, {"a/x.mp3", bytesOf("a/x.mp3")}},
       "a/x.mp3",
       "x.mp3/y.cdg",
       nullptr},
      {"several and no pair",
       {{"a.mp3", "a"}, {"b.mp3", "b"}, {"c.cdg", "c"}},
       nullptr,
       nullptr,
       "no two of the same name"},
      {"no audio", {{"s.cdg", "g"}, {"s.txt", "t"}}, nullptr, nullptr, "holds no audio"},
      {"no graphics", {{"s.mp3", "a"}}, nullptr, nullptr, "no CD+G graphics (.cdg)"},
      {"nothing of either", {{"s.txt", "t"}}, nullptr, nullptr, "no audio (.mp3 or .wav) and no"},
      {"a member climbing out",
       {{"s.mp3", "a"}, {"../evil.cdg", "evil"}},
       nullptr,
       nullptr,
       "\"../evil.cdg\" could be written outside"},
      {"an unsafe name not even used",
       {{"s.mp3", "a"}, {"s.cdg", "g"}, {"sub/../../evil.txt", "evil"}},
       nullptr,
       nullptr,
       "sub/../../evil.txt"},
      {"an absolute name",
       {{"s.mp3", "a"}, {"/tmp/evil.cdg", "evil"}},
       nullptr,
       nullptr,
       "absolute path"},
      {"graphics that are a link",
       {{"s.mp3", "a"}, RawEntry("s.cdg", "/etc/passwd", ZIP_EM_NONE, {}, true)},
       nullptr,
       nullptr,
       "is a link"},
      {"protected audio",
       {RawEntry("s.mp3", "a", ZIP_EM_TRAD_PKWARE, "pw"), {"s.cdg", "g"}},
       nullptr,
       nullptr,
       "protected by a password"},
  };
  for (const ZipCase& k : cases) {
    SCOPED_TRACE(k.name);
    QTemporaryDir root;
    const QString zip = root.filePath("song.zip");
    ASSERT_TRUE(writeRawZip(zip, k.members));
    const QString folder = root.filePath("TMPK/MP3G");
    // A leftover from an earlier song. It is in neither expected tree, so the lookup has to clear
    // the folder whether it then succeeds or refuses the archive.
    ASSERT_TRUE(putFile(folder + "/stale.mp3", "from the song before"));

    const song::CdgLookup r = song::findCdgSong(zip, folder);
    // What must remain in every case: the archive and the work folder with its parent, but no
    // files inside.
    const std::set<QString> outside = {"song.zip", "TMPK", "TMPK/MP3G"};
    // The listing starts at the root, above the work folder, so that an escaped member would be
    // seen: "../evil.cdg" unpacked from TMPK/MP3G would land in TMPK.
    std::set<QString> tree = treeUnder(root.path());
    if (!k.audio) {
      EXPECT_FALSE(r.song);
      EXPECT_TRUE(r.error.contains(QString::fromUtf8(k.error))) << r.error.toStdString();
      EXPECT_TRUE(r.error.contains(zip)) << r.error.toStdString();
      EXPECT_EQ(tree, outside) << "nothing kept, nothing written elsewhere";
      continue;
    }
    ASSERT_TRUE(r.song) << r.error.toStdString();
    // The song keeps the names the members had in the archive, apart from the paths of the
    // unpacked files checked below.
    EXPECT_EQ(r.song->audioName, QString::fromUtf8(k.audio));
    EXPECT_EQ(r.song->cdgName, QString::fromUtf8(k.cdg));
    EXPECT_EQ(r.song->archive, zip);
    // At the folder's top, the graphics named after the audio, so each is found by the other.
    const QString leaf = QFileInfo(QString::fromUtf8(k.audio)).fileName();
    // For "disc 1/Track.MP3" with "gfx/other.cdg" the files become "Track.MP3" and "Track.cdg".
    // Dropping the folders also lets "a/x.mp3" and "x.mp3/y.cdg" be unpacked together, where x.mp3
    // would otherwise have to be both a file and a folder.
    const QString cdgLeaf = QFileInfo(leaf).completeBaseName() + ".cdg";
    EXPECT_EQ(r.song->audio, folder + "/" + leaf);
    EXPECT_EQ(r.song->cdg, folder + "/" + cdgLeaf);
    // The bytes show that the right member was unpacked, which the file name alone cannot, as in
    // the case with two members called s.mp3.
    EXPECT_EQ(fileBytes(r.song->audio), bytesOf(k.audio));
    EXPECT_EQ(fileBytes(r.song->cdg), bytesOf(k.cdg));
    // Given only the unpacked audio, the lookup for files side by side must arrive at the same
    // graphics.
    EXPECT_EQ(song::cdgBeside(r.song->audio), r.song->cdg);
    std::set<QString> expected = outside;
    expected.insert("TMPK/MP3G/" + leaf);
    expected.insert("TMPK/MP3G/" + cdgLeaf);
    // Exactly two files are added, so members such as notes.txt must not be unpacked.
    EXPECT_EQ(tree, expected);

    // Clearing removes the files but leaves the work folder itself in place.
    song::clearZipFolder(folder);
    EXPECT_EQ(treeUnder(root.path()), outside);
  }
}

TEST(CdgSongZip, AFileThatIsNoArchiveIsRefusedNamingIt) {
  QTemporaryDir root;
  const QString zip = root.filePath("not really.zip");
  ASSERT_TRUE(putFile(zip, "these bytes are no ZIP archive"));
  // Unlike in the test above, the work folder has not been created beforehand.
  const song::CdgLookup r = song::findCdgSong(zip, root.filePath("TMPK/MP3G"));
  EXPECT_FALSE(r.song);
  EXPECT_TRUE(r.error.contains("not really.zip")) << r.error.toStdString();
}

}  // namespace
}  // namespace quorvel::testing
