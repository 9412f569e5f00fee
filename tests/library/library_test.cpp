// What a scan finds, search, rescans, and the library command.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <filesystem>

#include "cli/cli.h"
#include "common/input_file.h"
#include "common/text_codec.h"
#include "library/song_rows.h"
#include "library_fixture.h"
#include "loudness/loudness_store.h"
#include "testdata.h"

namespace quorvel::library::testing {
namespace {

struct CliRun {
  int code = -1;
  QString out, err;
  // Output that is not JSON gives an empty object, so a failed run shows up as zero counts and
  // empty strings in the checks.
  QJsonObject json() const { return QJsonDocument::fromJson(out.toUtf8()).object(); }
};

CliRun cli(const QStringList& args) {
  CliRun r;
  QTextStream out(&r.out), err(&r.err);
  cli::CliIo io{out, err};
  r.code = cli::runCli(args, cli::commands(), io);
  return r;
}

// More matches than are ranked: as many as asked for are found all the same.
TEST(LibrarySearch, AWordInMostSongsStillGivesAllThatAreAskedFor) {
  QTemporaryDir dir;
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dir.filePath("library.db")));
  {
    // One transaction covers all 10050 rows, so they are committed once and not one by one, and
    // the scope ends it before the searches begin.
    WriteTransaction t(lib.connection());
    Statement up = prepareUpsert(lib.connection());
    for (int i = 0; i < 10050; ++i) {
      SongRecord s;
      s.path = QStringLiteral("/songs/%1.kar").arg(i);
      s.kind = kKindMidi;
      s.title = QStringLiteral("Tutti %1").arg(i);
      s.lyrics = QStringLiteral("una parola comune\nin ogni canzone");
      ASSERT_TRUE(upsert(up, s));
    }
    ASSERT_TRUE(t.commit());
  }
  EXPECT_EQ(lib.search("tutti", 10020).size(), 10020u);
  // A single letter is a prefix of Tutti in each of the 10050 titles, so the limit alone decides
  // the count.
  EXPECT_EQ(lib.search("t", 50).size(), 50u);
  const std::vector<SearchHit> lyric = lib.search("comune", 3000);
  ASSERT_EQ(lyric.size(), 3000u);
  // Even the last hit must carry its lyric line, and only the one of the two lines that matched.
  EXPECT_EQ(lyric.back().lyricLine, "una parola comune");
  EXPECT_EQ(lib.search("comu", 10).size(), 10u);
}

