#pragma once
// Tags as bytes for tests: ID3v2 frames and tags (SYLT among them), ID3v1 tags and
// Lyrics3 v2.00 tags, each field spelled out so a test can also build a broken one.
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::testing {

// Bytes with zeros inside: "\0text"_b.
inline std::string operator""_b(const char* s, size_t n) {
  return std::string(s, n);
}

namespace id3 {

inline std::string be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline std::string synchsafe(uint32_t v) {
  return {char((v >> 21) & 127), char((v >> 14) & 127), char((v >> 7) & 127), char(v & 127)};
}

// An ID3v2.3 frame; `flags2` is its second flags byte (0x80: compressed).
inline std::string frame(const std::string& id, const std::string& body, uint8_t flags2 = 0) {
  return id + be32(uint32_t(body.size())) + std::string(1, '\0') + std::string(1, char(flags2)) +
         body;
}

// An ID3v2 tag of version 2.`major` with `flags` around the frames, then `padding` zeros.
inline std::string tag(const std::string& frames, uint8_t major = 3, uint8_t flags = 0,
                       size_t padding = 0) {
  const std::string body = frames + std::string(padding, '\0');
  return std::string("ID3") + char(major) + '\0' + char(flags) + synchsafe(uint32_t(body.size())) +
         body;
}

using Syllables = std::vector<std::pair<std::string, uint32_t>>;

// A SYLT body: encoding 0, language "eng", times in milliseconds, content type lyrics;
// the syllables as (raw text, time) pairs.
template <typename List = Syllables>
std::string syltBody(const List& syllables, const std::string& descriptor = "desc") {
  std::string b = std::string(1, '\0') + "eng" + '\x02' + '\x01' + descriptor + '\0';
  for (const auto& [text, time] : syllables) b += text + '\0' + be32(time);
  return b;
}

// An ID3v2.3 tag holding one SYLT frame with these syllables.
inline std::string syltTag(const Syllables& syllables, uint8_t tagFlags = 0) {
  return tag(frame("SYLT", syltBody(syllables, "lyrics")), 3, tagFlags);
}

struct V1 {
  std::string title{}, artist{}, album{}, year = "2024", comment{};
  uint8_t genre = 12;
};

// An ID3v1 tag: each field padded with zero bytes to its size, or cut to it.
inline std::string v1(const V1& f) {
  auto field = [](std::string s, size_t n) {
    s.resize(n, '\0');
    return s;
  };
  return "TAG" + field(f.title, 30) + field(f.artist, 30) + field(f.album, 30) + field(f.year, 4) +
         field(f.comment, 30) + std::string(1, char(f.genre));
}

// A Lyrics3 v2.00 tag: the fields in order between `begin` and the size and `end` markers.
inline std::string lyrics3(const std::vector<std::pair<std::string, std::string>>& fields,
                           const std::string& begin = "LYRICSBEGIN",
                           const std::string& end = "LYRICS200") {
  std::string body = begin;
  for (const auto& [id, data] : fields) {
    char size[8];
    std::snprintf(size, sizeof size, "%05zu", data.size());
    body += id + size + data;
  }
  char total[8];
  std::snprintf(total, sizeof total, "%06zu", body.size());
  return body + total + end;
}

}  // namespace id3
}  // namespace quorvel::testing
