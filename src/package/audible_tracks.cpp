/*
 * Decides which tracks of a mix count as heard, for live streams and for files in a folder. For
 * streams, a volume test sets or clears a flag on the mixer source; markedAudible later reads that
 * flag, so its answer does not follow volume changes made since. For a folder, the files are put
 * in order and test-opened.
 */
#include "package/audible_tracks.h"

#include <QDir>
#include <QFile>
#include <algorithm>

#include "package/package_files.h"
#include "package/package_reader.h"

namespace quorvel::package {

bool isAudible(HSTREAM track) {
  float volume = 0.0f;
  return track && BASS_ChannelGetAttribute(track, BASS_ATTRIB_VOL, &volume) && volume > 0.0f;
}

int markAudible(std::span<const HSTREAM> tracks) {
  const auto audible = int(std::count_if(tracks.begin(), tracks.end(), isAudible));
  // With volumes 1, 0.5 and 0 the third source gets the flag and 2 is returned. The mask limits
  // the change to this one flag.
  for (const HSTREAM t : tracks)
    if (t)
      BASS_Mixer_ChannelFlags(t, audible > 0 && !isAudible(t) ? BASS_MIXER_CHAN_NOHOLD : 0,
                              BASS_MIXER_CHAN_NOHOLD);
  return audible;
}

namespace {
std::span<const HSTREAM> streamsOf(const TrackTable& table) {
  // A count outside the array is held to its bounds: 5 gives 3 streams, -1 gives none.
  const auto n = size_t(std::clamp<int>(table.TrackCount, 0, int(table.TrackStreams.size())));
  return {table.TrackStreams.data(), n};
}
}  // namespace

int markAudible(const TrackTable& table) {
  return markAudible(streamsOf(table));
}

bool anyAudible(const TrackTable& table) {
  const std::span<const HSTREAM> tracks = streamsOf(table);
  return std::any_of(tracks.begin(), tracks.end(), isAudible);
}

bool markedAudible(HSTREAM track) {
  if (!track) return false;
  // A mask of 0 changes nothing and only reads the flags; all bits set is the error value.
  const DWORD flags = BASS_Mixer_ChannelFlags(track, 0, 0);
  return flags != ~DWORD{0} && !(flags & BASS_MIXER_CHAN_NOHOLD);
}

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
    if (tracks.size() == kMaxTracks && i == kMaxTracks - 1) break;
    if (decodes(QDir(folder).filePath(tracks[i]))) heard << tracks[i];
  }
  return heard;
}

}  // namespace quorvel::package