TEST_F(LibraryTest, ScanListsEverySongKindWithItsFactsOrItsProblem) {
  makeSongs();
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath())) << lib.error().toStdString();
  const ScanReport r = scan(lib);
  EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
  const std::vector<SongRecord> all = lib.songs();
  // An empty length means that the song must have none, not that it goes unchecked.
  struct Want {
    const char* file;
    const char* kind;
    const char* title;
    const char* artist;
    std::optional<double> length;
    bool damaged;
  };
  const Want table[] = {
      {"perche.kar", kKindMidi, "Perch\xC3\xA9 sei qui", "", 2, false},
      {"Mare.mid", kKindMidi, "Mare", "", 2, false},
      {"love.mp3", kKindAudio, "Love Song", "\xC3\x89lodie", 2, false},
      {"volare.KPX", kKindPackage, "Volare", "Modugno", std::nullopt, false},
      {"broken.mid", kKindMidi, "", "", std::nullopt, true},
      {"pair.mp3", kKindMp3G, "", "", 2, false},
      {"mp3g.zip", kKindMp3G, "", "", 3, false},
      {"alone.cdg", kKindMp3G, "", "", std::nullopt, true},
      {"caf\xC3\xA9.kar", kKindMidi, "Bar", "", 2, false},  // shown name; bytes Latin-1
  };
  EXPECT_EQ(all.size(), std::size(table)) << "pair.CDG and notes.txt are no songs of their own";
  EXPECT_EQ(r.damaged, 2);
  for (const Want& w : table) {
    SCOPED_TRACE(w.file);
    const SongRecord* s = nullptr;
    for (const SongRecord& x : all) {
      // The name is turned from its raw bytes into shown text, so that the Latin-1 byte E9 on disk
      // compares equal to the UTF-8 form in the table.
      if (QString::fromUtf8(w.file) == decodeFileText(localFileName(x.fileName()))) s = &x;
    }
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, w.kind);
    EXPECT_EQ(s->title, QString::fromUtf8(w.title));
    EXPECT_EQ(s->artist, QString::fromUtf8(w.artist));
    EXPECT_EQ(s->lengthSeconds.has_value(), w.length.has_value());
    if (w.length && s->lengthSeconds) {
      // The MIDI songs do not last exactly two seconds: with six syllables the track ends at tick
      // 1680, which at 480 ticks per half second is 1.75, and with seven it is 1.875.
      EXPECT_NEAR(*s->lengthSeconds, *w.length, 0.6);
    }
    EXPECT_EQ(!s->problem.isEmpty(), w.damaged) << s->problem.toStdString();
  }
  const SongRecord* pkg = find(all, "volare.KPX");
  ASSERT_NE(pkg, nullptr);
  // The archive holds voce.mp3 before base.mp3, so this order is by name and not as stored.
  EXPECT_EQ(pkg->tracks, QStringList({"base.mp3", "voce.mp3"}));
  EXPECT_EQ(pkg->keyName, "Do");
  // The time tags of the LRC are gone and the text is in capitals. In the MIDI song below,
  // syllables are joined as they stand, spaces included, and the slash has become the line break.
  EXPECT_EQ(pkg->lyrics, "NEL BLU DIPINTO DI BLU\nFELICE");
  EXPECT_EQ(find(all, "perche.kar")->lyrics,
            QString::fromUtf8("LA CITT\xC3\x80 DORME\nIL MARE CANTA"));
}

TEST_F(LibraryTest, AFileNameThatIsNotUtf8KeepsItsBytes) {
  makeSongs();
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath()));
  scan(lib);
  const QString path = fileNameFromLocal(localFileName(songs()) + "/caf\xE9.kar");
  const std::optional<SongRecord> s = lib.song(path);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(localFileName(s->path), localFileName(songs()) + "/caf\xE9.kar");
  EXPECT_TRUE(s->problem.isEmpty()) << s->problem.toStdString();
  // This hit has to come from the file name: the title is Bar, and the lyrics hold caffè, which
  // with its double f does not start with cafe.
  const std::vector<SearchHit> hits = lib.search("cafe");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(localFileName(hits[0].song.path), localFileName(path));
}

TEST_F(LibraryTest, SearchIgnoresCaseAndAccentsAndShowsTheLyricLine) {
  makeSongs();
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath()));
  scan(lib);
  struct Case {
    const char* typed;
    std::vector<const char*> files;  // in rank order
    const char* lyricLine;           // of the first hit
  };
  // All the words typed have to match, in whatever order, and the last one may be unfinished. So
  // "mare c" finds canta in perche.kar but leaves out Mare.mid, which has no word in c. A lyric
  // line is expected only where the first hit matched in its lyrics and not in its title, artist
  // or file name. Signs that mean something in FTS query syntax give no hits.
  const Case table[] = {
      {"perche", {"perche.kar"}, ""},
      {"PERCHÉ SEI", {"perche.kar"}, ""},
      {"perc", {"perche.kar"}, ""},
      {"citta", {"perche.kar"}, "LA CITT\xC3\x80 DORME"},
      {"dorme cit", {"perche.kar"}, "LA CITT\xC3\x80 DORME"},
      {"mare c", {"perche.kar"}, "IL MARE CANTA"},
      {"elodie", {"love.mp3"}, ""},
      {"dipinto", {"volare.KPX"}, "NEL BLU DIPINTO DI BLU"},
      {"vento", {"Mare.mid"}, "ONDE BLU NEL VENTO DI SERA"},
      // The title match ranks above the lyric match.
      {"mare", {"Mare.mid", "perche.kar"}, ""},
      {"love.mp", {"love.mp3"}, ""},
      {"cit ", {}, ""},  // a finished word is whole: "cit" is no word
      {"zzz", {}, ""},
      {"  \"*(", {}, ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.typed);
    const std::vector<SearchHit> hits = lib.search(QString::fromUtf8(c.typed));
    // Fatal, because the loop below indexes files by the number of hits.
    ASSERT_EQ(hits.size(), c.files.size());
    for (size_t i = 0; i < hits.size(); ++i) EXPECT_EQ(hits[i].song.fileName(), c.files[i]);
    if (!hits.empty()) {
      EXPECT_EQ(hits[0].lyricLine, QString::fromUtf8(c.lyricLine));
    }
  }
  ASSERT_EQ(lib.search("mare").size(), 2u);
  EXPECT_EQ(lib.search("mare")[1].lyricLine, "IL MARE CANTA");
}

