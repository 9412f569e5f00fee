#pragma once
// Tags as bytes for tests: ID3v2.2, v2.3 and v2.4 frames and tags (SYLT among them), ID3v1
// tags and Lyrics3 v2.00 tags, each field spelled out so a test can also build a broken one.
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

// An ID3v2.4 frame: a synchsafe size, then the status and format flags bytes (format 0x40
// group byte, 0x08 compressed, 0x04 encrypted, 0x02 unsynchronised, 0x01 data length).
// `data` goes in as given, so a test can write a frame whose flags lie.
inline std::string frame24(const std::string& id, const std::string& data, uint8_t format = 0,
                           uint8_t status = 0) {
  return id + synchsafe(uint32_t(data.size())) + char(status) + char(format) + data;
}

// Bytes unsynchronised: a zero after every FF that is followed by a zero, a byte from E0 on,
// or nothing.
inline std::string unsynchronised(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    out.push_back(bytes[i]);
    if (uint8_t(bytes[i]) == 0xFF &&
        (i + 1 == bytes.size() || bytes[i + 1] == 0 || uint8_t(bytes[i + 1]) >= 0xE0))
      out.push_back('\0');
  }
  return out;
}

// An ID3v2.4 frame with its body unsynchronised and the flag saying so; with `dataLength`,
// the body's own length in front of it as well.
inline std::string frame24Unsynchronised(const std::string& id, const std::string& body,
                                         bool dataLength = false) {
  const std::string data = unsynchronised(body);
  return frame24(id, (dataLength ? synchsafe(uint32_t(body.size())) : std::string()) + data,
                 uint8_t(0x02 | (dataLength ? 0x01 : 0)));
}

// An ID3v2.2 frame: a three-letter ID and a three-byte size, no flags.
inline std::string frame22(const std::string& id, const std::string& body) {
  const auto n = uint32_t(body.size());
  return id + char(n >> 16) + char(n >> 8) + char(n) + body;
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

// UTF-16 big-endian bytes of UTF-16 text, and little-endian after a byte-order mark.
inline std::string utf16be(const std::u16string& text) {
  std::string out;
  for (char16_t u : text) out += std::string{char(u >> 8), char(u & 0xFF)};
  return out;
}
inline std::string utf16leWithBom(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t u : text) out += std::string{char(u & 0xFF), char(u >> 8)};
  return out;
}

// A SYLT body of text encoding `encoding` whose texts are given in that encoding already;
// the wide encodings (1, 2) end each text with two zero bytes, the others with one.
inline std::string syltBodyEncoded(uint8_t encoding, const std::string& descriptor,
                                   const Syllables& syllables) {
  const std::string end =
      encoding == 1 || encoding == 2 ? std::string(2, '\0') : std::string(1, '\0');
  std::string b = std::string(1, char(encoding)) + "eng" + '\x02' + '\x01' + descriptor + end;
  for (const auto& [text, time] : syllables) b += text + end + be32(time);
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
