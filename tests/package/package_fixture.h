#pragma once
// The player's window with song packages made in the test: tracks as small WAV files (the
// audio layer knows a file by its bytes, so a member may be called ".MP3"), the source song
// as a real MP3 when it carries synchronised lyrics, LOAD FILE through the scripted dialog.
#include <QDir>
#include <QFile>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "id3_builder.h"
#include "package_files.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"
#include "platform/ui/slider.h"
#include "song_files.h"
#include "window/package/package_side.h"
#include "window_fixture.h"

namespace quorvel::testing {

class PackageWindow : public WindowFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(songs.isValid());
  }

  // The bytes of a WAV of `seconds`.
  QByteArray wav(double seconds, const SampleFn& sample = quietTone) {
    const QString p = songs.filePath(QStringLiteral("member.wav"));
    writeWav(p, seconds, sample);
    QFile f(p);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  // A long silent WAV that stays small: mono, 8 bits, 1000 frames a second (the audio
  // layer plays it at 44.1 kHz).
  static QByteArray longSilence(int seconds) {
    const auto le32 = [](uint32_t v) {
      const char b[] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
      return QByteArray(b, 4);
    };
    const auto le16 = [](uint16_t v) {
      const char b[] = {char(v), char(v >> 8)};
      return QByteArray(b, 2);
    };
    const QByteArray data(seconds * 1000, char(0x80));
    return "RIFF" + le32(uint32_t(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) +
           le32(1000) + le32(1000) + le16(1) + le16(8) + "data" + le32(uint32_t(data.size())) +
           data;
  }
  // An MP3 of `seconds` with a SYLT frame of `syllables` (times in milliseconds).
  QByteArray syltMp3(const id3::Syllables& syllables, double seconds) {
    static std::map<double, std::string> audio;  // lame runs once per length
    auto it = audio.find(seconds);
    if (it == audio.end()) it = audio.emplace(seconds, encodeMp3(songs.path(), seconds)).first;
    EXPECT_FALSE(it->second.empty()) << "lame did not encode";
    return QByteArray::fromStdString(id3::syltTag(syllables) + it->second);
  }
  // A package in the user's songs folder.
  QString package(const QString& name, const std::vector<Member>& members) {
    const QString p = songs.filePath(name);
    EXPECT_TRUE(makePackage(p, members)) << qPrintable(p);
    return p;
  }
  // The facts file as the builder writes it.
  static QByteArray facts(const QStringList& fields) {
    QByteArray out;
    for (int i = 0; i < 8; ++i) out += (i < fields.size() ? fields[i].toLatin1() : "") + "\r\n";
    return out;
  }

  // "LOAD FILE" with `file` chosen in the dialog.
  void load(const QString& file) {
    dialogs.chooseFile(file);
    app->karaoke().loading.CmdCarica_Click();
  }
  void play() { controls().CmdPlw->click(); }
  void stop() { controls().CmdStw->click(); }

  HSTREAM track(int i) { return state().Tracks.TrackStreams[size_t(i)]; }
  float attribute(HSTREAM h, DWORD attrib) {
    float v = -1;
    EXPECT_TRUE(BASS_ChannelGetAttribute(h, attrib, &v)) << "attribute " << attrib;
    return v;
  }
  float volume(int i) { return attribute(track(i), BASS_ATTRIB_VOL); }
  QStringList trackNames() {
    QStringList out;
    for (int i = 0; i < state().Tracks.TrackCount; ++i)
      out << state().Tracks.MemberNames[size_t(i)];
    return out;
  }
  QString tmpk() const { return dir.filePath(QStringLiteral("TMPK")); }
  PackageMix& mix() { return app->packageMix(); }

  QTemporaryDir songs;  // the user's songs
};

}  // namespace quorvel::testing
