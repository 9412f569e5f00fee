#pragma once
// The loudness of songs measured before, in the loudness table of library.db in the
// application folder: one row per file, kept while the file's size and modification time
// stay what they were when it was measured.
#include <QByteArray>
#include <QString>
#include <mutex>
#include <optional>

struct sqlite3;

namespace quorvel::loudness {

inline const QString kLibraryFileName = QStringLiteral("library.db");

// Which version of a file a row belongs to.
struct FileStamp {
  QByteArray path;  // the absolute file name's bytes
  qint64 size = 0;
  qint64 mtimeNs = 0;  // since the epoch
  bool operator==(const FileStamp&) const = default;
};
// nullopt when the file cannot be looked at.
std::optional<FileStamp> stampOf(const QString& path);

struct Measured {
  std::optional<double> integratedLufs;  // none for digital silence
  std::optional<double> truePeakDb;
  bool operator==(const Measured&) const = default;
};

class LoudnessStore {
 public:
  // Opens the database, making it and the table when missing. A file that is damaged or
  // not ours is renamed aside and made anew, said on standard error; when even that
  // fails the store stays closed and remembers nothing.
  explicit LoudnessStore(const QString& dbPath);
  ~LoudnessStore();
  LoudnessStore(const LoudnessStore&) = delete;
  LoudnessStore& operator=(const LoudnessStore&) = delete;

  bool isOpen() const { return db_ != nullptr; }
  // What was measured for this very version of the file.
  std::optional<Measured> find(const FileStamp& file);
  bool remember(const FileStamp& file, const Measured& m);

 private:
  bool open(const QString& dbPath, QString* why);
  void close();

  std::mutex m_;  // the window's thread looks up while the measuring thread writes
  sqlite3* db_ = nullptr;
};

}  // namespace quorvel::loudness
