#pragma once
// Builders of small synthetic tags for the tag reader tests.
#include <QString>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace tagtest {

inline std::string be32(uint32_t v) {
  return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}
inline std::string synchsafe(uint32_t v) {
  return {char((v >> 21) & 127), char((v >> 14) & 127), char((v >> 7) & 127), char(v & 127)};
}
inline std::string frame(const std::string& id, const std::string& body, uint8_t flags2 = 0) {
  return id + be32(uint32_t(body.size())) + std::string(1, '\0') + std::string(1, char(flags2)) +
         body;
}
// A tag of the given major version and flags around the frames, with optional padding.
inline std::string tag(const std::string& frames, uint8_t major = 3, uint8_t flags = 0,
                       size_t padding = 0) {
  const std::string body = frames + std::string(padding, '\0');
  return std::string("ID3") + char(major) + '\0' + char(flags) + synchsafe(uint32_t(body.size())) +
         body;
}
inline std::string operator""_b(const char* s, size_t n) {
  return std::string(s, n);
}

// A SYLT body in encoding 0: syllables as (raw text, time) pairs.
template <typename List>
std::string sylt8(const List& syllables, const std::string& descriptor = "desc") {
  std::string b = std::string(1, '\0') + "eng" + '\x02' + '\x01' + descriptor + '\0';
  for (const auto& [text, time] : syllables) b += text + '\0' + be32(time);
  return b;
}

inline std::filesystem::path writeTemp(const std::string& name, const std::string& bytes) {
  auto dir = std::filesystem::temp_directory_path() / "quorvel_tags_test";
  std::filesystem::create_directories(dir);
  auto p = dir / name;
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

}  // namespace tagtest
