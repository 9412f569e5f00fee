// A damaged or foreign library.db, scans interrupted by a cancel or a kill, and two
// programs writing one library at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <thread>

#include "common/input_file.h"
#include "library_fixture.h"

namespace quorvel::library::testing {
namespace {

// A file that cannot be opened gives an empty array, just as an empty file does, so a caller that
// needs content has to check the size.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Another program's SQLite file.
QByteArray foreignDatabase(const QString& path) {
  Connection c;
  EXPECT_EQ(c.open(localFileName(path)), SQLITE_OK);
  EXPECT_EQ(c.exec("CREATE TABLE customers(name TEXT); INSERT INTO customers VALUES ('x');"),
            SQLITE_OK);
  c.close();
  return readAll(path);
}

TEST_F(LibraryTest, ADamagedOrForeignLibraryIsSetAsideAndRebuilt) {
  makeSongs();
  QByteArray ours;
  {
    SongLibrary lib;
    ASSERT_TRUE(lib.open(dbPath()));
    scan(lib);
  }
  {
    Connection c;  // the WAL folded into the file, so its bytes are the whole library
    c.open(localFileName(dbPath()));
    // The scope above has closed the SongLibrary, so no reader holds the checkpoint back. TRUNCATE
    // copies the log into library.db and cuts it to nothing.
    c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  ours = readAll(dbPath());
  ASSERT_GT(ours.size(), 8192);
  QByteArray pageDamaged = ours;
  // The first 4096 bytes stay good, so the file still starts as a proper SQLite database and the
  // damage shows only once later pages are read.
  for (qsizetype i = 4096; i < pageDamaged.size(); ++i) pageDamaged[i] = char(0xA5);
  QByteArray headerDamaged = ours;
  // SQLite marks its files with a 16-byte string at the start. The replacement is 16 characters
  // too, so nothing after it shifts.
  headerDamaged.replace(0, 16, "not a database..");
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case table[] = {
      {"garbage", QByteArray(5000, 'x')},
      {"header", headerDamaged},
      {"pages", pageDamaged},
      {"foreign", foreignDatabase(db_.filePath("other.db"))},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    // Emptying the folder drops the file set aside by the case before, so the count of one below
    // belongs to this case alone. The bytes of other.db were already read when the table was
    // built.
    QDir(db_.path()).removeRecursively();
    QDir().mkpath(db_.path());
    ASSERT_TRUE(writeFile(dbPath(), c.bytes));
    SongLibrary lib;
    // As a scan opens it: every page read before anything is written.
    ASSERT_TRUE(lib.open(dbPath(), true)) << lib.error().toStdString();
    const ScanReport r = scan(lib);
    EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
    EXPECT_TRUE(lib.notice().contains("set aside")) << lib.notice().toStdString();
    EXPECT_EQ(lib.songCount(), 9);
    const QStringList aside = QDir(db_.path()).entryList({"library.db.set-aside-*"});
    ASSERT_EQ(aside.size(), 1) << aside.join(' ').toStdString();
    EXPECT_EQ(readAll(db_.filePath(aside[0])), c.bytes) << "kept as it was";
  }
}

TEST_F(LibraryTest, ACancelledScanKeepsItsBatchesAndTheNextOneFinishes) {
  makeSongs();
  std::atomic<bool> cancel{false};
  qint64 committed = 0;
  {
    SongLibrary lib;
    ASSERT_TRUE(lib.open(dbPath()));
    ScanOptions o;
    // With one reader the third call comes at a fixed point, and files can be a plain int. Two
    // rows fill the first batch and the third waits in the next, so the 3 expected below shows
    // that a part-filled batch is committed on cancel.
    o.threads = 1;
    o.batchRows = 2;
    o.cancel = &cancel;
    // Cancelled while the third file is read: that one is still written.
    int files = 0;
    o.lyricEncoding = [&](const QString&) {
      if (++files == 3) cancel = true;
      return LyricEncoding();
    };
    const ScanReport r = scan(lib, o);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.removed, 0);
    committed = lib.songCount();
  }
  EXPECT_EQ(committed, 3);
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath()));
  EXPECT_TRUE(lib.notice().isEmpty());
  const ScanReport r = scan(lib);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.unchanged, committed);
  EXPECT_EQ(r.read, 9 - committed);
  EXPECT_EQ(lib.songCount(), 9);
}

