#pragma once
// How a song's 8-bit lyric text is decoded. Old karaoke files carry their lyrics in their
// country's code page, which nothing in the bytes names: the standard rule (UTF-8 when
// valid, else Windows-1252) reads Western songs, a code page chosen for the song reads the
// others, and Detect guesses one from the song's lyric bytes taken together.
#include <QString>
#include <QStringList>
#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

class LyricEncoding {
 public:
  LyricEncoding() = default;  // Standard
  static LyricEncoding detect();

  // A name as the menu, a settings file or --encoding gives it: letter case, "-", "_" and
  // spaces do not count, and common aliases are known ("windows-1251", "sjis", "latin1").
  static std::optional<LyricEncoding> fromName(const QString& name);
  // Every choice this system can decode, Standard and Detect first.
  static const std::vector<LyricEncoding>& all();
  static QStringList names();

  QString name() const;  // "Standard", "Detect", "CP1251", "Shift-JIS" …
  // What the code page is for ("Cyrillic"), empty for Standard and Detect.
  QString script() const;
  // Where a menu lists it: 0 with Standard and Detect, 1 with the code pages most songs
  // need, 2 with the ISO 8859 ones, 3 with the rest.
  int menuGroup() const;
  bool isStandard() const { return index_ == 0; }
  bool isDetect() const { return index_ == 1; }

  // The text of one piece of lyric bytes (an event, a syllable, a whole file). A code page
  // decodes through iconv; a byte it has no character for becomes U+FFFD. Standard, and
  // Detect until it is resolved, decode by the standard rule.
  QString decode(std::string_view bytes) const;
  // Detect made definite over all of a song's lyric bytes: the code page found, or Standard
  // when the bytes are ASCII or UTF-8, the detector is not sure, or it names a code page
  // this system cannot decode. Every other choice stays as it is.
  LyricEncoding resolvedFor(std::string_view lyricBytes) const;

  friend bool operator==(const LyricEncoding&, const LyricEncoding&) = default;

 private:
  explicit LyricEncoding(int index) : index_(index) {}
  int index_ = 0;
};

}  // namespace quorvel