TEST_F(LibraryTest, RescanReadsOnlyWhatChangedAndDropsWhatVanished) {
  makeSongs();
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath()));
  const ScanReport first = scan(lib);
  EXPECT_EQ(first.read, 9);
  const ScanReport again = scan(lib);
  // The two damaged files count as unchanged as well: their rows are kept, so they are not read
  // again at each scan.
  EXPECT_EQ(again.read, 0);
  EXPECT_EQ(again.unchanged, 9);

  write("sub/Mare.mid", midiSong("Mare mosso", {"Onde ", "alte ", "e ", "vento ", "di ", "sera"}));
  ASSERT_TRUE(QFile::remove(songs() + "/broken.mid"));
  write("new/nuova.kar", midiSong("Nuova", {"Ciao ", "a ", "te ", "ciao ", "a ", "voi"}));
  write("alone.mp3", mp3_);  // the lone graphics now have their audio: one MP3+G song
  const ScanReport r = scan(lib);
  EXPECT_TRUE(r.error.isEmpty());
  EXPECT_EQ(r.read, 3) << "Mare.mid, nuova.kar, alone.mp3";
  EXPECT_EQ(r.removed, 2) << "broken.mid, alone.cdg";
  // Nine songs less Mare.mid, broken.mid and alone.cdg leaves six, and the three read bring the
  // library back to nine.
  EXPECT_EQ(r.unchanged, 6);
  EXPECT_EQ(lib.songCount(), 9);
  const std::vector<SearchHit> hits = lib.search("mosso");
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].song.title, "Mare mosso");
  // The word alte is only in the new lyrics, so the index has to be updated along with the row.
  EXPECT_TRUE(lib.search("onde alte").size() == 1);
  const std::optional<SongRecord> alone = lib.song(songs() + "/alone.mp3");
  ASSERT_TRUE(alone.has_value());
  EXPECT_EQ(alone->kind, kKindMp3G);
}

TEST_F(LibraryTest, AFolderThatCannotBeReachedIsReportedAndKeepsItsSongs) {
  makeSongs();
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath()));
  ASSERT_TRUE(lib.addFolder(songs()));
  scan(lib);
  const QString moved = songs() + ".away";
  ASSERT_TRUE(QDir().rename(songs(), moved));
  const ScanReport r = scanFolders(lib, lib.folders());
  // Put back before the checks, so that the fixture finds its folder again at the end.
  ASSERT_TRUE(QDir().rename(moved, songs()));
  EXPECT_EQ(r.unavailable, QStringList{songs()});
  // A folder out of reach must not be taken for an empty one, or all nine songs would be dropped.
  EXPECT_EQ(r.removed, 0);
  EXPECT_EQ(lib.songCount(), 9);
  EXPECT_EQ(lib.folders(), QStringList{songs()});
}

