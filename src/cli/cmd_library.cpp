// quorvel-cli library scan|search|list: the song library of library.db without the window.
#include <QElapsedTimer>
#include <QJsonArray>

#include "appdata/app_folder.h"
#include "cli/cmd_song.h"
#include "common/input_file.h"
#include "common/text_codec.h"
#include "library/folder_walk.h"
#include "library/library_scan.h"
#include "library/song_library.h"

namespace quorvel::cli {

namespace {

// Scans folders into the song database, searches it or lists it, and prints the outcome as one
// JSON document. cmdLibrary parses the arguments, opens the database and takes one of three paths:
// scan hands folders to the scanner, while search and list only query and turn records into JSON
// through songJson. Usage errors are caught before the database is opened, except that a scan
// without operands must first ask the database for its own folders. Progress, notices and warnings
// go to the error stream.
constexpr const char* kCmd = "library";

struct LibraryArgs {
  QString action;
  QStringList operands;
  QString db, appDir, limit;
};

int parse(CliIo& io, const QStringList& args, LibraryArgs& out) {
  if (args.isEmpty()) return usageError(io, kCmd, QStringLiteral("no action given"));
  out.action = args.front();
  if (out.action != QLatin1String("scan") && out.action != QLatin1String("search") &&
      out.action != QLatin1String("list"))
    return usageError(io, kCmd, QStringLiteral("unknown action %1").arg(out.action));
  const std::pair<const char*, QString*> options[] = {
      {"--db", &out.db}, {"--app-dir", &out.appDir}, {"--limit", &out.limit}};
  for (qsizetype i = 1; i < args.size(); ++i) {
    QString a = args[i];
    std::optional<QString> value;
    // Only arguments with two dashes are split, and at the first '=', so a value may hold more of
    // them: --db=/a=b.db gives the name --db and the value /a=b.db.
    if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
      value = a.mid(a.indexOf(QLatin1Char('=')) + 1);
      a = a.left(a.indexOf(QLatin1Char('=')));
    }
    QString* target = nullptr;
    for (const auto& [name, t] : options)
      if (a == QLatin1String(name)) target = t;
    if (target) {
      // Without an '=' the next argument is the value whatever it looks like, even when it starts
      // with a dash; only the end of the list is an error.
      if (!value && i + 1 >= args.size())
        return usageError(io, kCmd, QStringLiteral("%1 needs a value").arg(a));
      *target = value ? *value : args[++i];
    } else if (a.startsWith(QLatin1Char('-')) && a.size() > 1 && isMissingFile(a)) {
      // An argument with a leading dash is refused only when no file of that name exists, so such
      // a name can still be an operand. A lone "-" is an operand too.
      return usageError(io, kCmd, QStringLiteral("unknown option %1").arg(a));
    } else {
      // The argument goes in as it was typed, because a may have been cut at its '='.
      out.operands << args[i];
    }
  }
  if (out.action == QLatin1String("search") && out.operands.size() != 1)
    return usageError(io, kCmd, QStringLiteral("search expects one TEXT"));
  if (out.action == QLatin1String("list") && !out.operands.isEmpty())
    return usageError(io, kCmd, QStringLiteral("list takes no operand"));
  // The range is checked for each action, although only search uses the limit. An empty value, as
  // in --limit=, counts as not given.
  if (!out.limit.isEmpty() && !parseNumber(out.limit, 1, 100000))
    return usageError(io, kCmd, QStringLiteral("--limit takes a number from 1 to 100000"));
  return 0;
}

QString dbPath(const LibraryArgs& a) {
  // --db wins over --app-dir, which matters only when the database has to be looked up in the
  // application folder.
  if (!a.db.isEmpty()) return a.db;
  QStringList folderArgs;
  if (!a.appDir.isEmpty()) folderArgs << QStringLiteral("--app-dir") << a.appDir;
  return resolveAppFolder(folderArgs).path + QStringLiteral("/library.db");
}

// A path as a person reads it (the bytes of a name that is not UTF-8 as Windows-1252).
QString shownPath(const QString& path) {
  return decodeFileText(localFileName(path));
}

QJsonValue length(const std::optional<double>& seconds) {
  // An unknown figure becomes an explicit null, so the key stays in the output and cannot be
  // mistaken for a length of 0. songJson uses this for the loudness as well.
  return seconds ? QJsonValue(*seconds) : QJsonValue(QJsonValue::Null);
}

QJsonObject songJson(const library::SongRecord& s, bool full) {
  QJsonObject o;
  o.insert("path", shownPath(s.path));
  o.insert("kind", s.kind);
  o.insert("title", s.title);
  o.insert("artist", s.artist);
  o.insert("lengthSeconds", length(s.lengthSeconds));
  o.insert("key", s.keyName);
  if (!s.problem.isEmpty()) o.insert("problem", s.problem);
  // Search results stop here with the short form; list goes on to the remaining fields.
  if (!full) return o;
  o.insert("size", s.size);
  o.insert("tempo", s.tempo);
  o.insert("album", s.album);
  o.insert("year", s.year);
  if (!s.tracks.isEmpty()) o.insert("tracks", QJsonArray::fromStringList(s.tracks));
  o.insert("lyricEncoding", s.lyricEncoding);
  o.insert("loudness", length(s.loudness));
  return o;
}

// One line on a terminal, redrawn at most ten times a second.
class ScanLine {
 public:
  explicit ScanLine(CliIo& io) : io_(io) { since_.start(); }
  ~ScanLine() { end(); }
  // Ends the bar's line, so that what follows starts on a line of its own.
  void end() {
    // Clearing shown_ below makes a second call harmless: scan() ends the line itself before its
    // warnings, and the destructor then adds no second newline.
    if (shown_) io_.err << '\n';
    io_.err.flush();
    shown_ = false;
  }
  void draw(const library::ScanProgress& p, bool last = false) {
    // Nothing is drawn when the error stream is not a terminal. The first draw and the last one
    // skip the 100 ms limit, so the bar appears at once and can end on its final count.
    if (!io_.errIsTerminal || (!last && shown_ && since_.elapsed() < 100)) return;
    constexpr int kWidth = 30;
    // With nothing to read the share is 1, which avoids dividing by zero and shows a full bar. For
    // 50 of 200 files it is 0.25: 7 of the 30 cells are filled (7.5 cut down) and the figure is
    // 25%.
    const double share = p.toRead > 0 ? double(p.read) / double(p.toRead) : 1.0;
    const int filled = int(share * kWidth);
    const QString text =
        QStringLiteral("library scan [%1%2] %3%  %4 of %5 files read (%6 found)")
            .arg(QString(filled, QLatin1Char('#')), QString(kWidth - filled, QLatin1Char('.')))
            .arg(int(share * 100), 3)
            .arg(p.read)
            .arg(p.toRead)
            .arg(p.found);
    if (text == last_) return;
    // The carriage return goes back to the start of the line, and the escape sequence erases what
    // a longer earlier text would leave behind on the right.
    io_.err << '\r' << text << "\x1b[K";
    io_.err.flush();
    last_ = text;
    shown_ = true;
    since_.restart();
  }

