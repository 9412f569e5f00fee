// Reads every source file under a root folder and reports, as FILE:LINE, each function
// body longer than the function limit (120 lines) and each file longer than the file limit
// (600 lines). Exit status 1 when there is one. With --list N it prints the N longest functions and
// files instead and always succeeds (for notes before and after a split).
//
// The scan is a brace counter, not a parser: comments, string and character literals and
// preprocessor lines are blanked first, then each '{' at namespace or class scope is judged
// by the text before it. That is enough for this code base's style.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int maxFunctionLines = 120;
int maxFileLines = 600;

struct Function {
  std::string file;
  int line;
  std::string name;
  int lines;
};

struct File {
  std::string file;
  int lines;
};

bool isIdent(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The source with comments, literals and preprocessor lines turned into spaces; newlines
// stay, so offsets keep their line numbers.
std::string blank(const std::string& s) {
  std::string out = s;
  const size_t n = s.size();
  auto wipe = [&](size_t from, size_t to) {
    for (size_t k = from; k < to && k < n; ++k)
      if (out[k] != '\n') out[k] = ' ';
  };
  bool lineStart = true;
  for (size_t i = 0; i < n;) {
    const char c = s[i];
    if (c == '\n') {
      lineStart = true;
      ++i;
      continue;
    }
    if (lineStart && c == '#') {
      size_t j = i;
      while (j < n && !(s[j] == '\n' && s[j - 1] != '\\')) ++j;
      wipe(i, j);
      i = j;
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) lineStart = false;
    if (c == '/' && i + 1 < n && s[i + 1] == '/') {
      size_t j = s.find('\n', i);
      if (j == std::string::npos) j = n;
      wipe(i, j);
      i = j;
    } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
      size_t j = s.find("*/", i + 2);
      j = j == std::string::npos ? n : j + 2;
      wipe(i, j);
      i = j;
    } else if (c == 'R' && i + 1 < n && s[i + 1] == '"' &&
               (i == 0 || !isIdent(s[i - 1]) || s[i - 1] == '8' || s[i - 1] == 'u' ||
                s[i - 1] == 'U' || s[i - 1] == 'L')) {
      const size_t open = s.find('(', i + 2);
      const std::string close = ")" + s.substr(i + 2, open - i - 2) + "\"";
      size_t j = s.find(close, open);
      j = j == std::string::npos ? n : j + close.size();
      wipe(i, j);
      i = j;
    } else if (c == '"' || c == '\'') {
      // A quote inside a number is a digit separator (1'000), not a literal.
      if (c == '\'' && i > 0 && std::isxdigit(static_cast<unsigned char>(s[i - 1]))) {
        size_t b = i;
        while (b > 0 && isIdent(s[b - 1])) --b;
        if (std::isdigit(static_cast<unsigned char>(s[b]))) {
          ++i;
          continue;
        }
      }
      size_t j = i + 1;
      while (j < n && s[j] != c && s[j] != '\n') j += s[j] == '\\' ? 2 : 1;
      wipe(i, j + 1);
      i = j + 1;
    } else {
      ++i;
    }
  }
  return out;
}

bool hasWord(const std::string& text, const std::string& word) {
  for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1)) {
    const bool before = p == 0 || !isIdent(text[p - 1]);
    const bool after = p + word.size() >= text.size() || !isIdent(text[p + word.size()]);
    if (before && after) return true;
  }
  return false;
}

enum class Scope { Space, Class, Other };

struct Scanner {
  const std::string& src;   // blanked text
  std::vector<int> lineAt;  // line number of each offset
  std::vector<Function> found;
  std::string file;

  Scanner(const std::string& s, std::string f) : src(s), file(std::move(f)) {
    lineAt.resize(s.size() + 1);
    int line = 1;
    for (size_t i = 0; i < s.size(); ++i) {
      lineAt[i] = line;
      if (s[i] == '\n') ++line;
    }
    lineAt[s.size()] = line;
  }

