/*
 * Builds the song files that the library tests scan, mostly from bytes made in memory. For each
 * test SetUp encodes one short MP3, makeSongs uses it beside the MIDI, package and ZIP builders,
 * and write puts each result in the songs folder. scan then reads that folder into a library the
 * test has opened. File names reach the disk as raw bytes, so that one which is not UTF-8 can be
 * made and removed again.
 */
#include "library_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>

#include "common/input_file.h"
#include "id3_builder.h"
#include "platform/zip/zip_archive.h"
#include "smf_writer.h"
#include "song_files.h"

namespace quorvel::library::testing {

namespace t = quorvel::testing;

QByteArray midiSong(const std::string& title, const std::vector<std::string>& syllables) {
  t::Track conductor;
  // The length of 2 is needed, as the string would end before the first zero byte without it.
  conductor.metaAt(0, 0x03, title).tempoAt(0, 500000).metaAt(0, 0x59, std::string("\x00\x00", 2));
  t::Track words;
  uint32_t tick = 480;
  for (const std::string& s : syllables) {
    words.metaAt(tick, 0x05, s);
    // At 480 ticks to a quarter note of half a second, seven syllables bring tick to 480 + 7 * 120
    // = 1320 and the end of the track to 1800, which is 1.875 seconds.
    tick += 120;
  }
  words.noteAt(480, tick, 69);
  const std::vector<uint8_t> b = t::smfFile(1, 480, {conductor.endAt(0), words.endAt(tick + 480)});
  return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

static QByteArray zipOf(const std::vector<std::pair<QString, QByteArray>>& members) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("z.zip"));
  zip::Archive a;
  QString why;
  EXPECT_TRUE(a.create(path, &why)) << why.toStdString();
  for (const auto& [name, bytes] : members) EXPECT_TRUE(a.addBytes(name, bytes, &why));
  // A ZIP's central directory comes last, so the archive is closed before its bytes are read back.
  EXPECT_TRUE(a.close(&why)) << why.toStdString();
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return f.readAll();
}

QByteArray packageBytes(const QString& packageName, const QString& title, const QString& performer,
                        const QString& key, const QByteArray& lrc) {
  // Needs a dot and three letters at the end of the name: volare.KPX gives volare.txt.
  const QString factsName = packageName.left(packageName.size() - 4) + QStringLiteral(".txt");
  // The facts carry no labels and go by their place: title on line one, performer on line two, key
  // on line five.
  const QByteArray facts =
      (title + "\r\n" + performer + "\r\nAutori\r\nEditore\r\n" + key + "\r\n\r\n\r\n\r\n")
          .toUtf8();
  return zipOf({{QStringLiteral("voce.mp3"), QByteArray(4000, 'v')},
                {QStringLiteral("base.mp3"), QByteArray(4000, 'b')},
                {factsName, facts},
                {QStringLiteral("LIRICA.LRC"), lrc}});
}

QByteArray cdgZipBytes(qint64 cdgBytes) {
  return zipOf({{QStringLiteral("song.mp3"), QByteArray(3000, 'a')},
                {QStringLiteral("song.cdg"), QByteArray(cdgBytes, '\0')}});
}

// The name goes to POSIX open as raw bytes. A short write counts as a failure, and the folder has
// to exist already.
bool writeFile(const QString& path, const QByteArray& bytes) {
  const int fd = ::open(localFileName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
  ::close(fd);
  return ok;
}

// This runs before songs_ is destroyed, and a file left behind would keep its folder from being
// removed. In tests without makeSongs the unlink simply fails.
void LibraryTest::TearDown() {
  // Qt cannot remove a name that is not UTF-8.
  ::unlink((localFileName(songs()) + "/caf\xE9.kar").constData());
}

void LibraryTest::SetUp() {
  ASSERT_TRUE(songs_.isValid() && db_.isValid());
  const std::string audio = t::encodeMp3(songs_.path(), 2.0);
  ASSERT_FALSE(audio.empty()) << "lame is needed";
  mp3_ = QByteArray::fromStdString(audio);
}

QString LibraryTest::write(const QString& name, const QByteArray& bytes) {
  const QString path = songs() + QLatin1Char('/') + name;
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  QDir().mkpath(path.left(slash));
  EXPECT_TRUE(writeFile(path, bytes)) << name.toStdString();
  return path;
}

// Eleven files make nine songs, two of them damaged, and the tests count on those numbers.
void LibraryTest::makeSongs() {
  namespace id3 = t::id3;
  write("perche.kar", midiSong("Perch\xC3\xA9 sei qui",
                               {"La ", "cit", "t\xC3\xA0 ", "dorme", "/Il ", "mare ", "canta"}));
  write("sub/Mare.mid", midiSong("Mare", {"Onde ", "blu ", "nel ", "vento ", "di ", "sera"}));
  // An ID3v1 tag is the last 128 bytes of a file, hence the append. The artist is in Latin-1.
  write("sub/deeper/love.mp3",
        mp3_ + QByteArray::fromStdString(id3::v1({.title = "Love Song", .artist = "\xC9lodie"})));
  write("volare.KPX", packageBytes("volare.KPX", "Volare", "Modugno", "Do",
                                   "[00:01.00]Nel blu dipinto di blu\r\n[00:05.00]Felice\r\n"));
  write("broken.mid", QByteArray("MThd this is no song"));
  write("pair.mp3", mp3_);
  write("pair.CDG", QByteArray(7200, '\0'));
  // CD+G graphics run at 7200 bytes a second, so this song lasts three seconds.
  write("mp3g.zip", cdgZipBytes(7200 * 3));
  write("alone.cdg", QByteArray(7200, '\0'));
  write("notes.txt", QByteArray("not a song"));
  write(fileNameFromLocal("caf\xE9.kar"),
        midiSong("Bar", {"Un ", "caf", "f\xC3\xA8 ", "per ", "fa", "vore"}));
}

ScanReport LibraryTest::scan(SongLibrary& lib, ScanOptions o) {
  return scanFolders(lib, {songs()}, o);
}

// The pointer leads into all, which must outlive it. It is null when no name matches.
const SongRecord* LibraryTest::find(const std::vector<SongRecord>& all, const QString& fileName) {
  for (const SongRecord& s : all)
    if (s.fileName() == fileName) return &s;
  return nullptr;
}

}  // namespace quorvel::library::testing
