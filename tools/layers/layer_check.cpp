// The layer check. Reads every source file under a root folder, and optionally the link
// graph CMake wrote (one library or program a line: its name, its folder under the root,
// the names it links), and reports as FILE:LINE or LINKS:LINE each
//  (a) include of a folder of a higher level than the including file's own;
//  (b) link to a library of a higher level;
//  (c) Qt Widgets (a header, the library, or the widget kit platform/ui) below the window
//      or in the command line, which stand without one;
//  (d) at the window level, an include of or link to another subsystem's folder: they
//      reach each other through the interfaces in window/context/subsystems.h;
// and a file or library in a folder of no level. Exit status 1 when there is one.
//
// A pending file lists includes known to break a rule while their mend is under way
// elsewhere ("FILE: INCLUDED" under the root, one a line): they are shown, not counted,
// and an entry that no longer matches is a fault of its own, so the list only shrinks.
//
// usage: layer_check SOURCE_ROOT [--links FILE] [--widgets QTWIDGETS_INCLUDE_DIR]
//                    [--pending FILE]
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum Level { kPlatform, kModel, kSongFiles, kSong, kWindow, kPrograms };

constexpr const char* kLevelNames[] = {"platform", "song model", "song files",
                                       "song",     "window",     "programs"};

struct Folder {
  const char* prefix;
  Level level;
};

// Lowest level first. A path's folder is the first prefix it starts with.
constexpr Folder kFolders[] = {
    {"common/", kPlatform},    {"platform/", kPlatform}, {"model/", kModel},
    {"appdata/", kSongFiles},  {"cdg/", kSongFiles},     {"lyrics/", kSongFiles},
    {"midi/", kSongFiles},     {"tags/", kSongFiles},    {"package/", kSongFiles},
    {"settings/", kSongFiles}, {"record/", kSongFiles},  {"effects/", kSongFiles},
    {"score/", kSongFiles},    {"song/", kSong},         {"library/", kSong},
    {"loudness/", kSong},      {"window/", kWindow},     {"shell/", kPrograms},
    {"cli/", kPrograms},       {"mp3enc/", kPrograms},
};

// The widget kit: the one library below the window built on Qt Widgets.
constexpr const char* kWidgetKit = "platform/ui/";
// The window's ground, which every window subsystem stands on.
constexpr const char* kWindowGround = "context";

struct Place {
  Level level;
  std::string unit;  // the folder, or window/<subsystem>: what may not reach sideways
  bool widgetKit = false;
  bool commandLine = false;
};

bool startsWith(const std::string& s, const std::string& prefix) {
  return s.rfind(prefix, 0) == 0;
}

const Folder* folderOf(const std::string& rel) {
  for (const Folder& f : kFolders)
    if (startsWith(rel, f.prefix)) return &f;
  return nullptr;
}

// Where a path under the root stands; false when its folder has no level.
bool placeOf(const std::string& rel, Place& out) {
  const Folder* f = folderOf(rel);
  if (!f) return false;
  out.level = f->level;
  out.unit = f->prefix;
  if (f->level == kWindow) {
    const std::string rest = rel.substr(out.unit.size());
    out.unit += rest.substr(0, rest.find('/'));
  }
  out.widgetKit = startsWith(rel, kWidgetKit);
  out.commandLine = startsWith(rel, "cli/");
  return true;
}

bool windowless(const Place& p) {
  return (p.level < kWindow && !p.widgetKit) || p.commandLine;
}

bool isGround(const std::string& unit) {
  return unit == std::string("window/") + kWindowGround;
}

// The reason `from` may not reach `to`, or empty when it may.
std::string fault(const Place& from, const Place& to) {
  if (to.level > from.level)
    return std::string("reaches up to the ") + kLevelNames[to.level] + " level";
  if (windowless(from) && (to.level == kWindow || to.widgetKit))
    return "reaches window code from a windowless place";
  if (from.level == kWindow && to.level == kWindow && from.unit != to.unit && !isGround(to.unit))
    return "reaches another window subsystem (use window/context/subsystems.h)";
  if (from.level == kPrograms && to.level == kPrograms && from.unit != to.unit)
    return "reaches another program";
  return {};
}

struct Report {
  int faults = 0;
  std::map<std::string, bool> pending;  // "FILE: INCLUDED" -> seen
  void add(const std::string& where, const std::string& what) {
    std::cout << where << ": " << what << "\n";
    ++faults;
  }
  // An include fault, unless the pending list names it.
  void addInclude(const std::string& rel, const std::string& target, const std::string& where,
                  const std::string& what) {
    const auto it = pending.find(rel + ": " + target);
    if (it == pending.end()) return add(where, what);
    it->second = true;
    std::cout << where << ": pending: " << what << "\n";
  }
};

