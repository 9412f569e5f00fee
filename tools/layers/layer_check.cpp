// Reads every source file under a root folder and reports each #include "..." of a layer
// above the including file's own, as FILE:LINE. Exit status 1 when there is one.
//
// Layers, lowest first. A file's layer is that of the first folder prefix it matches;
// files of no listed folder are not checked. The two programs on top (the window's shell
// and the command line) never include each other.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
  const char* prefix;
  int level;
  const char* name;
};

constexpr Layer kLayers[] = {
    {"common/", 0, "platform"},     {"platform/", 0, "platform"},    {"model/", 1, "song model"},
    {"context/", 2, "context"},     {"midi/", 3, "subsystems"},      {"lyrics/", 3, "subsystems"},
    {"playback/", 3, "subsystems"}, {"tags/", 3, "subsystems"},      {"effects/", 3, "subsystems"},
    {"package/", 3, "subsystems"},  {"record/", 3, "subsystems"},    {"settings/", 3, "subsystems"},
    {"song/", 3, "subsystems"},     {"cdg/", 3, "subsystems"},       {"shell/", 4, "shell"},
    {"score/", 3, "subsystems"},    {"library/", 3, "subsystems"},   {"loudness/", 3, "subsystems"},
    {"cli/", 4, "command line"},    {"scoreview/", 3, "subsystems"},
};

const Layer* layerOf(const std::string& rel) {
  for (const Layer& l : kLayers)
    if (rel.rfind(l.prefix, 0) == 0) return &l;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: layer_check SOURCE_ROOT\n";
    return 2;
  }
  const fs::path root = argv[1];
  if (!fs::is_directory(root)) {
    std::cerr << "layer_check: not a folder: " << root << "\n";
    return 2;
  }
  const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  int faults = 0;
  for (const fs::path& file : files) {
    const std::string rel = fs::relative(file, root).generic_string();
    const Layer* own = layerOf(rel);
    if (!own) continue;
    std::ifstream in(file);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      std::smatch m;
      if (!std::regex_search(line, m, include)) continue;
      const std::string target = m[1].str();
      const Layer* to = layerOf(target);
      if (!to) continue;
      const bool upward = to->level > own->level;
      const bool sideways = to->level == 4 && own->level == 4 && to->prefix != own->prefix;
      if (!upward && !sideways) continue;
      std::cout << (root / rel).generic_string() << ':' << n << ": " << own->name
                << " file includes " << target << " of the " << to->name << " layer\n";
      ++faults;
    }
  }
  if (faults) std::cout << faults << " include(s) reach a layer above their own\n";
  return faults ? 1 : 0;
}
