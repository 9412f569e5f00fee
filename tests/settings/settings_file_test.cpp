// The settings file layouts without a window: the bytes each writes, what the readers take
// from files written by hand or cut short.
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <optional>
#include <string>
#include <vector>

#include "common/input_file.h"

namespace quorvel::settings {
namespace {

QByteArray lines(std::initializer_list<const char*> ls, const char* end = "\r\n") {
  QByteArray out;
  for (const char* l : ls) out += QByteArray(l) + end;
  return out;
}

Bands bands(std::array<int, kBands> v) {
  Bands b;
  for (size_t i = 0; i < b.size(); ++i) b[i] = v[i];
  return b;
}

// The numbers an audio file holds, in file order: eqOn (as 0/1), remover, tempo, key,
// volume, the seven bands.
std::vector<std::optional<int>> inOrder(const AudioSettings& a) {
  std::vector<std::optional<int>> v{a.eqOn ? std::optional<int>(*a.eqOn) : std::nullopt,
                                    a.vocalRemover, a.tempo, a.key, a.volume};
  v.insert(v.end(), a.eq.begin(), a.eq.end());
  return v;
}

TEST(SettingsLayouts, EachKindIsWrittenByteForByteAndReadsBackToTheSameFile) {
  MidiSettings m;
  m.soundFontPath = QStringLiteral("/home/me/sf/chorium.SF2");
  m.tempo = 14;
  m.key = -2;
  m.volume = 7;
  m.eq = bands({-10, 0, 3, -1, 0, 10, 2});
  m.melodyVolume = 127;
  const QByteArray midi =
      lines({"/home/me/sf/chorium.SF2", " 0 ", " 0 ", " 0 ", " 14 ", "-2 ", " 7 ", "-10 ", " 0 ",
             " 3 ", "-1 ", " 0 ", " 10 ", " 2 ", " 127 ", "-2 ", "-2 ", "-2 "});
  EXPECT_EQ(writeMidi(m), midi);
  const MidiSettings mr = readMidi(midi);
  EXPECT_EQ(mr.fault, QString());
  EXPECT_EQ(writeMidi(mr), midi);

  AudioSettings a;
  a.eqOn = true;
  a.vocalRemover = 1;
  a.tempo = -30;
  a.key = 8;
  a.volume = 100;
  a.eq = bands({1, 2, 3, 4, 5, 6, -7});
  const QByteArray audio = lines({"True", " 1 ", " 0 ", " 0 ", "-30 ", " 8 ", " 100 ", " 0 ", " 1 ",
                                  " 2 ", " 3 ", " 4 ", " 5 ", " 6 ", "-7 ", " 0 ", " 0 ", " 0 "});
  EXPECT_EQ(writeAudio(a), audio);
  const AudioSettings ar = readAudio(audio);
  EXPECT_EQ(ar.fault, QString());
  EXPECT_EQ(writeAudio(ar), audio);

  PackageSettings p;
  p.eqOn = false;
  p.tempo = 12;
  p.key = -3;
  p.master = 5;
  p.eq = bands({0, 0, -4, 0, 0, 0, 9});
  p.tracks = {{27, 1}, {127, 0}};
  p.countIn = 0;
  p.compressorOn = 1;
  p.compressorGain = 4;
  p.volume = 50;
  p.reverbOn = 1;
  p.reverbLevel = 6;
  const QByteArray package =
      lines({" 0 ", " 0 ", " 0 ", "False", " 12 ", "-3 ",  " 5 ", " 0 ",   " 0 ",
             "-4 ", " 0 ", " 0 ", " 0 ",   " 9 ",  " 27 ", " 1 ", " 127 ", " 0 ",
             " 0 ", " 1 ", " 4 ", " 50 ",  " 1 ",  " 6 ",  " 1 "});
  EXPECT_EQ(writePackage(p), package);
  const PackageSettings pr = readPackage(package, 2);
  EXPECT_EQ(pr.fault, QString());
  EXPECT_EQ(writePackage(pr), package);
}

TEST(SettingsLayouts, TheSoundFontPathComesBackWholeWhateverItsBytes) {
  // A comma is a legal character in a path here; a Latin-1 name is not UTF-8.
  for (const QByteArray& name :
       {QByteArray("/music/fonts, old/GM 1.sf2"), QByteArray("/music/caf\xe9/gm.sf2")}) {
    MidiSettings m;
    m.soundFontPath = fileNameFromLocal(name);
    const QByteArray bytes = writeMidi(m);
    EXPECT_TRUE(bytes.startsWith(name + "\r\n")) << name.toStdString();
    EXPECT_EQ(localFileName(readMidi(bytes).soundFontPath.value_or(QString())), name);
  }
}

TEST(SettingsReaders, TakeNumbersAsTheClassicReaderDid) {
  // LF line ends and no end on the last line; blanks around numbers; True and False where a
  // number is expected; a fraction cut towards minus infinity; an empty line as 0.
  const QByteArray file = lines({"true", "\t1  ", "0", "", "-2.5", "  True ", "", "0", "1.9",
                                 "False", "3", "4", "5", "6", "7", "0", "0"},
                                "\n") +
                          "0";
  const AudioSettings a = readAudio(file);
  EXPECT_EQ(a.fault, QString());
  EXPECT_EQ(a.eqOn, true);
  EXPECT_EQ(a.vocalRemover, 1);
  EXPECT_EQ(a.tempo, -3);
  EXPECT_EQ(a.key, -1);
  EXPECT_EQ(a.volume, 0);
  EXPECT_EQ(a.eq[0], 1);
  EXPECT_EQ(a.eq[1], 0);
  EXPECT_EQ(a.eq[6], 7);

  // Lone CRs end lines too, and an editor's byte-order mark does not spoil the first line.
  const AudioSettings b = readAudio("\xEF\xBB\xBF" + lines({"False", "0", "0", "0", "5"}, "\r"));
  EXPECT_EQ(b.eqOn, false);
  EXPECT_EQ(b.tempo, 5);
}

TEST(SettingsReaders, StopAtTheFirstMissingOrWrongLineKeepingWhatCameBefore) {
  const std::vector<const char*> whole{"True", " 1 ", " 0 ", " 0 ", " 4 ", "-2 ",
                                       " 60 ", " 0 ", " 1 ", " 2 ", " 3 ", " 4 ",
                                       " 5 ",  " 6 ", " 7 ", " 0 ", " 0 ", " 0 "};
  struct Case {
    const char* what;
    int keepLines;         // lines of `whole` kept
    const char* lastLine;  // then this one, when not null
    int valuesRead;        // leading values of inOrder() present; the rest absent
    const char* fault;
  };
  const Case cases[] = {
      {"empty file", 0, nullptr, 0, "it is empty"},
      {"cut after the key", 6, nullptr, 4, "it ends after line 6 of 18"},
      {"cut inside the bands", 11, nullptr, 8, "it ends after line 11 of 18"},
      {"cut in the unused last lines", 16, nullptr, 12, "it ends after line 16 of 18"},
      {"a word for the volume", 6, "loud", 4, "line 7 holds \"loud\", not a number"},
      {"a flag that is neither", 0, "maybe", 0, "line 1 holds \"maybe\", not True or False"},
      {"an unused line that is no number", 2, "x", 2, "line 3 holds \"x\", not a number"},
      {"no number a control holds", 10, "1e9", 7, "line 11 holds \"1e9\", too large a number"},
      {"not a finite number", 8, "nan", 5, "line 9 holds \"nan\", not a number"},
      {"a number with more after it", 4, "4 5", 2, "line 5 holds \"4 5\", not a number"},
  };
  for (const Case& c : cases) {
    QByteArray file;
    for (int i = 0; i < c.keepLines; ++i) file += QByteArray(whole[size_t(i)]) + "\r\n";
    if (c.lastLine) file += QByteArray(c.lastLine) + "\r\n";
    const AudioSettings a = readAudio(file);
    const std::vector<std::optional<int>> values = inOrder(a);
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(values[i].has_value(), int(i) < c.valuesRead) << c.what << ", value " << i;
    EXPECT_EQ(a.fault, QString::fromUtf8(c.fault)) << c.what;
  }
  EXPECT_EQ(readAudio(lines({"True", " 1 ", " 0 ", " 0 ", " 4 ", "-2 "})).key, -2);
}

TEST(SettingsReaders, MidiKeyIsTakenFromItsOwnLineNotFromTheRepeats) {
  QByteArray file = lines({"/f.sf2", "0", "0", "0", "10", "3", "5", "0", "0", "0", "0", "0", "0",
                           "0", "0", "-4", "-4"});
  const MidiSettings m = readMidi(file);
  EXPECT_EQ(m.key, 3);
  EXPECT_EQ(m.melodyVolume, 0);
  EXPECT_EQ(m.fault, QStringLiteral("it ends after line 17 of 18"));
}

TEST(SettingsReaders, APackageReadForOtherTracksThanWrittenShiftsTheLaterFields) {
  PackageSettings written;
  written.tracks = {{10, 1}, {20, 0}, {30, 1}};
  written.countIn = 0;
  written.compressorOn = 1;
  written.compressorGain = 7;
  written.volume = 40;
  written.reverbOn = 1;
  written.reverbLevel = 8;
  const QByteArray file = writePackage(written);

  // Two tracks now: the third track's lines are read as count-in and compressor flag.
  const PackageSettings fewer = readPackage(file, 2);
  EXPECT_EQ(fewer.fault, QString());
  EXPECT_EQ(fewer.tracks[1].volume, 20);
  EXPECT_EQ(fewer.countIn, 30);
  EXPECT_EQ(fewer.compressorOn, 1);
  EXPECT_EQ(fewer.compressorGain, 0);
  EXPECT_EQ(fewer.volume, 1);
  EXPECT_EQ(fewer.reverbOn, 7);
  EXPECT_EQ(fewer.reverbLevel, 40);

  // Written for one track, read for three: the file ends before the reverb level.
  PackageSettings one = written;
  one.tracks.resize(1);
  const PackageSettings more = readPackage(writePackage(one), 3);
  EXPECT_EQ(more.tracks[1].volume, 0);  // the count-in line
  EXPECT_EQ(more.tracks[1].on, 1);      // the compressor flag
  EXPECT_EQ(more.tracks[2].volume, 7);  // the compressor gain
  EXPECT_EQ(more.countIn, 1);           // the reverb flag
  EXPECT_EQ(more.compressorGain, 1);    // the repeated reverb flag
  EXPECT_FALSE(more.volume.has_value());
  EXPECT_FALSE(more.reverbOn.has_value());
  EXPECT_EQ(more.fault, QStringLiteral("it ends after line 23 of 27"));
}

}  // namespace
}  // namespace quorvel::settings