std::map<std::string, bool> readPending(const fs::path& file) {
  std::map<std::string, bool> entries;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    line = line.substr(0, line.find('#'));
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    if (!line.empty()) entries[line] = false;
  }
  return entries;
}

// The headers of the Qt Widgets folder, and the print dialogs, which are widgets though
// Qt PrintSupport holds them beside the printer a windowless print needs.
std::set<std::string> widgetHeaders(const fs::path& dir) {
  std::set<std::string> names = {"QAbstractPrintDialog", "QPageSetupDialog", "QPrintDialog",
                                 "QPrintPreviewDialog", "QPrintPreviewWidget"};
  if (dir.empty()) return names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

void checkFile(const fs::path& root, const fs::path& file, const std::set<std::string>& widgets,
               Report& report) {
  static const std::regex quoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  static const std::regex angled(R"(^\s*#\s*include\s*<(?:QtWidgets/)?([^>]+)>)");
  const std::string rel = fs::relative(file, root).generic_string();
  const std::string where = (root / rel).generic_string();
  Place own;
  if (!placeOf(rel, own)) {
    report.add(where + ":1", "file of a folder that has no level");
    return;
  }
  std::ifstream in(file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::smatch m;
    const std::string at = where + ':' + std::to_string(n);
    if (std::regex_search(line, m, quoted)) {
      Place to;
      if (!placeOf(m[1].str(), to)) continue;
      const std::string why = fault(own, to);
      if (!why.empty())
        report.addInclude(rel, m[1].str(), at,
                          own.unit + " file includes " + m[1].str() + ": " + why);
    } else if (std::regex_search(line, m, angled) && windowless(own) && widgets.count(m[1].str())) {
      report.add(at, own.unit + " file includes Qt Widgets <" + m[1].str() + ">");
    }
  }
}

struct Target {
  std::string name, folder;
  std::vector<std::string> links;
  int line = 0;
};

std::vector<Target> readLinks(const fs::path& file) {
  std::vector<Target> targets;
  std::ifstream in(file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    std::istringstream words(line);
    Target t;
    if (!(words >> t.name >> t.folder) || t.name[0] == '#') continue;
    t.line = n;
    for (std::string w; words >> w;) t.links.push_back(w);
    targets.push_back(t);
  }
  return targets;
}

void checkLinks(const fs::path& file, Report& report) {
  const std::vector<Target> targets = readLinks(file);
  std::map<std::string, std::string> folderOfTarget;
  for (const Target& t : targets) folderOfTarget[t.name] = t.folder + '/';
  for (const Target& t : targets) {
    const std::string at = file.generic_string() + ':' + std::to_string(t.line);
    Place own;
    if (!placeOf(t.folder + '/', own)) {
      report.add(at, t.name + " stands in a folder that has no level: " + t.folder);
      continue;
    }
    for (const std::string& dep : t.links) {
      if (dep == "Qt6::Widgets" && windowless(own)) {
        report.add(at, t.name + " links Qt6::Widgets from a windowless place");
        continue;
      }
      const auto it = folderOfTarget.find(dep);
      Place to;
      if (it == folderOfTarget.end() || !placeOf(it->second, to)) continue;
      const std::string why = fault(own, to);
      if (!why.empty()) report.add(at, t.name + " links " + dep + ": " + why);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc % 2 != 0) {
    std::cerr << "usage: layer_check SOURCE_ROOT [--links FILE] [--widgets DIR] [--pending FILE]\n";
    return 2;
  }
  const fs::path root = argv[1];
  fs::path links, widgetsDir, pending;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--links") {
      links = argv[i + 1];
    } else if (opt == "--widgets") {
      widgetsDir = argv[i + 1];
    } else if (opt == "--pending") {
      pending = argv[i + 1];
    } else {
      std::cerr << "layer_check: unknown option " << opt << "\n";
      return 2;
    }
  }
  if (!fs::is_directory(root) || (!widgetsDir.empty() && !fs::is_directory(widgetsDir)) ||
      (!links.empty() && !fs::is_regular_file(links)) ||
      (!pending.empty() && !fs::is_regular_file(pending))) {
    std::cerr << "layer_check: missing input\n";
    return 2;
  }
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  const std::set<std::string> widgets = widgetHeaders(widgetsDir);
  Report report;
  if (!pending.empty()) report.pending = readPending(pending);
  for (const fs::path& file : files) checkFile(root, file, widgets, report);
  if (!links.empty()) checkLinks(links, report);
  for (const auto& [entry, seen] : report.pending)
    if (!seen)
      report.add(pending.generic_string(), "pending entry no longer breaks a rule: " + entry);
  if (report.faults) std::cout << report.faults << " fault(s) against the layers\n";
  return report.faults ? 1 : 0;
}