TEST_F(LibraryTest, AScanKilledInATransactionLeavesALibraryThatOpens) {
  makeSongs();
  for (int i = 0; i < 40; ++i)
    write(QStringLiteral("many/%1.kar").arg(i), midiSong("Molti", {"la"}));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened after the fork, as an SQLite connection must not be carried across one.
    SongLibrary lib;
    if (!lib.open(dbPath())) _exit(3);
    ScanOptions o;
    o.threads = 2;
    o.batchRows = 4;
    std::atomic<int> files{0};
    // Killed from a reader while the writer holds a transaction open.
    o.lyricEncoding = [&](const QString&) {
      // SIGKILL cannot be caught, so no destructor gets to roll back or close anything.
      if (++files == 20) ::kill(::getpid(), SIGKILL);
      return LyricEncoding();
    };
    scan(lib, o);
    // _exit skips the return into gtest, where the child would tear down the fixture and remove
    // the folders the parent still needs. Either exit code fails the signal check below.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  SongLibrary lib;
  ASSERT_TRUE(lib.open(dbPath())) << lib.error().toStdString();
  EXPECT_TRUE(lib.notice().isEmpty()) << lib.notice().toStdString();
  const qint64 kept = lib.songCount();
  // How many batches were committed before the kill differs between runs, so the checks tie the
  // counts to each other: rows kept plus files read make 49, the 40 written here and nine from
  // makeSongs.
  EXPECT_LT(kept, 49);
  const ScanReport r = scan(lib);
  EXPECT_EQ(r.unchanged, kept);
  EXPECT_EQ(r.read + r.unchanged, 49);
  EXPECT_EQ(lib.songCount(), 49);
}

TEST_F(LibraryTest, TwoProgramsScanningOneLibraryLoseNoRows) {
  for (int i = 0; i < 150; ++i) {
    write(QStringLiteral("a/%1.kar").arg(i),
          midiSong("Alfa", {"uno ", "uno ", "uno ", "uno ", "uno ", "uno"}));
    write(QStringLiteral("b/%1.kar").arg(i),
          midiSong("Beta", {"due ", "due ", "due ", "due ", "due ", "due"}));
  }
  SongLibrary first, second;
  ASSERT_TRUE(first.open(dbPath()));
  ASSERT_TRUE(second.open(dbPath()));
  ScanOptions o;
  o.threads = 2;
  o.batchRows = 5;  // many short transactions, so the two interleave
  ScanReport ra, rb;
  // rb belongs to the other thread until join, so it is looked at only afterwards. The folders are
  // separate, so neither scan may drop the other's rows as vanished.
  std::thread other([&] { rb = scanFolders(second, {songs() + "/b"}, o); });
  ra = scanFolders(first, {songs() + "/a"}, o);
  other.join();
  EXPECT_TRUE(ra.error.isEmpty()) << ra.error.toStdString();
  EXPECT_TRUE(rb.error.isEmpty()) << rb.error.toStdString();
  // Read back through a third connection: every row of both, with its lyrics, indexed.
  SongLibrary third;
  ASSERT_TRUE(third.open(dbPath()));
  EXPECT_EQ(third.songCount(), 300);
  EXPECT_EQ(third.search("alfa").size(), 50u) << "the default limit";
  EXPECT_EQ(third.search("uno", 1000).size(), 150u);
  EXPECT_EQ(third.search("due", 1000).size(), 150u);
  // This insert is an FTS5 command that adds no row. Rank 1 asks it to compare the index with an
  // external content table too, and a mismatch makes it fail.
  EXPECT_EQ(third.connection().exec(
                "INSERT INTO songs_fts(songs_fts, rank) VALUES ('integrity-check', 1)"),
            SQLITE_OK)
      << third.connection().lastError().toStdString();
}

}  // namespace
}  // namespace quorvel::library::testing