namespace quorvel::settings {
namespace {

// The lyric encoding line after a layout: found by the new reader, never reached by the
// layout readers, which read such a file as the same file without it.
TEST(SettingsLyricEncoding, ALineAfterTheLayoutThatLayoutReadersDoNotReach) {
  EXPECT_EQ(lyricEncodingLine("CP1251"), QByteArray("LyricEncoding=CP1251\r\n"));

  MidiSettings m;
  m.soundFontPath = QStringLiteral("/sf/chorium.SF2");
  m.tempo = 12;
  m.key = -2;
  AudioSettings a;
  a.tempo = 5;
  PackageSettings p;
  p.tracks = {{40, 1}, {27, 0}};
  p.reverbOn = 1;
  const QByteArray midi = writeMidi(m), audio = writeAudio(a), package = writePackage(p);
  for (const QByteArray& layout : {midi, audio, package}) {
    EXPECT_EQ(readLyricEncoding(layout), std::nullopt);
    for (const char* end : {"\r\n", "\n", "\r"}) {
      QByteArray withLine = layout + lyricEncodingLine("Shift-JIS");
      withLine.replace("\r\n", end);
      EXPECT_EQ(readLyricEncoding(withLine), QStringLiteral("Shift-JIS")) << end;
    }
  }
  const QByteArray tail = lyricEncodingLine("Detect");
  EXPECT_EQ(writeMidi(readMidi(midi + tail)), midi);
  EXPECT_TRUE(readMidi(midi + tail).fault.isEmpty());
  EXPECT_EQ(writeAudio(readAudio(audio + tail)), audio);
  EXPECT_TRUE(readAudio(audio + tail).fault.isEmpty());
  EXPECT_EQ(writePackage(readPackage(package + tail, 2)), package);
  EXPECT_TRUE(readPackage(package + tail, 2).fault.isEmpty());

  // A SoundFont path on line 1 is no encoding, however it is spelled.
  EXPECT_EQ(readLyricEncoding(lines({"LyricEncoding=CP1251", " 0 "})), std::nullopt);
}

}  // namespace
}  // namespace quorvel::settings