 private:
  CliIo& io_;
  QElapsedTimer since_;
  QString last_;
  bool shown_ = false;
};

int scan(CliIo& io, library::SongLibrary& lib, const QStringList& dirs) {
  // A folder named now is kept only when it can be read: a mistyped name is no library.
  for (const QString& d : dirs)
    if (library::isReadableFolder(d)) lib.addFolder(d);
  // Folders named on the command line limit this scan to themselves; without them the scan covers
  // the folders the library already holds.
  const QStringList folders = dirs.isEmpty() ? lib.folders() : dirs;
  if (folders.isEmpty())
    return usageError(io, kCmd, QStringLiteral("no DIR given and no folder in the library"));
  library::ScanOptions options;
  library::ScanProgress last;
  ScanLine line(io);
  options.progress = [&](const library::ScanProgress& p) {
    last = p;
    line.draw(p);
  };
  const library::ScanReport r = library::scanFolders(lib, folders, options);
  // Draws the latest reported progress again, since the time limit may have swallowed that report.
  line.draw(last, true);
  line.end();
  for (const QString& f : r.unavailable)
    io.err << "quorvel-cli library: " << f
           << ": the folder cannot be reached; its songs stay in the library\n";
  QJsonObject doc;
  doc.insert("songs", r.songs);
  doc.insert("read", r.read);
  doc.insert("unchanged", r.unchanged);
  doc.insert("damaged", r.damaged);
  doc.insert("removed", r.removed);
  doc.insert("unavailable", QJsonArray::fromStringList(r.unavailable));
  // A scan error prints no JSON at all, whereas unreachable folders still give the full document
  // and only turn the exit code to 1.
  if (!r.error.isEmpty())
    return failure(io, kCmd, QStringLiteral("%1: %2").arg(lib.path(), r.error));
  printJson(io, doc);
  return r.unavailable.isEmpty() ? 0 : 1;
}

}  // namespace

int cmdLibrary(const QStringList& args, CliIo& io) {
  LibraryArgs a;
  if (const int code = parse(io, args, a)) return code;
  library::SongLibrary lib;
  // The second argument is true for scan alone, the one action here that adds to the library.
  const bool opened = lib.open(dbPath(a), a.action == QLatin1String("scan"));
  // The notice is shown whether or not the database opened, and before any error.
  if (!lib.notice().isEmpty()) io.err << "quorvel-cli library: " << lib.notice() << '\n';
  if (!opened) return failure(io, kCmd, lib.error());
  if (a.action == QLatin1String("scan")) return scan(io, lib, a.operands);
  QJsonObject doc;
  QJsonArray songs;
  if (a.action == QLatin1String("search")) {
    // toInt needs no check of its own because parse() has already held the text to 1 to 100000.
    const int limit = a.limit.isEmpty() ? 50 : a.limit.toInt();
    for (const library::SearchHit& h : lib.search(a.operands.front(), limit)) {
      QJsonObject o = songJson(h.song, false);
      if (!h.lyricLine.isEmpty()) o.insert("lyricLine", h.lyricLine);
      songs.append(o);
    }
    doc.insert("results", songs);
  } else {
    QJsonArray folders;
    for (const QString& f : lib.folders()) folders.append(shownPath(f));
    for (const library::SongRecord& s : lib.songs()) songs.append(songJson(s, true));
    doc.insert("folders", folders);
    doc.insert("songs", songs);
  }
  printJson(io, doc);
  return 0;
}

}  // namespace quorvel::cli
