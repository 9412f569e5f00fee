// The loudness store in library.db: rows kept per version of a file, shared with whoever
// else makes the same table, and a damaged or foreign file set aside; the gain it leads to.
#include "loudness/loudness_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>

#include "loudness/loudness_gain.h"

namespace quorvel::loudness {
namespace {

class Store : public ::testing::Test {
 public:
  QString db() const { return dir.filePath(kLibraryFileName); }
  QStringList setAside() const {
    return QDir(dir.path()).entryList({"library.db.damaged-*"}, QDir::Files);
  }
  void writeFile(const QByteArray& bytes) {
    QFile f(db());
    // ASSERT in a helper returns from the helper alone, and the test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Runs SQL on its own connection, as another part of the program would.
  void sql(const char* text) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(db()).constData(), &other), SQLITE_OK);
    char* msg = nullptr;
    // EXPECT and not ASSERT, so that the message is freed and the connection closed after a
    // failure too.
    EXPECT_EQ(sqlite3_exec(other, text, nullptr, nullptr, &msg), SQLITE_OK) << (msg ? msg : "");
    sqlite3_free(msg);
    sqlite3_close(other);
  }
  QTemporaryDir dir;
};

TEST_F(Store, ARowHoldsForThatVersionOfTheFileOnly) {
  // The time has more digits than a double can hold: near 1.7e18 doubles lie 256 apart, so the
  // case one nanosecond later would look the same if the time passed through a REAL.
  const FileStamp song{"/songs/a.mp3", 1000, 1'700'000'000'123'456'789};
  const Measured loud{-9.5, -0.4};
  {
    LoudnessStore store(db());
    ASSERT_TRUE(store.isOpen());
    ASSERT_TRUE(store.remember(song, loud));
    // A Measured with nothing in it is still a result. find gives it back inside a filled
    // optional, while an unknown file gives an empty one.
    ASSERT_TRUE(store.remember({"/songs/silence.mid", 10, 5}, Measured{}));
  }
  LoudnessStore store(db());  // kept across starts
  EXPECT_EQ(store.find(song), loud);
  EXPECT_EQ(store.find({"/songs/silence.mid", 10, 5}), Measured{}) << "silence is known too";
  const struct {
    const char* what;
    FileStamp stamp;
  } others[] = {{"another size", {song.path, 1001, song.mtimeNs}},
                {"touched a nanosecond later", {song.path, song.size, song.mtimeNs + 1}},
                {"another file", {"/songs/b.mp3", song.size, song.mtimeNs}}};
  for (const auto& k : others) EXPECT_FALSE(store.find(k.stamp).has_value()) << k.what;
  // Measured again after a change: the row is replaced, not doubled.
  ASSERT_TRUE(store.remember({song.path, 1001, 7}, Measured{-20.0, -6.0}));
  // There is one row for each path, so the stamp of the first measurement finds nothing any more.
  EXPECT_FALSE(store.find(song).has_value());
  EXPECT_EQ(store.find({song.path, 1001, 7}), (Measured{-20.0, -6.0}));
}

TEST_F(Store, SharesTheFileWithTheSongLibrary) {
  // The library makes the same table and tables of its own, before or after the store.
  sql("CREATE TABLE IF NOT EXISTS loudness(path BLOB PRIMARY KEY, size INTEGER NOT NULL, "
      "mtime INTEGER NOT NULL, integrated REAL, true_peak REAL)");
  sql("CREATE TABLE songs(id INTEGER PRIMARY KEY, path BLOB)");
  // The blob is the path /a.mid in bytes, as asked for below, and the NULL peak comes back as an
  // empty optional.
  sql("INSERT INTO loudness VALUES(x'2F612E6D6964', 3, 4, -23.0, NULL)");
  LoudnessStore store(db());
  ASSERT_TRUE(store.isOpen());
  EXPECT_TRUE(setAside().isEmpty());
  EXPECT_EQ(store.find({"/a.mid", 3, 4}), (Measured{-23.0, std::nullopt}));
  // In WAL mode another connection writes while the store is open.
  sql("INSERT INTO songs(path) VALUES(x'00')");
  EXPECT_TRUE(store.remember({"/b.mid", 1, 2}, Measured{-30.0, -12.0}));
  // SQLite removes the WAL file when the last connection closes, so this is checked while the
  // store is still open.
  EXPECT_TRUE(QFile::exists(db() + "-wal"));
}

