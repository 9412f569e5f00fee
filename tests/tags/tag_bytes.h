#pragma once
// The tag reader tests' own helpers over the shared tag builders: QString in failure
// messages, and files in a temporary folder.
#include <QString>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "id3_builder.h"

inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace tagtest {

using namespace quorvel::testing::id3;
using quorvel::testing::operator""_b;

inline std::filesystem::path writeTemp(const std::string& name, const std::string& bytes) {
  auto dir = std::filesystem::temp_directory_path() / "quorvel_tags_test";
  std::filesystem::create_directories(dir);
  auto p = dir / name;
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

}  // namespace tagtest
