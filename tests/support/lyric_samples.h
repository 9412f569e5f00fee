#pragma once
// Lyrics as old karaoke files carry them: a few lines of a Russian, a Japanese and a Chinese
// song, and their bytes in the code page of the country (made by glibc iconv).
#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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

}  // namespace quorvel::testing