TEST_F(Store, ADamagedOrForeignFileIsSetAsideAndMadeAnew) {
  const struct {
    const char* what;
    std::function<void(Store&)> make;
  } cases[] = {
      {"not a database",
       [](Store& t) { t.writeFile(QByteArray("karaoke night\n").repeated(500)); }},
      {"a loudness table of other columns",
       [](Store& t) { t.sql("CREATE TABLE loudness(name TEXT, gain REAL)"); }},
      {"pages overwritten",
       [](Store& t) {
         t.sql("CREATE TABLE filler(x BLOB)");
         // Twenty rows of 2000 random bytes take the file well past 4096 bytes, so there are pages
         // after the first to overwrite.
         for (int i = 0; i < 20; ++i) t.sql("INSERT INTO filler VALUES(randomblob(2000))");
         QFile f(t.db());
         ASSERT_TRUE(f.open(QIODevice::ReadWrite));
         QByteArray bytes = f.readAll();
         // The first 4096 bytes are left alone, header included, so the file still looks like a
         // database until its later pages are read.
         for (qsizetype i = 4096; i < bytes.size(); i += 7) bytes[i] = char(0xA5);
         // readAll has left the position at the end. Without the seek the bytes would be appended
         // and the good pages kept.
         f.seek(0);
         f.write(bytes);
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    // Clears out the file set aside by the case before, so that the count of one is for this case.
    for (const QString& f : QDir(dir.path()).entryList(QDir::Files)) QFile::remove(dir.filePath(f));
    k.make(*this);
    ::testing::internal::CaptureStderr();
    LoudnessStore store(db());
    const std::string said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(store.isOpen());
    EXPECT_EQ(setAside().size(), 1) << "the old file is kept for whoever wants it";
    EXPECT_NE(said.find("library.db"), std::string::npos) << said;
    EXPECT_NE(said.find("a new one is made"), std::string::npos) << said;
    EXPECT_TRUE(store.remember({"/x.mp3", 1, 1}, Measured{-14.0, -1.5}));
    EXPECT_EQ(store.find({"/x.mp3", 1, 1}), (Measured{-14.0, -1.5}));
  }
}

TEST_F(Store, AFolderThatCannotHoldTheFileLeavesTheStoreClosed) {
  ::testing::internal::CaptureStderr();
  // SQLite creates a missing file but not a missing folder, so the open fails.
  LoudnessStore store(dir.filePath("no such folder/library.db"));
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(store.isOpen());
  // A closed store may still be called: remember returns false and find gives nothing.
  EXPECT_FALSE(store.remember({"/x.mp3", 1, 1}, Measured{-14.0, -1.5}));
  EXPECT_FALSE(store.find({"/x.mp3", 1, 1}).has_value());
  EXPECT_NE(said.find("not remembered"), std::string::npos) << said;
}

TEST(Stamp, TheFileAsItIsOnDisk) {
  QTemporaryDir dir;
  const QString file = dir.filePath("song.mp3");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("12345");
  // Closed first, as QFile may still hold the five bytes in its buffer and the size on disk would
  // be 0.
  f.close();
  const std::optional<FileStamp> s = stampOf(file);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->path, QFile::encodeName(file));
  EXPECT_EQ(s->size, 5);
  const QDateTime when = QDateTime::fromMSecsSinceEpoch(1'600'000'000'250);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
  f.close();
  // Milliseconds times a million: the 250 beyond the whole seconds must come back as 250'000'000
  // nanoseconds.
  EXPECT_EQ(stampOf(file)->mtimeNs, 1'600'000'000'250'000'000);
  EXPECT_FALSE(stampOf(dir.path()).has_value()) << "a folder is no song";
  EXPECT_FALSE(stampOf(dir.filePath("missing.mp3")).has_value());
}

TEST(Gain, TowardsTheTargetNeverPastTheCeiling) {
  // The numbers put the target at -18 and the ceiling at -1.1. Loudness and peak both take the
  // offset first: -30 with an offset of -6 is heard at -36 and would need 18, but the peak at -3 -
  // 6 = -9 leaves room for only 7.9. Silence has no loudness to raise, so its gain is 0 and the
  // offset is not made up for.
  const struct {
    const char* what;
    Measured m;
    double offset, gain;
  } cases[] = {
      {"quiet, peaks far below", {-28.0, -16.0}, 0, 10.0},
      {"loud", {-8.0, -0.3}, 0, -10.0},
      {"quiet with a sharp peak: held below the ceiling", {-30.0, -6.0}, 0, 4.9},
      {"heard 6 dB down through its slider", {-24.0, -12.0}, -6.0, 12.0},
      {"the slider's 6 dB count for the ceiling too", {-30.0, -3.0}, -6.0, 7.9},
      {"digital silence", {std::nullopt, std::nullopt}, -6.0, 0.0},
  };
  for (const auto& k : cases) EXPECT_NEAR(normalisingGainDb(k.m, k.offset), k.gain, 1e-9) << k.what;
}

}  // namespace
}  // namespace quorvel::loudness
