#pragma once
// Finding the song files under a folder: every kind the player loads, an MP3+G song once
// (its audio, with the graphics beside it), by the bytes of the names so that no name is
// lost, without following links to folders (a loop would never end).
#include <QByteArray>
#include <QString>
#include <atomic>
#include <vector>

namespace quorvel::library {

struct FoundFile {
  QString path;
  qint64 size = 0;
  qint64 mtimeNs = 0;
  bool cdgBeside = false;  // an MP3/WAV with its ".cdg" beside
};

// False when `folder` is no folder that can be read (a disk gone, a name mistyped).
bool isReadableFolder(const QString& folder);

// Appends the song files under `folder` to `out`; stops early when `cancelled` turns true.
void walkFolder(const QString& folder, std::vector<FoundFile>& out,
                const std::atomic<bool>* cancel = nullptr);

}  // namespace quorvel::library
