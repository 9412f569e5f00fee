#pragma once
// Locating the shared real-world test files. Tests that need them call
// QUORVEL_REQUIRE_TESTDATA() and skip cleanly when the folder is absent.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quorvel::testing {

inline std::filesystem::path testdataDir() {
  if (const char* env = std::getenv("QUORVEL_TESTDATA"); env && *env) return env;
  return std::filesystem::path(QUORVEL_SOURCE_DIR) / ".." / "shared" / "testdata";
}

inline std::filesystem::path testdataFile(const std::string& rel) {
  return testdataDir() / rel;
}

// Where tests write artefacts (screenshots, rendered WAVs) for people to look at.
inline std::filesystem::path artifactsDir() {
  auto dir = std::filesystem::path(QUORVEL_BINARY_DIR) / "artifacts";
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace quorvel::testing

#define QUORVEL_REQUIRE_TESTDATA()                                                               \
  do {                                                                                           \
    if (!std::filesystem::is_directory(::quorvel::testing::testdataDir()))                       \
      GTEST_SKIP() << "shared testdata folder not found: " << ::quorvel::testing::testdataDir(); \
  } while (0)