  // The name before the parameter list ending the header [from, to), and its offset.
  // Returns an empty name when the header is not a function's.
  std::string functionName(size_t from, size_t to, size_t& at) const {
    const std::string h = src.substr(from, to - from);
    const bool isOperator = hasWord(h, "operator");
    // Top-level parameter groups, and the colon that opens a constructor's initialisers.
    int depth = 0;
    size_t lastGroup = std::string::npos, firstClose = std::string::npos;
    size_t initColon = std::string::npos;
    for (size_t k = 0; k < h.size(); ++k) {
      const char c = h[k];
      if (c == '(') {
        if (depth == 0 && initColon == std::string::npos) {
          size_t b = k;
          while (b > 0 && std::isspace(static_cast<unsigned char>(h[b - 1]))) --b;
          size_t w = b;
          while (w > 0 && isIdent(h[w - 1])) --w;
          const std::string word = h.substr(w, b - w);
          if (word != "noexcept" && word != "decltype" && word != "throw" && word != "alignas")
            lastGroup = k;
        }
        ++depth;
      } else if (c == ')') {
        --depth;
        if (depth == 0 && firstClose == std::string::npos) firstClose = k;
      } else if (c == '=' && depth == 0 && lastGroup == std::string::npos && !isOperator) {
        // A variable: only a lambda's body counts, under the variable's name.
        if (h.find("](") == std::string::npos && h.find("] (") == std::string::npos) return {};
        size_t b = k;
        while (b > 0 && std::isspace(static_cast<unsigned char>(h[b - 1]))) --b;
        size_t w = b;
        while (w > 0 && isIdent(h[w - 1])) --w;
        at = from + w;
        return h.substr(w, b - w);
      } else if (c == ':' && depth == 0 && firstClose != std::string::npos &&
                 (k + 1 >= h.size() || h[k + 1] != ':') && (k == 0 || h[k - 1] != ':')) {
        if (initColon == std::string::npos) initColon = k;
      }
    }
    if (lastGroup == std::string::npos) return {};
    size_t b = lastGroup;
    while (b > 0 && std::isspace(static_cast<unsigned char>(h[b - 1]))) --b;
    size_t w = b;
    if (isOperator) {
      const size_t op = h.rfind("operator", b);
      if (op != std::string::npos) w = op;
    }
    while (w > 0 && (isIdent(h[w - 1]) || h[w - 1] == ':' || h[w - 1] == '~')) --w;
    if (w == b) return {};
    at = from + w;
    return h.substr(w, b - w);
  }

  // Judges the '{' at open against the header that starts at from.
  Scope judge(size_t from, size_t open, std::string& name, size_t& at) const {
    const std::string h = src.substr(from, open - from);
    // `extern "C" {` opens a scope; `extern "C" void f() {` is a function.
    if (hasWord(h, "namespace") || (hasWord(h, "extern") && h.find('(') == std::string::npos))
      return Scope::Space;
    if (h.find('(') == std::string::npos) {
      if (hasWord(h, "enum")) return Scope::Other;
      if (hasWord(h, "class") || hasWord(h, "struct") || hasWord(h, "union")) return Scope::Class;
      return Scope::Other;
    }
    name = functionName(from, open, at);
    return Scope::Other;
  }

