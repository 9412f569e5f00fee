#pragma once
// A folder of small songs of every kind the library lists, made for each test.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include "library/library_scan.h"
#include "library/song_library.h"

namespace quorvel::library::testing {

// A MIDI song with a title and lyric lines ('/' starts a line).
QByteArray midiSong(const std::string& title, const std::vector<std::string>& syllables);
// A song package: two tracks, a facts file for `packageName` and an LRC.
QByteArray packageBytes(const QString& packageName, const QString& title, const QString& performer,
                        const QString& key, const QByteArray& lrc);
// A ZIP holding an MP3+G song: an audio member and `cdgBytes` of graphics.
QByteArray cdgZipBytes(qint64 cdgBytes);

bool writeFile(const QString& path, const QByteArray& bytes);

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QString songs() const { return songs_.path(); }
  QString dbPath() const { return db_.filePath(QStringLiteral("library.db")); }
  QString write(const QString& name, const QByteArray& bytes);
  // Every kind: MIDI with lyrics, MP3 with tags, a package, a damaged MIDI, an MP3+G pair,
  // an MP3+G ZIP, a lone .cdg, a file of no song kind, and a name that is not UTF-8.
  void makeSongs();
  ScanReport scan(SongLibrary& lib, ScanOptions o = {});
  const SongRecord* find(const std::vector<SongRecord>& all, const QString& fileName);

  QTemporaryDir songs_, db_;
  QByteArray mp3_;  // two seconds of audio from lame
};

}  // namespace quorvel::library::testing
