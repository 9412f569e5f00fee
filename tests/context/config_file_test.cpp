/*
 * Checks that the settings line survives loading and saving, and that damaged, odd or missing
 * files leave usable values. confload reads comma-separated fields into a PlayerState and returns
 * how many it accepted, while confsave writes one line of twelve fields. The tests plant a file,
 * load it, and compare the state or the bytes saved back. A load that stops early keeps what it
 * has already read, so the returned count shows where it stopped.
 */
#include "window/context/config_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

#include "odd_files.h"
#include "window/context/player_state.h"

using namespace quorvel;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The file is flushed and closed when f goes out of scope, so it is complete once this returns.
void writeAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data);
}

}  // namespace

TEST(ConfigFile, SaveWithoutEarlierReadWritesTheDefaultLine) {
  QTemporaryDir dir;
  PlayerState s;
  const QString path = dir.filePath("config.krn");
  ASSERT_TRUE(confsave(s, path));
  EXPECT_EQ(readAll(path), QByteArray("\"OK\",0,,,,,,,#FALSE#,,,0\r\n"));
}

// Each file is read, then saved again: what comes back is what the next run reads.
TEST(ConfigFile, LoadThenSaveTable) {
  struct Case {
    const char* name;
    QByteArray file;
    // Field 1 is the marker, 2 the byte, 9 the flag and 12 the number; the others are read and
    // saved back empty. So 300 in the byte stops the count at 1, a bad flag at 8, and 40000, above
    // 32767, at 11.
    int fieldsRead;
    // nullptr leaves the marker unchecked. Whatever marker was read, the saved line starts with
    // "OK", as the XY row shows.
    const char* marker;
    // In the row with several lines, a line end closes a field just as a comma does: five commas
    // and a line end make the six empty fields before the flag.
    QByteArray saved;
  } cases[] = {
      {"round trip", "\"OK\",7,,,,,,,#TRUE#,,,-12\r\n", 12, "OK",
       "\"OK\",7,,,,,,,#TRUE#,,,-12\r\n"},
      {"only the marker", "\"OK\"\r\n", 1, "OK", "\"OK\",0,,,,,,,#FALSE#,,,0\r\n"},
      {"no line end, blanks", " \"XY\" , 255 ,a,b,c,d,e,f, #true# ,g,h, 32767", 12, "XY",
       "\"OK\",255,,,,,,,#TRUE#,,,32767\r\n"},
      {"fields over several lines", "\"OK\",3\r\n,,,,,\r\n#TRUE#,,,9\r\n", 12, "OK",
       "\"OK\",3,,,,,,,#TRUE#,,,9\r\n"},
      {"byte out of range stops the read", "\"OK\",300,,,,,,,#TRUE#,,,5\r\n", 1, "OK",
       "\"OK\",0,,,,,,,#FALSE#,,,0\r\n"},
      {"bad flag keeps the byte", "\"OK\",4,,,,,,,maybe,,,5\r\n", 8, "OK",
       "\"OK\",4,,,,,,,#FALSE#,,,0\r\n"},
      {"number out of 16 bits", "\"OK\",4,,,,,,,#TRUE#,,,40000\r\n", 11, "OK",
       "\"OK\",4,,,,,,,#TRUE#,,,0\r\n"},
      {"halves round to even", "\"OK\",2.5,,,,,,,1,,,-3.5\r\n", 12, "OK",
       "\"OK\",2,,,,,,,#TRUE#,,,-4\r\n"},
      {"empty file", "", 0, "", "\"OK\",0,,,,,,,#FALSE#,,,0\r\n"},
      {"binary junk", QByteArray("\x00\xff\xfe,\x01", 5), 1, nullptr,
       "\"OK\",0,,,,,,,#FALSE#,,,0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath("config.krn");
    writeAll(path, c.file);
    PlayerState s;
    EXPECT_EQ(confload(s, path), c.fieldsRead);
    if (c.marker) {
      EXPECT_EQ(s.ConfigMarker, QString(c.marker));
    }
    ASSERT_TRUE(confsave(s, path));
    EXPECT_EQ(readAll(path), c.saved);
  }
}

TEST(ConfigFile, MissingFileLeavesValuesAsTheyWere) {
  QTemporaryDir dir;
  PlayerState s;
  // Values that differ from the defaults, so a reset would not pass for a state left alone.
  s.ConfigByte = 9;
  s.ConfigFlag = true;
  s.ConfigNumber = -1;
  EXPECT_EQ(confload(s, dir.filePath("config.krn")), 0);
  EXPECT_EQ(s.ConfigByte, 9);
  EXPECT_TRUE(s.ConfigFlag);
  EXPECT_EQ(s.ConfigNumber, -1);
}

// What is no short regular file counts as missing: nothing is read, nothing waits, and
// stderr says why (a plain missing file is the first start and says nothing).
TEST(ConfigFile, OnlyAShortRegularFileIsRead) {
  QTemporaryDir dir;
  const QString pipe = dir.filePath("pipe");
  ASSERT_TRUE(quorvel::testing::makeFifo(pipe));
  const QByteArray line = "\"OK\",3,,,,,,,#TRUE#,,,-7\r\n";
  struct Case {
    const char* what;
    // Creates the row's file at the given path; the first row creates nothing.
    std::function<void(const QString&)> plant;
    const char* said;  // nullptr: nothing on stderr
  } cases[] = {
      {"missing", [](const QString&) {}, nullptr},
      {"a FIFO", [](const QString& p) { ASSERT_TRUE(quorvel::testing::makeFifo(p)); }, "FIFO"},
      {"a link to a FIFO", [&](const QString& p) { ASSERT_TRUE(QFile::link(pipe, p)); }, "FIFO"},
      {"a link to /dev/zero", [](const QString& p) { ASSERT_TRUE(QFile::link("/dev/zero", p)); },
       "device"},
      {"one byte too many",
       [&](const QString& p) {
         ASSERT_TRUE(quorvel::testing::writeSparse(p, kMaxConfigBytes + 1, line.toStdString()));
       },
       "larger than 64 KB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The row's index makes the file name unique. It relies on the loop variable being a reference
    // into the array.
    const QString p = dir.filePath(QStringLiteral("config-%1.krn").arg(int(&c - cases)));
    c.plant(p);
    PlayerState s;
    // Two guards, because a row may put a FIFO at its own path or link to the shared one.
    quorvel::testing::FifoGuard guard(pipe);
    quorvel::testing::FifoGuard own(p);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(confload(s, p), 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(guard.fired() || own.fired()) << "the read waited on a FIFO";
    // The oversized file is given a valid line whose byte is 3, so 0 shows that nothing was taken
    // from it.
    EXPECT_EQ(s.ConfigByte, 0);
    if (c.said)
      EXPECT_NE(err.find(c.said), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
  }
  // At the limit it is still read.
  const QString atLimit = dir.filePath("limit.krn");
  ASSERT_TRUE(quorvel::testing::writeSparse(atLimit, kMaxConfigBytes, line.toStdString()));
  PlayerState s;
  // The limit is inclusive: a file of exactly kMaxConfigBytes gives all twelve fields, one byte
  // more gives none.
  EXPECT_EQ(confload(s, atLimit), 12);
  EXPECT_EQ(s.ConfigByte, 3);
}

TEST(ConfigFile, WriteFailureReportsAndKeepsOldFileAndMemory) {
  QTemporaryDir dir;
  // A folder in the way of the file: the write cannot succeed even as root.
  const QString blocked = dir.filePath("config.krn");
  ASSERT_TRUE(QDir(dir.path()).mkdir("config.krn"));
  PlayerState s;
  s.ConfigByte = 5;
  QString why;
  EXPECT_FALSE(confsave(s, blocked, &why));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(s.ConfigByte, 5);
  // The failed save must not have removed or replaced what stood in the way.
  EXPECT_TRUE(QFileInfo(blocked).isDir());

  // A folder that does not exist: no file appears, nothing half-written.
  const QString nowhere = dir.filePath("no/such/config.krn");
  // The reason argument may be left out.
  EXPECT_FALSE(confsave(s, nowhere));
  EXPECT_FALSE(QFile::exists(nowhere));
}