  // A constructor's member initialiser brace: `a_{1}` after the initialiser colon.
  bool isInitBrace(size_t from, size_t open) const {
    size_t b = open;
    while (b > from && std::isspace(static_cast<unsigned char>(src[b - 1]))) --b;
    if (b == from || !(isIdent(src[b - 1]) || src[b - 1] == '>')) return false;
    int depth = 0;
    bool closed = false;
    for (size_t k = from; k < b; ++k) {
      const char c = src[k];
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) closed = true;
      if (c == ':' && depth == 0 && closed && src[k + 1] != ':' && src[k - 1] != ':') return true;
    }
    return false;
  }

  // Skips a balanced block from its '{'; returns the offset of the matching '}'.
  size_t skipBlock(size_t open) const {
    int depth = 0;
    for (size_t k = open; k < src.size(); ++k) {
      if (src[k] == '{') ++depth;
      if (src[k] == '}' && --depth == 0) return k;
    }
    return src.size() - 1;
  }

  // Scans a namespace or class body from pos up to its closing brace (or the end).
  size_t scope(size_t pos) {
    size_t header = pos;
    int parens = 0;
    for (size_t k = pos; k < src.size(); ++k) {
      const char c = src[k];
      if (c == '(') ++parens;
      if (c == ')') --parens;
      if (c == ';' && parens == 0) header = k + 1;
      if (c == '}') return k;
      if (c != '{') continue;
      if (parens > 0 || isInitBrace(header, k)) {
        k = skipBlock(k);  // an initialiser inside the header; the header goes on
        continue;
      }
      std::string name;
      size_t at = 0;
      const Scope kind = judge(header, k, name, at);
      if (kind == Scope::Space || kind == Scope::Class) {
        k = scope(k + 1);
      } else {
        const size_t close = skipBlock(k);
        if (!name.empty())
          found.push_back({file, lineAt[at], name, lineAt[close] - lineAt[at] + 1});
        k = close;
      }
      header = k + 1;
    }
    return src.size();
  }
};

int countLines(const std::string& s) {
  int n = static_cast<int>(std::count(s.begin(), s.end(), '\n'));
  return (!s.empty() && s.back() != '\n') ? n + 1 : n;
}

}  // namespace

int main(int argc, char** argv) {
  int list = 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  while (args.size() >= 3 && args[0].rfind("--", 0) == 0) {
    const int n = std::atoi(args[1].c_str());
    if (args[0] == "--list")
      list = n;
    else if (args[0] == "--function-limit")
      maxFunctionLines = n;
    else if (args[0] == "--file-limit")
      maxFileLines = n;
    else
      break;
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.size() != 1) {
    std::cerr << "usage: size_check [--list N] [--function-limit N] [--file-limit N] "
                 "SOURCE_ROOT\n";
    return 2;
  }
  const fs::path root = args[0];
  if (!fs::is_directory(root)) {
    std::cerr << "size_check: not a folder: " << root << "\n";
    return 2;
  }
  std::vector<fs::path> paths;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const auto ext = e.path().extension();
    if (e.is_regular_file() && (ext == ".cpp" || ext == ".h")) paths.push_back(e.path());
  }
  std::sort(paths.begin(), paths.end());
  std::vector<Function> functions;
  std::vector<File> files;
  for (const fs::path& path : paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string name = (root / fs::relative(path, root)).generic_string();
    const std::string src = blank(text.str());
    Scanner scan(src, name);
    scan.scope(0);
    functions.insert(functions.end(), scan.found.begin(), scan.found.end());
    files.push_back({name, countLines(text.str())});
  }
  if (list > 0) {
    std::stable_sort(functions.begin(), functions.end(),
                     [](const Function& a, const Function& b) { return a.lines > b.lines; });
    std::stable_sort(files.begin(), files.end(),
                     [](const File& a, const File& b) { return a.lines > b.lines; });
    std::cout << "longest functions:\n";
    for (int i = 0; i < list && i < static_cast<int>(functions.size()); ++i)
      std::cout << "  " << functions[i].lines << "  " << functions[i].file << ':'
                << functions[i].line << ' ' << functions[i].name << '\n';
    std::cout << "longest files:\n";
    for (int i = 0; i < list && i < static_cast<int>(files.size()); ++i)
      std::cout << "  " << files[i].lines << "  " << files[i].file << '\n';
    return 0;
  }
  int faults = 0;
  for (const Function& f : functions) {
    if (f.lines <= maxFunctionLines) continue;
    std::cout << f.file << ':' << f.line << ": function " << f.name << " is " << f.lines
              << " lines (limit " << maxFunctionLines << ")\n";
    ++faults;
  }
  for (const File& f : files) {
    if (f.lines <= maxFileLines) continue;
    std::cout << f.file << ":1: file is " << f.lines << " lines (limit " << maxFileLines << ")\n";
    ++faults;
  }
  if (faults) std::cout << faults << " function(s) or file(s) over their size limit\n";
  return faults ? 1 : 0;
}