TEST_F(LibraryTest, ARemovedFolderTakesOnlyItsOwnSongsAway) {
  makeSongs();
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath()));
  ASSERT_TRUE(lib.addFolder(songs()));
  ASSERT_TRUE(lib.addFolder(songs() + "/sub/"));
  scanFolders(lib, lib.folders());
  // The sub folder lies inside the other and both are scanned, yet its two songs count once: nine,
  // not eleven.
  ASSERT_EQ(lib.songCount(), 9);
  ASSERT_TRUE(lib.removeFolder(songs()));
  // It was added with a slash at the end, which is gone in the kept form.
  EXPECT_EQ(lib.folders(), QStringList{songs() + "/sub"});
  EXPECT_EQ(lib.songCount(), 2) << "Mare.mid and love.mp3 are under the folder kept";
}

TEST_F(LibraryTest, TheQueueAndItsNextSongSurviveAReopen) {
  {
    SongLibrary lib;
    ASSERT_TRUE(lib.open(dbPath()));
    // An entry as the queue makes one: no problem at all, not an empty one.
    ASSERT_TRUE(lib.setQueue({{"/a/one.kar", ""},
                              {fileNameFromLocal("/a/tw\xF6.mp3"), "gone"},
                              QueueEntry{"/a/three.mid", {}}},
                             1));
  }
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath()));
  const std::vector<QueueEntry> q = lib.queue();
  ASSERT_EQ(q.size(), 3u);
  // isEmpty holds for a null string and an empty one alike, so either form may come back.
  EXPECT_TRUE(q[2].problem.isEmpty());
  EXPECT_EQ(localFileName(q[1].path), QByteArray("/a/tw\xF6.mp3"));
  EXPECT_EQ(q[1].problem, "gone");
  // The index counts from zero: next is the second entry, kept as it is although that entry has a
  // problem.
  EXPECT_EQ(lib.queueNext(), 1);
}

// The shared test files: the library holds what quorvel-cli info reads of each.
TEST(LibraryTestdata, ScanAgreesWithInfo) {
  QUORVEL_REQUIRE_TESTDATA();
  QTemporaryDir dir;
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dir.filePath("library.db")));
  const QString root = QString::fromStdString(quorvel::testing::testdataDir().string());
  const ScanReport r = scanFolders(lib, {root + "/midi", root + "/mp3"});
  ASSERT_TRUE(r.error.isEmpty());
  const std::vector<SongRecord> all = lib.songs();
  // Keeps the loop below from passing on an empty or nearly empty list.
  ASSERT_GT(all.size(), 20u);
  for (const SongRecord& s : all) {
    SCOPED_TRACE(s.path.toStdString());
    const CliRun info = cli({"info", s.path});
    // When info fails there are no facts to compare, only the message: the library's problem must
    // be the text that info prints after its prefix.
    if (info.code != 0) {
      EXPECT_EQ("quorvel-cli info: " + s.problem + "\n", info.err);
      continue;
    }
    EXPECT_TRUE(s.problem.isEmpty()) << s.problem.toStdString();
    const QJsonObject o = info.json();
    ASSERT_TRUE(s.lengthSeconds.has_value());
    // No tolerance here: an SQLite REAL holds a double exactly, so both sides must come to the
    // same length.
    EXPECT_EQ(*s.lengthSeconds, o["lengthSeconds"].toDouble());
    // For MIDI, info gives these facts at the top level; for audio they stand under id3v1.
    if (s.kind == kKindMidi) {
      EXPECT_EQ(s.title, o["title"].toString().trimmed());
      EXPECT_EQ(s.artist, o["artist"].toString().trimmed());
      EXPECT_EQ(s.keyName, o["keyName"].toString());
    } else {
      EXPECT_EQ(s.title, o["id3v1"]["title"].toString().trimmed());
      EXPECT_EQ(s.artist, o["id3v1"]["artist"].toString().trimmed());
    }
    const CliRun lyrics = cli({"lyrics", s.path});
    QStringList lines;
    // The library keeps its lines trimmed and leaves blank ones out, so the output of lyrics is
    // brought to that form before the two are compared.
    for (const QJsonValue& l : lyrics.json()["lineTexts"].toArray())
      if (!l.toString().trimmed().isEmpty()) lines << l.toString().trimmed();
    EXPECT_EQ(s.lyrics, lines.join('\n'));
  }
}

