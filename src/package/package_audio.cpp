/*
 * Lists the members of a folder that would be heard, by putting its files in track order and
 * test-opening them as decode-only streams to see whether they have a length.
 */
#include "package/package_audio.h"

#include <QDir>

#include "package/package_files.h"
#include "package/package_reader.h"
#include "platform/audio/quorvel_audio.h"

namespace quorvel::package {

namespace {

bool decodes(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const HSTREAM h = BASS_StreamCreateFile(FALSE, name.constData(), 0, 0, BASS_STREAM_DECODE);
  if (!h) return false;
  const QWORD bytes = BASS_ChannelGetLength(h, BASS_POS_BYTE);
  BASS_StreamFree(h);
  return bytes != ~QWORD{0} && bytes > 0;
}

}  // namespace

QStringList audibleTracks(const QString& folder) {
  const std::vector<QString> files = filesIn(folder);
  const QStringList tracks = orderTracks(QStringList(files.begin(), files.end()));
  QStringList heard;
  for (int i = 0; i < tracks.size(); ++i) {
    // Only a full list loses its last entry; with two tracks both are tested.
    if (tracks.size() == kMaxTracks && i == kMaxTracks - 1) break;
    if (decodes(QDir(folder).filePath(tracks[i]))) heard << tracks[i];
  }
  return heard;
}

}  // namespace quorvel::package
