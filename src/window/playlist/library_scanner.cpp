#include "window/playlist/library_scanner.h"

#include <QMetaObject>

#include "common/input_file.h"
#include "settings/settings_file.h"

namespace quorvel::playlist {

namespace {

// The encoding the song's settings file names, as its load will use; Standard without one.
// Read on the scan's workers: plain file reading, no window.
LyricEncoding savedLyricEncoding(const QString& settingsFolder, const QString& song) {
  const QString file = settingsFolder + QLatin1Char('/') +
                       song.mid(song.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(".txt");
  const std::optional<QByteArray> data = readRegularFile(file, settings::kMaxSettingsBytes);
  if (!data) return {};
  const std::optional<QString> name = settings::readLyricEncoding(*data);
  if (!name) return {};
  return LyricEncoding::fromName(*name).value_or(LyricEncoding());
}

}  // namespace

LibraryScanner::~LibraryScanner() {
  cancel_ = true;
  join();
}

void LibraryScanner::join() {
  if (thread_.joinable()) thread_.join();
}

bool LibraryScanner::start(const QStringList& folders) {
  if (running()) return false;
  cancel_ = false;
  thread_ = std::thread([this, folders] {
    // One connection per thread: the window's own stays free for searching meanwhile.
    library::SongLibrary lib;
    library::ScanReport report;
    QString error;
    if (lib.open(dbPath_, true)) {
      library::ScanOptions options;
      options.cancel = &cancel_;
      options.lyricEncoding = [folder = settingsFolder_](const QString& song) {
        return savedLyricEncoding(folder, song);
      };
      options.progress = [this](const library::ScanProgress& p) {
        QMetaObject::invokeMethod(
            this, [this, p] { emit progressed(p.read, p.toRead, p.found); }, Qt::QueuedConnection);
      };
      report = library::scanFolders(lib, folders, options);
      error = report.error;
    } else {
      error = lib.error();
    }
    QMetaObject::invokeMethod(
        this,
        [this, report, error] {
          join();
          report_ = report;
          emit finished(error);
        },
        Qt::QueuedConnection);
  });
  return true;
}

}  // namespace quorvel::playlist