TEST_F(LibraryTest, TheLibraryCommand) {
  makeSongs();
  const QString db = dbPath();
  const CliRun scanned = cli({"library", "scan", songs(), "--db", db});
  ASSERT_EQ(scanned.code, 0) << scanned.err.toStdString();
  EXPECT_EQ(scanned.json()["songs"].toInt(), 9);
  EXPECT_EQ(scanned.json()["damaged"].toInt(), 2);

  const CliRun found = cli({"library", "search", "citta", "--db", db, "--limit", "5"});
  ASSERT_EQ(found.code, 0);
  const QJsonArray results = found.json()["results"].toArray();
  ASSERT_EQ(results.size(), 1);
  EXPECT_EQ(results[0]["kind"], "Midi");
  EXPECT_EQ(results[0]["lyricLine"], QString::fromUtf8("LA CITT\xC3\x80 DORME"));
  EXPECT_EQ(results[0]["lengthSeconds"].toDouble(), 2);

  const CliRun listed = cli({"library", "list", "--db", db});
  ASSERT_EQ(listed.code, 0);
  // The test adds no folder itself, so it is naming one in a scan that keeps it.
  EXPECT_EQ(listed.json()["folders"].toArray().size(), 1);
  EXPECT_EQ(listed.json()["songs"].toArray().size(), 9);
  // The kept folders are scanned again when none is named.
  const CliRun rescanned = cli({"library", "scan", "--db", db});
  EXPECT_EQ(rescanned.json()["unchanged"].toInt(), 9);

  struct Bad {
    QStringList args;
    int code;
  };
  // Code 2 is for arguments that do not make a valid command, such as a missing query, a limit of
  // 0 or --db without its path. Code 1 is for a well-formed scan that fails on its folder.
  const Bad bad[] = {
      {{"library"}, 2},
      {{"library", "play"}, 2},
      {{"library", "search", "--db", db}, 2},
      {{"library", "search", "a", "--limit", "0", "--db", db}, 2},
      {{"library", "list", "x", "--db", db}, 2},
      {{"library", "scan", "--db"}, 2},
      {{"library", "scan", songs() + "/none", "--db", db}, 1},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.args.join(' ').toStdString());
    const CliRun r = cli(b.args);
    EXPECT_EQ(r.code, b.code);
    EXPECT_TRUE(r.err.startsWith("quorvel-cli library: ")) << r.err.toStdString();
  }
  EXPECT_EQ(cli({"library", "list", "--db", db}).json()["folders"].toArray().size(), 1)
      << "a folder that cannot be read is not added";
}

TEST_F(LibraryTest, LoudnessIsKnownWhileTheFileIsAsMeasured) {
  makeSongs();
  // The player's loudness store writes first, into the same file: one table for both.
  {
    loudness::LoudnessStore store(dbPath());
    ASSERT_TRUE(store.isOpen());
    // The stamp holds path, size and modification time, and the measurement counts only while the
    // file still matches it.
    const auto stamp = loudness::stampOf(songs() + "/sub/deeper/love.mp3");
    ASSERT_TRUE(stamp);
    ASSERT_TRUE(store.remember(*stamp, {-14.5, -1.25}));
  }
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath())) << "the store's file was taken for another program's";
  scan(lib);
  const SongRecord love = *lib.song(songs() + "/sub/deeper/love.mp3");
  EXPECT_EQ(love.loudness, -14.5);
  EXPECT_EQ(love.truePeak, -1.25);
  const SongRecord other = *lib.song(songs() + "/sub/Mare.mid");
  EXPECT_FALSE(other.loudness.has_value());
  // The tag is gone and the audio doubled, so the size differs even if the modification time were
  // the same.
  write("sub/deeper/love.mp3", mp3_ + mp3_);  // changed since it was measured
  scan(lib);
  EXPECT_FALSE(lib.song(love.path)->loudness.has_value());
  // And the store still reads the file the library has filled.
  loudness::LoudnessStore again(dbPath());
  EXPECT_TRUE(again.isOpen());
}

}  // namespace
}  // namespace quorvel::library::testing
