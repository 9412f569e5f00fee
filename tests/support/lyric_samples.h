#pragma once
// Lyrics as old karaoke files carry them: a few lines of a Russian, a Japanese and a Chinese
// song, their bytes in the code page of the country (made by glibc iconv), and a karaoke
// MIDI song singing them.
#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "smf_writer.h"

namespace quorvel::testing {

struct LyricSample {
  const char* codePage;            // the name the player knows it by
  const char* iconvName;           // the name iconv knows it by
  std::vector<const char*> lines;  // UTF-8
};

inline const LyricSample& russianCp1251() {
  static const LyricSample s{"CP1251",
                             "WINDOWS-1251",
                             {"Ой, то не вечер, то не вечер", "Мне малым-мало спалось",
                              "Мне малым-мало спалось", "Ох, да во сне привиделось"}};
  return s;
}

inline const LyricSample& japaneseShiftJis() {
  static const LyricSample s{"Shift-JIS",
                             "CP932",
                             {"さくら さくら", "野山も里も", "見わたす限り", "かすみか雲か",
                              "朝日ににおう", "さくら さくら", "花ざかり"}};
  return s;
}

inline const LyricSample& chineseGbk() {
  static const LyricSample s{"GBK",
                             "GBK",
                             {"月亮代表我的心", "你问我爱你有多深", "我爱你有几分", "我的情也真",
                              "我的爱也真", "月亮代表我的心"}};
  return s;
}

// UTF-8 text in a code page; throws when iconv cannot do it.
inline std::string inCodePage(const char* iconvName, std::string_view utf8) {
  const iconv_t cd = iconv_open(iconvName, "UTF-8");
  if (cd == iconv_t(-1)) throw std::runtime_error(std::string("no iconv for ") + iconvName);
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size();
  char* o = out.data();
  size_t oLeft = out.size();
  const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
  iconv_close(cd);
  if (r == size_t(-1)) throw std::runtime_error(std::string("not in ") + iconvName);
  out.resize(out.size() - oLeft);
  return out;
}

inline std::string inCodePage(const LyricSample& s, std::string_view utf8) {
  return inCodePage(s.iconvName, utf8);
}

// A line cut into syllables of two characters (the last may have one), in UTF-8.
inline std::vector<std::string> syllablesOf(std::string_view utf8Line) {
  std::vector<std::string> out;
  std::string current;
  int chars = 0;
  for (size_t i = 0; i < utf8Line.size(); ++i) {
    const auto b = uint8_t(utf8Line[i]);
    if ((b & 0xC0) != 0x80 && chars == 2) {
      out.push_back(current);
      current.clear();
      chars = 0;
    }
    if ((b & 0xC0) != 0x80) ++chars;
    current.push_back(char(b));
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

// A karaoke MIDI song (format 0, 480 ticks a quarter at 120 bpm) singing the sample: one
// lyric event and one note per syllable, 120 ticks apart, each line begun by "/"; the
// events' texts in the sample's code page.
inline std::vector<uint8_t> karaokeSong(const LyricSample& s) {
  Track t;
  t.tempoAt(0, 500000);
  uint32_t tick = 240;
  for (const char* line : s.lines) {
    bool first = true;
    for (const std::string& syllable : syllablesOf(line)) {
      t.metaAt(tick, 0x05, (first ? "/" : "") + inCodePage(s, syllable));
      t.noteAt(tick, tick + 100, 60);
      first = false;
      tick += 120;
    }
  }
  t.endAt(tick + 480);
  return smfFile(0, 480, {t});
}

}  // namespace quorvel::testing
